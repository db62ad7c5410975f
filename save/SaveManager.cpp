#include "save/SaveManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/Balance.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "save/SaveJson.h"

namespace fs = std::filesystem;

Event<const std::string&> SaveManager::Saved;
Event<> SaveManager::Replaced;
Event<const std::string&> SaveManager::WriteFailed;

namespace {

std::optional<SaveData> current;

int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string SystemError(const std::string& what, const fs::path& file) {
  return what + " " + file.string() + ": " + std::strerror(errno);
}

// Closes a descriptor on every path out of a scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The record a text holds, migrated; none for an empty text, none with the mapper's message.
std::optional<SaveData> Map(std::string_view json, std::string& error) {
  if (json.empty()) return std::nullopt;
  SaveData data;
  if (!SaveJson::TryRead(json, data, error)) return std::nullopt;
  SaveManager::Migrate(data);
  return data;
}

}  // namespace

fs::path SaveManager::PathMain() { return Paths::DataDir() / FileName; }
fs::path SaveManager::PathTemp() { return fs::path(PathMain().string() + ".tmp"); }
fs::path SaveManager::PathBackup() { return fs::path(PathMain().string() + ".bak"); }

SaveData& SaveManager::Data() {
  if (!current) Load();
  return *current;
}

bool SaveManager::HasData() { return current.has_value(); }

void SaveManager::Reset() {
  current.reset();
  Saved.Clear();
  Replaced.Clear();
  WriteFailed.Clear();
}

// ---- Loading ------------------------------------------------------------------------------------

std::optional<SaveData> SaveManager::TryRead(const fs::path& file, bool quiet) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  std::string error;
  const std::optional<std::string> text = Paths::ReadFile(file, MaxFileBytes, &error);
  if (!text) {
    if (!quiet) Log::Warning("[Save] read failed " + file.string() + ": " + error);
    return std::nullopt;
  }
  return quiet ? Map(*text, error) : FromJson(*text);
}

void SaveManager::Load() {
  std::optional<SaveData> loaded = TryRead(PathMain());
  if (!loaded) loaded = TryRead(PathBackup());
  // A temporary file that reads as a whole save was completely written: with neither other file
  // usable it is the newest save there is. One cut short reads as nothing and is passed over.
  if (!loaded && (loaded = TryRead(PathTemp(), true)))
    Log::Info("[Save] loaded the finished write " + PathTemp().string() + ": no main file or backup loads");
  current = loaded ? std::move(*loaded) : SaveData();
  Migrate(*current);
  Replaced.Raise();
}

std::optional<SaveData> SaveManager::FromJson(std::string_view json) {
  std::string error;
  std::optional<SaveData> data = Map(json, error);
  if (!data && !error.empty()) Log::Warning("[Save] parse failed: " + error);
  return data;
}

void SaveManager::Migrate(SaveData& d) {
  // Lists cannot be missing in this record type; a list the file lacked is already empty.
  if (d.trust.size() != static_cast<size_t>(SaveData::MaxCharacters)) d.trust.resize(SaveData::MaxCharacters, 0);
  if (d.items.size() != static_cast<size_t>(Balance::ItemCount)) {
    std::vector<int32_t> items = SaveData::StartItems();
    std::copy_n(d.items.begin(), std::min(d.items.size(), items.size()), items.begin());
    d.items = std::move(items);
  }
  for (auto& count : d.items) count = std::max(count, 0);
  d.coins = std::max(d.coins, 0);
  if (d.level <= 0) d.level = 1;
  d.version = SaveData::CurrentVersion;
}

// ---- Writing ------------------------------------------------------------------------------------

bool SaveManager::Save(const std::string& reason) {
  if (!current) return false;
  current->updatedAtUnixMs = NowUnixMs();
  auto& ledger = current->grantedTransactions;
  if (ledger.size() > static_cast<size_t>(MaxTransactionKeys))
    ledger.erase(ledger.begin(), ledger.end() - MaxTransactionKeys);
  std::string error;
  if (!WriteFile(ToJson(*current), error)) {
    Log::Error("[Save] write failed: " + error);
    WriteFailed.Raise(error);
    return false;
  }
  Saved.Raise(reason);
  return true;
}

