/*
 * Reads JSON text into a tree of values and writes such a tree back as text. Parse decodes the
 * UTF-8 input to UTF-16 once, then a Parser walks it with a single cursor and recurses for nested
 * values; strings are encoded back to UTF-8 as they enter the tree. Faults are thrown as
 * FormatError from the point where they are found, and TryParse turns them into false. Write
 * recurses over the tree and appends to one string, leaving strings to WriteString and doubles to
 * FormatDouble.
 */
#include "save/MiniJson.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "core/Numbers.h"

// ---- Object -------------------------------------------------------------------------------------

const MiniJson::Value* MiniJson::Object::Find(std::string_view key) const {
  // index holds positions in entries rather than pointers, so it stays right when the vector
  // reallocates.
  auto it = index.find(std::string(key));
  return it == index.end() ? nullptr : &entries[it->second].second;
}

MiniJson::Value* MiniJson::Object::Find(std::string_view key) {
  auto it = index.find(std::string(key));
  return it == index.end() ? nullptr : &entries[it->second].second;
}

void MiniJson::Object::Set(std::string key, Value value) {
  // key is copied here because the inserted branch still needs it for entries. entries.size() is
  // the position the new entry is about to take; for a duplicate it is ignored, so setting a=1,
  // b=2, a=3 leaves a=3 followed by b=2.
  auto [it, inserted] = index.try_emplace(key, entries.size());
  if (inserted) {
    entries.emplace_back(std::move(key), std::move(value));
  } else {
    entries[it->second].second = std::move(value);
  }
}

// The same members in a different order compare unequal. index follows from entries, so it needs
// no comparison.
bool operator==(const MiniJson::Object& a, const MiniJson::Object& b) { return a.entries == b.entries; }

const char* MiniJson::Value::TypeName() const {
  switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return "bool";
    case Kind::Int: return "int64";
    case Kind::Double: return "double";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "unknown";
}

// ---- Text units ---------------------------------------------------------------------------------

namespace {

constexpr char16_t Replacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The white space the reader skips: every Unicode space separator plus the usual controls.
bool IsWhiteSpace(char16_t c) {
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// UTF-8 to UTF-16; every maximal ill-formed subsequence becomes one U+FFFD (the usual decoder
// rule), so positions agree with what a UTF-16 producer of the same text would count.
std::u16string DecodeUtf8(std::string_view in) {
  std::u16string out;
  // UTF-16 never needs more units than the input has bytes, so this one reservation is enough.
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // Four lead bytes narrow this range: E0 and F0 would otherwise admit overlong forms, ED
    // surrogates, and F4 values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.push_back(Replacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      // The 0 keeps s[j] from being read past the end; the j >= n test below then ends a truncated
      // sequence.
      const unsigned char c = j < n ? s[j] : 0;
      const unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
      if (j >= n || c < min || c > max) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    // For E2 82 41, j stops at 41, so the result is one U+FFFD followed by A.
    if (!ok) {
      out.push_back(Replacement);
      i = j;  // resume at the byte that broke the sequence
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 becomes F600 here; its upper ten bits give D83D and its lower ten give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return out;
}

// Surrogates are not refused: D800 takes the three-byte branch and becomes ED A0 80, the form
// WriteString looks for.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// UTF-16 to UTF-8; a pair becomes one character, a lone surrogate its three-byte form.
std::string EncodeUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t u = in[i];
    if (IsHighSurrogate(u) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
      // D83D DE00 gives 10000 + F400 + 200, which is U+1F600. The extra ++i then skips the low
      // half.
      u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    }
    AppendCodePoint(out, u);
  }
  return out;
}

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A double from the number token, in the C locale whatever the process locale is. Values beyond
// the double range have no JSON form to write back, so they do not parse.
bool ParseDouble(const std::string& token, double& value) {
  // Created on first use and kept for later calls. With a process locale that uses a decimal
  // comma, plain strtod would stop 2.5 at the point and the end test would refuse it.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (token.empty()) return false;
  char* end = nullptr;
  const double d = strtod_l(token.c_str(), &end, cLocale);
  // end must reach the end of the token, so 1.2.3 and 1e are refused instead of being cut short.
  // 1e999 comes back as infinity and is refused too.
  if (end != token.c_str() + token.size() || !std::isfinite(d)) return false;
  value = d;
  return true;
}

// Parser has a Position member of its own, so calls inside it need the leading :: to reach this
// one.
std::string Position(size_t i) { return std::to_string(i); }

}  // namespace

