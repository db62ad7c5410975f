/*
 * Builds the complete WAV image in memory, a 44-byte header and then the samples, and writes it in
 * one call.
 */
#include "look/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace {

// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 goes out as 34 12.
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 255);
  out += static_cast<char>(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool Wav::Write(const std::filesystem::path& file, const std::vector<float>& samples, int rate, std::string& error) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // Counts what follows this field: three samples give 6 data bytes, 42 here and a 50-byte file.
  Put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(rate));
  Put32(out, static_cast<uint32_t>(rate) * 2);
  Put16(out, 2);
  Put16(out, 16);
  out += "data";
  Put32(out, dataBytes);
  for (float x : samples) {
    const long v = std::lround(std::clamp(x, -1.f, 1.f) * 32767.f);
    Put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  // The flush makes a failure of the buffered write show up here.
  if (!stream || !stream.write(out.data(), static_cast<std::streamsize>(out.size())) || !stream.flush()) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}
