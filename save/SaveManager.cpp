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

// Reads a whole file; false with errno set on failure.
bool ReadAll(const fs::path& file, std::string& text) {
  Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return false;
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(buf, static_cast<size_t>(n));
  }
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
}

// ---- Loading ------------------------------------------------------------------------------------

std::optional<SaveData> SaveManager::TryRead(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
  std::string text;
  if (!ReadAll(file, text)) {
    Log::Warning("[Save] read failed " + file.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  return FromJson(text);
}

void SaveManager::Load() {
  // The temporary file is never read: it may be a write cut short.
  std::optional<SaveData> loaded = TryRead(PathMain());
  if (!loaded) loaded = TryRead(PathBackup());
  current = loaded ? std::move(*loaded) : SaveData();
  Migrate(*current);
  Replaced.Raise();
}

std::optional<SaveData> SaveManager::FromJson(std::string_view json) {
  if (json.empty()) return std::nullopt;
  SaveData data;
  std::string error;
  if (!SaveJson::TryRead(json, data, error)) {
    Log::Warning("[Save] parse failed: " + error);
    return std::nullopt;
  }
  Migrate(data);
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
    return false;
  }
  Saved.Raise(reason);
  return true;
}

// Replaces the main file by `text` and keeps the previous main as the backup. The invariant: at
// every instant the main name or the backup name holds a complete save, and the loader, which
// tries main first, finds the newest complete one or, inside one save, the one before it.
//  1. Write the whole text to the temporary name and fsync it. A crash here leaves main and
//     backup as they were (a stale temporary is only ever overwritten, never read). The fsync
//     puts the bytes on disk before any name points at them; without it a power cut after the
//     renames could leave a main file of zero length.
//  2. If main exists, rename it over the backup. rename() is atomic: the backup name holds the
//     old backup or the old main, both complete. From here until step 3 there is no main file,
//     and the loader falls back to the backup, which is the newest complete save.
//  3. Rename the temporary over main, atomically: main is the new, complete save.
//  4. fsync the folder, so both renames are on disk before Saved tells anyone (the cloud) that
//     this save exists. Folders that cannot be synced (some file systems) are accepted as they
//     are: the renames have happened.
// A failure in step 1 or 2 leaves main and backup untouched; a failure in step 3 leaves the
// previous save as the backup, which the loader reads.
bool SaveManager::WriteFile(const std::string& text, std::string& error) {
  const fs::path main = PathMain(), temp = PathTemp(), backup = PathBackup();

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

  struct stat info {};
  const bool hasMain = ::stat(main.c_str(), &info) == 0;
  if (!hasMain && errno != ENOENT) {
    error = SystemError("cannot inspect", main);
    return false;
  }
  if (hasMain && ::rename(main.c_str(), backup.c_str()) != 0) {
    error = SystemError("cannot keep the backup", backup);
    return false;
  }
  if (::rename(temp.c_str(), main.c_str()) != 0) {
    error = SystemError("cannot replace", main);
    return false;
  }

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
