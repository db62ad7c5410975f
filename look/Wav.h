#pragma once
// Mono float samples as a 16-bit PCM WAV file (the look book's sound files, test fixtures).

#include <filesystem>
#include <string>
#include <vector>

namespace Wav {
// Samples are clamped to [-1, 1]. False with the reason in `error` when the file cannot be written.
bool Write(const std::filesystem::path& file, const std::vector<float>& samples, int rate, std::string& error);
}  // namespace Wav
