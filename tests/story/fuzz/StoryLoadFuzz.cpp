// libFuzzer target: any text through the story loader, then every query and the storycheck
// summary over whatever it kept. The loader faces text written by hand; nothing may crash,
// leak or overflow.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "engine/Log.h"
#include "story/Story.h"
#include "tools/storycheck/StoryCheck.h"

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    Log::SetSink([](Log::Level, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);

  NullBuffer buffer;
  std::ostream out(&buffer);
  StoryCheck::Check(text, true, out);  // loads the text and walks the whole model

  for (int32_t level = -1; level <= 52; ++level) {
    Story::NameOf(level);
    Story::CharacterOf(level);
    Story::KeepsakeOwner(level);
    const Story::Riddle* riddle = nullptr;
    Story::ClueAt(level, riddle);
    Story::PlantedTaunt(riddle, level);
    Story::ShowPlantedMark(riddle, level);
  }
  const int32_t characters = static_cast<int32_t>(Story::Characters().size());
  for (int32_t c = -1; c <= characters; ++c) {
    Story::CandlesOf(c);
    Story::LatestPortraitOf(c, 25);
  }
  for (const auto& [number, level] : Story::Levels())
    for (const auto& line : level.intro)
      if (line.choice)
        for (const auto& option : *line.choice) Story::Receivers(option, level.cast);
  Story::Reset();
  return 0;
}
