#pragma once
// Reads a parsed story script into the registry, key by key. The reading helpers carry the
// script's coercions: a scalar of the wrong kind takes its default, an "object array" holding
// anything but objects is a structural fault (StoryFault, naming where it was found).
// Used by Story::Load only; the helpers are public so their coercions can be tested alone.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "save/MiniJson.h"
#include "story/Story.h"

class StoryFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StoryParser {
  // A script larger than this is not read: the shipped one is about 100 KB, and parsing costs
  // many times its size in memory.
  static constexpr size_t MaxScriptBytes = size_t{2} << 20;

  using Value = MiniJson::Value;
  using Object = MiniJson::Object;
  using Array = MiniJson::Array;

  // --- Reading helpers over one parsed object ---------------------------------------------
  // The array under `key`, or an empty one.
  static const Array& List(const Object& m, std::string_view key);
  // A string value, else `fallback`.
  static std::string Str(const Object& m, std::string_view key, std::string_view fallback);
  static std::optional<std::string> Str(const Object& m, std::string_view key,
                                        std::nullopt_t fallback);
  // An integer's low 32 bits, a double truncated toward zero (saturated at the 32-bit
  // range), else `fallback`.
  static int32_t Int(const Object& m, std::string_view key, int32_t fallback);
  // Only a JSON boolean counts.
  static bool Bool(const Object& m, std::string_view key, bool fallback);
  static bool Has(const Object& m, std::string_view key);
  static Story::Card ParseCard(const Object& m);

  explicit StoryParser(Story::State& state) : s(state) {}

  // Every object element of the array under `key`, as lines; other elements are skipped.
  std::vector<Story::Line> Lines(const Object& m, std::string_view key);
  Story::Line ParseLine(const Object& m);
  // Reads the whole root in the script's order, storing as it goes; throws StoryFault.
  void Parse(const Object& root);

 private:
  Story::State& s;
  // Where the reader is, for fault messages: "levels[3].intro[0].choice[1]".
  std::vector<std::string> where;

  std::string Where() const;
  // Runs `read` on each element of the object array under `key`, a fault on any non-object.
  template <typename F>
  void EachObject(const Object& m, std::string_view key, F&& read);

  void ReadCharacters(const Object& root);
  void ReadPipUi(const Object& root);
  void ReadInterludes(const Object& root);
  void ReadFarewells(const Object& root);
  void ReadCards(const Object& root);
  void ReadLevel(const Object& m);
  void ReadRiddle(const Object& m);
  void ComputeTrustCeilings();
};
