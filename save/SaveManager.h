#pragma once
// SaveManager: holds the one live SaveData record and stores it as "moonlitjars_save.json" in the
// data directory, with the previous save kept as ".bak". Every subsystem changes the record in
// place through Data() and then calls Save(reason). A write never leaves the game without a
// complete save: at every instant the main file, the backup or, as a last resort, a finished
// temporary file holds one, even when the main file was already broken (see WriteFile).
// Main thread only. Reset() returns to the start state (no record, no listeners) for tests.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "save/SaveData.h"

class SaveManager {
 public:
  static constexpr const char* FileName = "moonlitjars_save.json";
  static constexpr int MaxTransactionKeys = 500;
  // A save file larger than this is not read (and not written): a real one is a few kilobytes.
  static constexpr size_t MaxFileBytes = size_t{32} << 20;

  static std::filesystem::path PathMain();    // data directory / FileName
  static std::filesystem::path PathTemp();    // PathMain + ".tmp"
  static std::filesystem::path PathBackup();  // PathMain + ".bak"

  // The current record; loads it on first access.
  static SaveData& Data();
  static bool HasData();

  // Reads main, else backup, else a temporary file a crash left complete, else starts a
  // brand-new record; migrates it, makes it current and raises Replaced. Never writes.
  static void Load();
  // Stamps the time, trims the ledger to the newest MaxTransactionKeys keys and writes the file;
  // raises Saved(reason) on success. False when there is no record or the write failed; a failed
  // write raises WriteFailed(error), and the next Save tries again.
  static bool Save(const std::string& reason);
  // Migrates `next`, makes it current, writes it when `write`, then raises Replaced.
  static void ReplaceAll(SaveData next, const std::string& reason, bool write);
  // A brand-new record that keeps only the pending purchases and redemptions (log-out).
  static void ResetLocal();

  // The current record (or the given one) in the save file format.
  static std::string ToJson();
  static std::string ToJson(const SaveData& data);
  // The mapped and migrated record; none for an empty text, none with a warning when the text
  // cannot be mapped.
  static std::optional<SaveData> FromJson(std::string_view json);
  // Repairs a record that was read or swapped in: list lengths, negative counts, level, version.
  static void Migrate(SaveData& data);

  static bool IsTransactionGranted(std::string_view key);
  // Appends the key unless it is empty or already granted. Does not write.
  static void MarkTransactionGranted(const std::string& key);

  // Records a won level (1..50): best stars kept, the next level unlocked. Does not write.
  static void RecordWin(int32_t level, int32_t stars);

  static Event<const std::string&> Saved;
  static Event<> Replaced;
  static Event<const std::string&> WriteFailed;

  static void Reset();

 private:
  // `quiet`: a file that does not load is no news (a temporary one may be a write cut short).
  static std::optional<SaveData> TryRead(const std::filesystem::path& file, bool quiet = false);
  static bool WriteFile(const std::string& text, std::string& error);
};
