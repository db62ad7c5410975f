#pragma once
// A tiny file system of a test's own, for full and read-only disks: a tmpfs mounted over a
// folder. Mounting needs the right to (root in CI); without it `Mounted()` is false and `Why()`
// says why, for a skip. Read-only is a read-only mount: root ignores permission bits, not that.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

class SmallDisk {
 public:
  explicit SmallDisk(std::filesystem::path folder, size_t bytes = 64 * 1024) : dir(std::move(folder)) {
    std::filesystem::create_directories(dir);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted = true;
    else
      why = "mounting a " + std::to_string(bytes / 1024) + " KB tmpfs is not permitted here (" +
            std::strerror(errno) + "); run as root to test full and read-only disks";
  }
  ~SmallDisk() {
    if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted; }
  const std::string& Why() const { return why; }

  // Takes every free byte with a file of its own.
  void FillUp() const {
    std::ofstream filler(dir / ".filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }

  bool MakeReadOnly() const {
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path dir;
  bool mounted = false;
  std::string why;
};
