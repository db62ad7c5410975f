/*
 * Saves tightly packed 8-bit pixels as a PNG through stb_image_write.
 */
#include <stb_image_write.h>

#include "tools/portraitpainter/Portrait.h"

namespace Portrait {

bool WritePng(const std::string& path, int w, int h, int channels, const std::vector<uint8_t>& px) {
  // A 90 x 90 RGB image needs 24300 bytes; a longer buffer passes, its tail unused.
  if (w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h) * size_t(channels)) return false;
  return stbi_write_png(path.c_str(), w, h, channels, px.data(), w * channels) != 0;
}

}  // namespace Portrait
