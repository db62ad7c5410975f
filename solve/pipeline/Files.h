#pragma once
// Small file helpers of the pipeline. Reads return nullopt for a missing file; writes go to a
// temporary file first and are renamed into place, so a reader (or another shard writing into
// the same folder) never sees half a file. Write failures throw std::runtime_error.

#include <filesystem>
#include <optional>
#include <string>

namespace PipeFiles {

std::optional<std::string> Read(const std::filesystem::path& file);
void Write(const std::filesystem::path& file, const std::string& text);

}  // namespace PipeFiles
