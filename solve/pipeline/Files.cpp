/*
 * Reads and writes whole files in binary mode, so line ends stay as they are.
 */
#include "solve/pipeline/Files.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace PipeFiles {

std::optional<std::string> Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::filesystem::path& file, const std::string& text) {
  static std::atomic<unsigned> serial{0};
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ostringstream tmpName;
  // Thread hash and counter keep the temporary names of concurrent writes in this process apart.
  tmpName << file.filename().string() << ".tmp" << std::hash<std::thread::id>{}(std::this_thread::get_id()) << "_"
          << serial++;
  // In the target's own folder, so the rename needn't cross file systems.
  const std::filesystem::path tmp = file.parent_path() / tmpName.str();
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out << text;
    out.flush();
    // Checked after the flush, since buffered text may fail only then. The block closes the file
    // before the rename.
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::filesystem::rename(tmp, file);
}

}  // namespace PipeFiles
