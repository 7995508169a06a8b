/*
 * Finds the glyph rectangles of an RGBA font picture and clears the separator colour out of it.
 * The top-left pixel's colour is the separator. The left column, tested once per row, splits the
 * picture into horizontal bands, and each band's top row splits the band into glyph columns.
 * Glyphs are assigned to the characters in order until either runs out, and every separator pixel
 * then gets alpha 0.
 */
#include "render/font_layout.h"

#include <cstring>
#include <vector>

namespace {

// Compares all four bytes, alpha included, so a separator must match in alpha too.
bool same_colour(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 4) == 0; }

}  // namespace

std::string printable_characters() {
  std::string text;
  // Character codes 33 through 126, which is 94 characters.
  for (int c = '!'; c <= '~'; ++c) text += static_cast<char>(c);
  return text;
}

bool lay_out_font(Image* picture, const std::string& characters, FontLayout* layout) {
  *layout = FontLayout{};
  if (!picture || picture->channels != 4 || picture->width < 2 || picture->height < 2) return false;
  const int w = picture->width, h = picture->height;
  layout->width = w;
  layout->height = h;
  uint8_t* pixels = picture->pixels.data();
  uint8_t separator[4];
  // The separator is copied out because the final pass rewrites alpha in place, the top-left
  // pixel's alpha included.
  std::memcpy(separator, pixels, 4);
  auto at = [&](int x, int y) { return pixels + (static_cast<size_t>(y) * w + x) * 4; };

  std::vector<bool> row_parts(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) row_parts[static_cast<size_t>(y)] = same_colour(at(0, y), separator);

  size_t next = 0;
  // A band runs from a non-separator row up to the next separator row or the picture's bottom,
  // with bottom exclusive.
  for (int top = 0; top < h && next < characters.size();) {
    if (row_parts[static_cast<size_t>(top)]) {
      ++top;
      continue;
    }
    int bottom = top;
    while (bottom < h && !row_parts[static_cast<size_t>(bottom)]) ++bottom;
    // Each band marks its own glyph edges in its top row.
    auto parts = [&](int x) { return same_colour(at(x, top), separator); };
    for (int left = 0; left < w && next < characters.size();) {
      if (parts(left)) {
        ++left;
        continue;
      }
      int right = left;
      while (right < w && !parts(right)) ++right;
      GlyphBox& glyph = layout->glyphs[static_cast<uint8_t>(characters[next++])];
      // Advance is width over band height: a glyph 12 pixels wide in a 16-row band gets 0.75. A
      // repeated character keeps the later glyph.
      glyph = {left, top, right, bottom, static_cast<float>(right - left) / static_cast<float>(bottom - top), true};
      left = right;
    }
    top = bottom;
  }

  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (same_colour(at(x, y), separator)) at(x, y)[3] = 0;
  // Success needs only the first character's glyph; later characters may still be absent.
  return !characters.empty() && layout->glyphs[static_cast<uint8_t>(characters[0])].present;
}
