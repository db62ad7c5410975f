// Costs of the JSON codec on a story-sized text and of one save of a full record (the file write
// with its fsyncs included), so a slow change shows before it reaches the game.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/Paths.h"
#include "save/MiniJson.h"
#include "save/SaveJson.h"
#include "save/SaveManager.h"

namespace {

// About 200 KB of objects, arrays, strings with escapes and numbers of both kinds.
std::string StoryLikeText() {
  std::string s = "{\"characters\":[";
  // The comma goes before every entry but the first, which keeps the array valid JSON.
  // std::to_string prints the double with six decimals (c = 1 gives 1.500000), so these are the
  // fractional numbers, while level and who are whole ones.
  for (int c = 0; c < 16; ++c) s += (c ? "," : "") + std::string("{\"id\":\"c") + std::to_string(c) + "\",\"trust\":" + std::to_string(c * 1.5) + "}";
  s += "],\"levels\":[";
  for (int l = 0; l < 50; ++l) {
    s += (l ? "," : "") + std::string("{\"level\":") + std::to_string(l + 1) + ",\"lines\":[";
    // 50 levels of 40 lines make 2000 line objects, which account for most of the text.
    for (int k = 0; k < 40; ++k)
      s += (k ? "," : "") + std::string("{\"who\":") + std::to_string(k % 16) +
           ",\"text\":\"The jar hums \\\"softly\\\" \\u2014 a line of dialogue number " + std::to_string(k) + "\"}";
    s += "]}";
  }
  return s + "]}";
}

SaveData FullRecord() {
  SaveData d;
  d.level = 40;
  d.stars.assign(39, 1);
  // Fills the key list up to the manager's limit, so the record carries as many keys as that
  // constant names.
  for (int k = 0; k < SaveManager::MaxTransactionKeys; ++k) d.grantedTransactions.push_back("txn-" + std::to_string(100000 + k));
  d.pendingPurchases.push_back({"cp-1", "acc", "coins_large", {{1, 5000}}, 1766456000000});
  return d;
}

void BM_MiniJsonParse(benchmark::State& state) {
  const std::string text = StoryLikeText();
  for (auto _ : state) benchmark::DoNotOptimize(MiniJson::Parse(text));
  // Bytes per pass times passes, which lets the report show parsing speed as well as time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MiniJsonParse);

void BM_MiniJsonSerialize(benchmark::State& state) {
  // Parsed once outside the loop, so only Serialize is timed.
  const MiniJson::Value tree = MiniJson::Parse(StoryLikeText());
  for (auto _ : state) benchmark::DoNotOptimize(MiniJson::Serialize(tree));
}
BENCHMARK(BM_MiniJsonSerialize);

// Write's result goes straight into TryRead, so one figure covers both directions. A fresh record
// and error string on each pass keep earlier results out.
void BM_SaveFileWriteAndRead(benchmark::State& state) {
  const SaveData d = FullRecord();
  for (auto _ : state) {
    SaveData back;
    std::string error;
    benchmark::DoNotOptimize(SaveJson::TryRead(SaveJson::Write(d), back, error));
  }
}
BENCHMARK(BM_SaveFileWriteAndRead);

void BM_SaveManagerSave(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("mj-bench-save-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Set before the manager is reset and filled, so that its saves land in this process's own
  // folder.
  Paths::SetDataDirOverride(dir);
  SaveManager::Reset();
  SaveManager::ReplaceAll(FullRecord(), "", false);
  for (auto _ : state) benchmark::DoNotOptimize(SaveManager::Save("bench"));
  // The manager is reset while the override still stands; only then is the override cleared and
  // the folder deleted.
  SaveManager::Reset();
  Paths::SetDataDirOverride({});
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveManagerSave)->Unit(benchmark::kMicrosecond);

}  // namespace