// Replaces the main file by `text` and keeps the previous main as the backup. The invariant: at
// every instant the main name, the backup name or, when both are unusable, the temporary name
// holds a complete save, and the loader, which tries them in that order, finds the newest
// complete one or, inside one save, the one before it.
//  0. A main file that does not load is never moved over the backup: the backup may be the only
//     good save. When only a finished temporary file loads (a crash after step 2 over a broken
//     backup), it is renamed to main first, so the write below cannot destroy it.
//  1. Write the whole text to the temporary name and fsync it. A crash here leaves main and
//     backup as they were. The fsync puts the bytes on disk before any name points at them;
//     without it a power cut after the renames could leave a main file of zero length.
//  2. If main exists and loads, rename it over the backup. rename() is atomic: the backup name
//     holds the old backup or the old main, both complete. From here until step 3 there is no
//     main file, and the loader falls back to the backup, which is the newest complete save.
//  3. Rename the temporary over main, atomically: main is the new, complete save; a main that
//     did not load is simply replaced.
//  4. fsync the folder, so both renames are on disk before Saved tells anyone (the cloud) that
//     this save exists. Folders that cannot be synced (some file systems) are accepted as they
//     are: the renames have happened.
// A failure in steps 1 or 2 leaves main and backup untouched; a failure in step 3 leaves the
// previous save as the backup, which the loader reads.
bool SaveManager::WriteFile(const std::string& text, std::string& error) {
  const fs::path main = PathMain(), temp = PathTemp(), backup = PathBackup();
  if (text.size() > MaxFileBytes) {
    error = "the save is larger than " + std::to_string(MaxFileBytes) + " bytes";
    return false;
  }

  struct stat info {};
  bool hasMain = ::stat(main.c_str(), &info) == 0;
  if (!hasMain && errno != ENOENT) {
    error = SystemError("cannot inspect", main);
    return false;
  }
  bool mainLoads = hasMain && TryRead(main, true);
  if (!mainLoads && !TryRead(backup, true) && TryRead(temp, true)) {
    // The finished write is the only save there is: it takes the main name before the
    // temporary name is written again. Where that fails, the last rename would fail too.
    if (::rename(temp.c_str(), main.c_str()) != 0) {
      error = SystemError("cannot replace", main);
      return false;
    }
    hasMain = mainLoads = true;
  }
  if (hasMain && !mainLoads) Log::Warning("[Save] " + main.string() + " does not load; the backup is kept");

  Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (out.fd < 0) {
    error = SystemError("cannot create", temp);
    return false;
  }
  if (!WriteAll(out.fd, text) || ::fsync(out.fd) != 0) {
    error = SystemError("cannot write", temp);
    ::unlink(temp.c_str());
    return false;
  }
  if (::close(out.Release()) != 0) {
    error = SystemError("cannot write", temp);
    ::unlink(temp.c_str());
    return false;
  }

  if (mainLoads && ::rename(main.c_str(), backup.c_str()) != 0) {
    error = SystemError("cannot keep the backup", backup);
    return false;
  }
  if (::rename(temp.c_str(), main.c_str()) != 0) {
    error = SystemError("cannot replace", main);
    return false;
  }
  Paths::Persisted();

  Fd dir{::open(main.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

void SaveManager::ReplaceAll(SaveData next, const std::string& reason, bool write) {
  Migrate(next);
  current = std::move(next);
  if (write) Save(reason);
  Replaced.Raise();
}

void SaveManager::ResetLocal() {
  SaveData fresh;
  fresh.pendingPurchases = Data().pendingPurchases;
  fresh.pendingRedeems = Data().pendingRedeems;
  ReplaceAll(std::move(fresh), "logout_reset", true);
}

std::string SaveManager::ToJson() { return ToJson(Data()); }
std::string SaveManager::ToJson(const SaveData& data) { return SaveJson::Write(data); }

// ---- Ledger and progress ------------------------------------------------------------------------

bool SaveManager::IsTransactionGranted(std::string_view key) {
  if (key.empty()) return false;
  const auto& ledger = Data().grantedTransactions;
  return std::find(ledger.begin(), ledger.end(), key) != ledger.end();
}

void SaveManager::MarkTransactionGranted(const std::string& key) {
  if (key.empty() || IsTransactionGranted(key)) return;
  Data().grantedTransactions.push_back(key);
}

void SaveManager::RecordWin(int32_t level, int32_t stars) {
  // Only real levels index the star list; anything else would write outside it or grow it to
  // the size of a bad number.
  if (level < 1 || level > Balance::Levels) {
    Log::Warning("[Save] win of level " + std::to_string(level) + " ignored: not a level");
    return;
  }
  SaveData& d = Data();
  if (d.stars.size() < static_cast<size_t>(level)) d.stars.resize(level, 0);
  if (d.stars[level - 1] < stars) d.stars[level - 1] = stars;
  if (level >= d.level) d.level = std::min(level + 1, Balance::Levels + 1);
}
