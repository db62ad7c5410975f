// MiniJson on arbitrary bytes: Parse either returns a tree or raises FormatError, and a parsed
// tree written and read again settles after one round (3.0 and -0.0 come back as integers).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "save/MiniJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MiniJson::Value value;
  const bool parsed = MiniJson::TryParse(text, value);
  bool thrown = false;
  try {
    MiniJson::Parse(text);
  } catch (const FormatError&) {
    thrown = true;
  }
  if (parsed == thrown) std::abort();
  if (!parsed) return 0;

  const std::string once = MiniJson::Serialize(value);
  const std::string twice = MiniJson::Serialize(MiniJson::Parse(once));
  const std::string thrice = MiniJson::Serialize(MiniJson::Parse(twice));
  if (twice != thrice) std::abort();
  return 0;
}
