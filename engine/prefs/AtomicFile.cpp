#include "engine/prefs/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "engine/Paths.h"

namespace {

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The text of the first failure of a step; later steps keep it.
bool Step(bool ok, std::string& error, const char* what) {
  if (!ok && error.empty()) error = std::string(what) + ": " + std::strerror(errno);
  return ok;
}

}  // namespace

bool AtomicFile::Write(const std::filesystem::path& file, const std::string& data, std::string& error) {
  // Writers of one file share its temporary name: two at once would truncate each other's
  // temporary, or rename it away under the other. Writes are small; one at a time in a process.
  static std::mutex writing;
  std::lock_guard<std::mutex> one(writing);
  error.clear();
  std::filesystem::path temp = file;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (!Step(fd >= 0, error, "open")) return false;
  bool ok = Step(WriteAll(fd, data), error, "write");
  ok = ok && Step(::fsync(fd) == 0, error, "sync");
  // A file system may report a failed write-back only here.
  ok = Step(::close(fd) == 0, error, "close") && ok;
  ok = ok && Step(::rename(temp.c_str(), file.c_str()) == 0, error, "rename");
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  Paths::Persisted();
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!Step(dir >= 0, error, "open folder")) return false;
  // Some file systems cannot sync a folder at all (EINVAL): nothing more can be done there.
  const bool synced = Step(::fsync(dir) == 0 || errno == EINVAL, error, "sync folder");
  ::close(dir);
  return synced;
}