bool MiniJson::IsBlank(std::string_view text) {
  // Decoding first lets multi-byte spaces count as white space. A malformed byte becomes U+FFFD,
  // which is not white space, so such text is not blank.
  for (char16_t c : DecodeUtf8(text))
    if (!IsWhiteSpace(c)) return false;
  return true;
}

// ---- Reading ------------------------------------------------------------------------------------

// The cursor: the text as UTF-16 code units `s` and the index `i` into it.
class MiniJson::Parser {
 public:
  explicit Parser(std::string_view json) : s(DecodeUtf8(json)) {}

  bool AtEnd() const { return i >= s.size(); }
  size_t Position() const { return i; }

  void SkipWhitespace() {
    while (i < s.size() && IsWhiteSpace(s[i])) ++i;
  }

  // Moves past white space but leaves the cursor on the character it returns. ReadNumber and
  // ReadLiteral start at s[i] and depend on this having run.
  char16_t Peek() {
    SkipWhitespace();
    if (AtEnd()) throw FormatError("unexpected end");
    return s[i];
  }

  void Expect(char16_t c) {
    if (Peek() != c) throw FormatError("expected '" + CharText(c) + "' at " + ::Position(i));
    ++i;
  }

  // The first character alone decides the kind. The chosen reader consumes its whole value and
  // leaves the cursor just after it.
  Value ReadValue() {
    const char16_t c = Peek();
    switch (c) {
      case '"': return Value(ReadString());
      case '{': return ReadObject();
      case '[': return ReadArray();
      case 't': ReadLiteral(u"true"); return Value(true);
      case 'f': ReadLiteral(u"false"); return Value(false);
      case 'n': ReadLiteral(u"null"); return Value();
      default: break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber();
    throw FormatError("unexpected '" + CharTextAt(i) + "' at " + ::Position(i));
  }

  void ReadLiteral(std::u16string_view word) {
    // What follows the word is left to the caller: truex at the top level passes here and fails in
    // Parse as trailing characters at 4.
    if (s.size() - i < word.size() || std::u16string_view(s).substr(i, word.size()) != word)
      throw FormatError("expected " + EncodeUtf8(word) + " at " + ::Position(i));
    i += word.size();
  }

  Value ReadObject() {
    Object map;
    ReadMembers('{', '}', [&] {
      // Also catches a trailing comma: {"a":1,} fails with "expected key at 7", the index of the
      // closing brace.
      if (Peek() != '"') throw FormatError("expected key at " + ::Position(i));
      std::string key = ReadString();
      Expect(':');
      map.Set(std::move(key), ReadValue());
    });
    return Value(std::move(map));
  }

  Value ReadArray() {
    Array list;
    ReadMembers('[', ']', [&] { list.push_back(ReadValue()); });
    return Value(std::move(list));
  }

  std::string ReadString() {
    Expect('"');
    std::u16string out;
    while (true) {
      if (AtEnd()) throw FormatError("unterminated string");
      // Read directly rather than through Peek, which would drop the spaces inside the string.
      const char16_t c = s[i++];
      if (c == '"') break;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (AtEnd()) throw FormatError("bad escape");
      const char16_t e = s[i++];
      switch (e) {
        case '"': case '/': case '\\': out.push_back(e); break;
        case 'b': out.push_back(0x08); break;
        case 'f': out.push_back(0x0C); break;
        case 'n': out.push_back(0x0A); break;
        case 'r': out.push_back(0x0D); break;
        case 't': out.push_back(0x09); break;
        case 'u': {
          // i is at most s.size() here, so the unsigned subtraction cannot wrap.
          if (s.size() - i < 4) throw FormatError("bad unicode escape");
          int unit = 0;
          for (int k = 0; k < 4; ++k) {
            const int d = HexDigit(s[i + k]);
            if (d < 0) throw FormatError("bad unicode escape");
            unit = unit * 16 + d;
          }
          i += 4;
          out.push_back(static_cast<char16_t>(unit));
          break;
        }
        // i has already moved past the escaped character, so i - 1 points back at it.
        default: throw FormatError("bad escape \\" + CharTextAt(i - 1));
      }
    }
    return EncodeUtf8(out);
  }

  // Takes the longest run of number characters and lets the conversions judge it, so 1-2 is one
  // bad token. Without a point or exponent, int64_t is tried first; 9223372036854775808 is one too
  // large for it and falls through to a double.
  Value ReadNumber() {
    const size_t start = i;
    if (s[i] == '-') ++i;
    while (i < s.size()) {
      const char16_t c = s[i];
      if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') {
        ++i;
      } else {
        break;
      }
    }
    std::string token(s.begin() + start, s.begin() + i);  // ASCII only, by the scan above
    if (token.find_first_of(".eE") == std::string::npos) {
      int64_t integer = 0;
      const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), integer);
      if (ec == std::errc() && end == token.data() + token.size()) return Value(integer);
    }
    double d = 0;
    if (ParseDouble(token, d)) return Value(d);
    throw FormatError("bad number " + token);
  }

 private:
  // The bracketed, comma-separated body shared by objects and arrays; `member` reads one entry.
  template <typename ReadMember>
  void ReadMembers(char16_t open, char16_t close, ReadMember member) {
    Expect(open);
    // Must follow Expect, because its message takes i - 1 as the opening bracket. As a local it
    // lowers depth again on return or when a member throws, so siblings do not add up.
    Nest nest(*this);
    // Only an empty body may close here. After a comma the loop reads another member, so [1,]
    // fails in ReadValue.
    if (Peek() == close) {
      ++i;
      return;
    }
    while (true) {
      member();
      const char16_t c = Peek();
      // Keeps the position of the separator, so the message points at the wrong character and not
      // at the one after it.
      const size_t at = i++;
      if (c == ',') continue;
      if (c == close) return;
      throw FormatError("expected ',' or '" + CharText(close) + "' at " + ::Position(at));
    }
  }

  // Counts one level of array or object nesting for as long as it lives.
  struct Nest {
    explicit Nest(Parser& p) : parser(p) {
      // 256 open levels pass; the 257th throws before anything inside it is read.
      if (++parser.depth > MaxDepth) throw FormatError("too deeply nested at " + ::Position(parser.i - 1));
    }
    ~Nest() { --parser.depth; }
    Parser& parser;
  };

  static std::string CharText(char16_t c) { return EncodeUtf8(std::u16string_view(&c, 1)); }
  // The character at `at`, both halves when it is a surrogate pair.
  std::string CharTextAt(size_t at) const {
    // s[at] is read without a range check, so at must be a position inside the text; both callers
    // pass one they have already read.
    const size_t len = IsHighSurrogate(s[at]) && at + 1 < s.size() && IsLowSurrogate(s[at + 1]) ? 2 : 1;
    return EncodeUtf8(std::u16string_view(s).substr(at, len));
  }

  std::u16string s;
  size_t i = 0;
  // Arrays and objects open at the cursor; changed by Nest alone.
  int depth = 0;
};

