// The window memory's reader against arbitrary bytes: it never crashes, and whatever it accepts
// is a sane state that reads back the same after a write.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/sdl/WindowMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WindowState s;
  std::string error;
  if (!WindowMemory::Parse(std::string(reinterpret_cast<const char*>(data), size), s, error)) return 0;
  if (s.width < WindowMemory::MinSide || s.width > WindowMemory::MaxSide || s.height < WindowMemory::MinSide ||
      s.height > WindowMemory::MaxSide)
    std::abort();
  WindowState again;
  if (!WindowMemory::Parse(WindowMemory::Format(s), again, error) || !(again == s)) std::abort();
  return 0;
}
