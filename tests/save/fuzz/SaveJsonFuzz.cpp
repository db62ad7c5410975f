// The save file reader on arbitrary bytes: no record or a migrated one, and a record read back
// from its own text is the same record.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Log.h"
#include "save/SaveManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::SetSink([](Log::Level, std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto record = SaveManager::FromJson(text);
  if (!record) return 0;
  if (record->items.size() != 2 || record->trust.size() != 16 || record->coins < 0 || record->level < 1)
    std::abort();
  const auto again = SaveManager::FromJson(SaveManager::ToJson(*record));
  if (!again || !(*again == *record)) std::abort();
  return 0;
}