MiniJson::Value MiniJson::Parse(const char* json) {
  // Tested before the string_view is built, since that would measure the string through the null
  // pointer.
  if (json == nullptr) throw FormatError("null json");
  return Parse(std::string_view(json));
}

MiniJson::Value MiniJson::Parse(std::string_view json) {
  Parser p(json);
  Value value = p.ReadValue();
  // White space may follow the value but nothing else may: {} {} fails with "trailing characters
  // at 3".
  p.SkipWhitespace();
  if (!p.AtEnd()) throw FormatError("trailing characters at " + Position(p.Position()));
  return value;
}

namespace {
// A template so that each TryParse overload reaches the matching Parse; a null const char* then
// meets the null test there and gives false. Exceptions other than FormatError pass through.
template <typename Text>
bool TryParseText(Text json, MiniJson::Value& value) {
  try {
    value = MiniJson::Parse(json);
    return true;
  } catch (const FormatError&) {
    value = MiniJson::Value();
    return false;
  }
}
}  // namespace

bool MiniJson::TryParse(const char* json, Value& value) { return TryParseText(json, value); }
bool MiniJson::TryParse(std::string_view json, Value& value) { return TryParseText(json, value); }

// ---- Writing ------------------------------------------------------------------------------------

std::string MiniJson::FormatDouble(double value) {
  // Shortest round-trip digits, laid out the way the texts' other writers lay them out: plain
  // notation unless the decimal exponent is at least max(digits, 15) or below -4, then d.dddE+XX.
  const std::string sci = Numbers::ToCharsScientific(std::fabs(value));  // "d.ddde+XX" or "de+XX"
  const size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  // from_chars does not accept a plus sign, so that is stepped over; a minus is left for it to
  // read.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

  // The digits come from the absolute value, so the sign is added here. signbit also sees negative
  // zero, which is written as -0.
  std::string out = std::signbit(value) ? "-" : "";
  if (value == 0) return out + "0";
  const int count = static_cast<int>(digits.size());
  const int scale = exponent + 1;  // digits before the decimal point
  // 1e15 has scale 16 and becomes 1E+15, while 1e14 has scale 15 and is written out in full. At
  // the small end 0.0001 has scale -3 and stays plain; 0.00001 has -4 and becomes 1E-05.
  if (scale > std::max(count, 15) || scale < -3) {
    out += digits[0];
    if (count > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    const std::string mag = std::to_string(std::abs(exponent));
    if (mag.size() < 2) out += '0';
    return out + mag;
  }
  // The three plain layouts: 0.05 has scale -1 and gets one zero after the point; 1500 has digits
  // 15 and scale 4 and gets two zeros appended; 2.5 has digits 25 and scale 1 and is split after
  // the 2.
  if (scale <= 0) return out + "0." + std::string(-scale, '0') + digits;
  if (scale >= count) return out + digits + std::string(scale - count, '0');
  return out + digits.substr(0, scale) + "." + digits.substr(scale);
}

void MiniJson::WriteString(std::string& builder, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  builder.push_back('"');
  for (size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    switch (c) {
      case '\t': builder += "\\t"; continue;
      case '\n': builder += "\\n"; continue;
      case '\r': builder += "\\r"; continue;
      case '"': builder += "\\\""; continue;
      case '\\': builder += "\\\\"; continue;
      default: break;
    }
    if (c < 0x20) {
      builder += "\\u00";
      builder.push_back(hex[c >> 4]);
      builder.push_back(hex[c & 15]);
      continue;
    }
    // A lone surrogate (ED A0..BF xx) cannot appear in UTF-8 output: write its escape instead.
    if (c == 0xED && k + 2 < text.size() && (static_cast<unsigned char>(text[k + 1]) & 0xE0) == 0xA0) {
      const unsigned unit = 0xD000 | ((static_cast<unsigned char>(text[k + 1]) & 0x3F) << 6) |
                            (static_cast<unsigned char>(text[k + 2]) & 0x3F);
      builder += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) builder.push_back(hex[(unit >> shift) & 15]);
      // Two bytes are skipped here and the loop's ++k takes the third.
      k += 2;
      continue;
    }
    builder.push_back(static_cast<char>(c));
  }
  builder.push_back('"');
}

