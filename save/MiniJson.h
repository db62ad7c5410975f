#pragma once
// MiniJson: the game's own small JSON reader and writer, for every JSON text the game reads except
// the save file (story script, server rewards, cloud envelopes, SDK payloads, store catalog).
// A tree holds exactly: null, booleans, signed 64-bit integers, doubles, strings, arrays and
// objects that enumerate their keys in first-insertion order. Any fault raises FormatError with a
// short message; positions in messages count UTF-16 code units from 0, as the texts' producers do.
// Strings are UTF-8 in the tree. A surrogate pair written as two \u escapes becomes one character;
// a lone surrogate is kept in its three-byte form and written back as the same \u escape.
// Bytes that are not UTF-8 read as U+FFFD. Nesting deeper than MaxDepth is a format error.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/Errors.h"

class MiniJson {
 public:
  class Value;
  using Array = std::vector<Value>;

  // A string-keyed map in first-insertion order; setting an existing key replaces its value in
  // place. Lookups are hashed, so hostile texts with many keys stay linear.
  class Object {
   public:
    using Entry = std::pair<std::string, Value>;

    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    void Set(std::string key, Value value);

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries.end(); }

    friend bool operator==(const Object& a, const Object& b);

   private:
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;
  };

  enum class Kind { Null, Bool, Int, Double, String, Array, Object };

  class Value {
   public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data(b) {}
    template <typename T>
      requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Value(T i) : data(static_cast<int64_t>(i)) {}
    Value(double d) : data(d) {}
    Value(const char* s) : data(std::string(s)) {}
    Value(std::string s) : data(std::move(s)) {}
    Value(std::string_view s) : data(std::string(s)) {}
    Value(Array a) : data(std::move(a)) {}
    Value(Object o) : data(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(data.index()); }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsBool() const { return kind() == Kind::Bool; }
    bool IsInt() const { return kind() == Kind::Int; }
    bool IsDouble() const { return kind() == Kind::Double; }
    bool IsNumber() const { return IsInt() || IsDouble(); }
    bool IsString() const { return kind() == Kind::String; }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsObject() const { return kind() == Kind::Object; }

    // Accessors of the held kind; asking for another kind throws std::bad_variant_access.
    bool AsBool() const { return std::get<bool>(data); }
    int64_t AsInt() const { return std::get<int64_t>(data); }
    double AsDouble() const { return std::get<double>(data); }
    double AsNumber() const { return IsInt() ? static_cast<double>(AsInt()) : AsDouble(); }
    const std::string& AsString() const { return std::get<std::string>(data); }
    const Array& AsArray() const { return std::get<Array>(data); }
    Array& AsArray() { return std::get<Array>(data); }
    const Object& AsObject() const { return std::get<Object>(data); }
    Object& AsObject() { return std::get<Object>(data); }

    // The member under `key` of an object; nullptr when absent or when this is not an object.
    const Value* Find(std::string_view key) const { return IsObject() ? AsObject().Find(key) : nullptr; }

    // "null", "bool", "int64", "double", "string", "array", "object".
    const char* TypeName() const;

    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }

   private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Object> data;
  };

  // Deeper nesting of arrays and objects is refused, so hostile text cannot exhaust the stack.
  static constexpr int MaxDepth = 256;

  // One complete JSON value; FormatError on any fault. A null pointer is "null json".
  static Value Parse(std::string_view json);
  static Value Parse(const char* json);
  // Parse, with format errors turned into false and a null value.
  static bool TryParse(std::string_view json, Value& value);
  static bool TryParse(const char* json, Value& value);

  // The tree written compactly, with no white space. FormatError "cannot serialize double" for a
  // NaN or infinite double, which has no JSON form.
  static std::string Serialize(const Value& value);
  static void Write(std::string& builder, const Value& value);
  static void WriteString(std::string& builder, std::string_view text);

  // A double in the shortest form that reads back to it: 3, 2.5, 1E+21, 1E-05.
  static std::string FormatDouble(double value);

  // True when the text is empty or holds only white space (the reader's Unicode white space).
  static bool IsBlank(std::string_view text);

 private:
  class Parser;
};
