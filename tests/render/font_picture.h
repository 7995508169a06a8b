// Hand-drawn font pictures for the text tests.
#pragma once

#include <string>
#include <vector>

#include "data/image_read.h"

// One character per pixel: '#' separator (magenta), '.' glyph pixel
// (opaque white), 'o' a transparent glyph pixel, '%' a glyph pixel that
// happens to have the separator colour.
inline Image font_picture(const std::vector<std::string>& rows) {
  Image image;
  image.width = static_cast<int>(rows[0].size());
  image.height = static_cast<int>(rows.size());
  image.channels = 4;
  for (const std::string& row : rows)
    for (char c : row) {
      const bool separator = c == '#' || c == '%';
      const uint8_t rgba[4] = {255, uint8_t(separator ? 0 : 255), 255, uint8_t(c == 'o' ? 0 : 255)};
      image.pixels.insert(image.pixels.end(), rgba, rgba + 4);
    }
  return image;
}