// Appends as it walks, so when a nested double throws, builder keeps the part already written.
// Serialize uses a local string, so its caller never sees that part.
void MiniJson::Write(std::string& builder, const Value& value) {
  switch (value.kind()) {
    case Kind::Null: builder += "null"; return;
    case Kind::String: WriteString(builder, value.AsString()); return;
    case Kind::Bool: builder += value.AsBool() ? "true" : "false"; return;
    case Kind::Int: builder += std::to_string(value.AsInt()); return;
    case Kind::Double:
      if (!std::isfinite(value.AsDouble())) throw FormatError("cannot serialize double");
      builder += FormatDouble(value.AsDouble());
      return;
    case Kind::Object: {
      builder.push_back('{');
      bool first = true;
      // Members come out in insertion order, so equal trees give the same text.
      for (const auto& [key, member] : value.AsObject()) {
        if (!first) builder.push_back(',');
        first = false;
        WriteString(builder, key);
        builder.push_back(':');
        Write(builder, member);
      }
      builder.push_back('}');
      return;
    }
    case Kind::Array: {
      builder.push_back('[');
      bool first = true;
      for (const auto& item : value.AsArray()) {
        if (!first) builder.push_back(',');
        first = false;
        Write(builder, item);
      }
      builder.push_back(']');
      return;
    }
  }
  throw FormatError(std::string("cannot serialize ") + value.TypeName());
}

std::string MiniJson::Serialize(const Value& value) {
  std::string builder;
  Write(builder, value);
  return builder;
}
