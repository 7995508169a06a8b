/*
 * Paints number-plate textures. Each is a 128 x 128 RGBA square in off-white, with the number's
 * figures drawn near-black from a digits font picture, scaled as one block to fit inside a margin
 * and centred, then given a mip chain. The font is read once on first use; if that fails, plates
 * stay blank and painting reports failure. Each figure is blended in by sampling the glyph's alpha
 * bilinearly at every plate pixel's centre. number_plate_texture keeps one texture id per number
 * string, including the 0 of a failed paint.
 */
#include "render/number_plates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "data/image_read.h"
#include "data/texture_cache.h"
#include "render/font_layout.h"

namespace {

constexpr int PLATE_SIZE = 128;
constexpr int PLATE_MARGIN = 10;
constexpr uint8_t PLATE_WHITE = 244, FIGURE_BLACK = 16;

struct DigitsFont {
  // `tried` makes the read happen only once, even when it fails.
  bool tried = false, ok = false;
  Image picture;
  FontLayout layout;
};

DigitsFont& digits_font() {
  static DigitsFont font;
  if (!font.tried) {
    font.tried = true;
    font.ok = read_rgba_image("@numbers-condensed.png", &font.picture) &&
              lay_out_font(&font.picture, DIGIT_CHARACTERS, &font.layout);
  }
  return font;
}

// The glyph's coverage (alpha) at a point of its box, bilinear.
float coverage(const DigitsFont& font, const GlyphBox& g, double x, double y) {
  // Clamping to the glyph's last pixels keeps samples near the edges from reading neighbouring
  // glyphs.
  x = std::clamp(x, static_cast<double>(g.left), g.right - 1.0);
  y = std::clamp(y, static_cast<double>(g.top), g.bottom - 1.0);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  // At the right or bottom edge both samples fall on the same pixel.
  const int x1 = std::min(x0 + 1, g.right - 1), y1 = std::min(y0 + 1, g.bottom - 1);
  const double fx = x - x0, fy = y - y0;
  auto alpha = [&](int px, int py) {
    // Alpha is the fourth byte of each RGBA pixel.
    return font.picture.pixels[(static_cast<size_t>(py) * font.picture.width + px) * 4 + 3] / 255.0;
  };
  return static_cast<float>((alpha(x0, y0) * (1 - fx) + alpha(x1, y0) * fx) * (1 - fy) +
                            (alpha(x0, y1) * (1 - fx) + alpha(x1, y1) * fx) * fy);
}

}  // namespace

bool paint_number_plate(const char* number, Image* plate) {
  prepare_image(plate, PLATE_SIZE, PLATE_SIZE, 4);
  std::fill(plate->pixels.begin(), plate->pixels.begin() + PLATE_SIZE * PLATE_SIZE * 4, PLATE_WHITE);
  // The fill above also set alpha to 244; this makes every pixel opaque.
  for (size_t i = 3; i < static_cast<size_t>(PLATE_SIZE * PLATE_SIZE * 4); i += 4) plate->pixels[i] = 255;
  const DigitsFont& font = digits_font();
  if (!font.ok) return false;
  std::string digits;
  for (const char* c = number; c && *c; ++c)
    if (font.layout.glyphs[static_cast<uint8_t>(*c)].present) digits += *c;
  if (!digits.empty()) {
    // The figures as large as the plate holds, centred.
    int total = 0, band = 1;
    for (char c : digits) {
      const GlyphBox& g = font.layout.glyphs[static_cast<uint8_t>(c)];
      total += g.right - g.left;
      band = std::max(band, g.bottom - g.top);
    }
    const double room = PLATE_SIZE - 2 * PLATE_MARGIN;
    // One scale serves both directions, taken from the tighter fit. With room 108, total 150 and
    // band 60, the scale is min(0.72, 1.8) = 0.72. The pen then starts at 10 and the top at (128 -
    // 43.2) / 2 = 42.4.
    const double scale = std::min(room / total, room / band);
    double pen = (PLATE_SIZE - total * scale) / 2;
    const double top = (PLATE_SIZE - band * scale) / 2;
    for (char c : digits) {
      const GlyphBox& g = font.layout.glyphs[static_cast<uint8_t>(c)];
      // x0 truncates and x1 rounds up, so partly covered pixels are painted; the loops clamp the
      // span to the plate.
      const int x0 = static_cast<int>(pen), x1 = static_cast<int>(std::ceil(pen + (g.right - g.left) * scale));
      const int y0 = static_cast<int>(top), y1 = static_cast<int>(std::ceil(top + (g.bottom - g.top) * scale));
      for (int y = std::max(0, y0); y < std::min(PLATE_SIZE, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(PLATE_SIZE, x1); ++x) {
          // Maps the plate pixel's centre back into the glyph's box.
          const float a = coverage(font, g, g.left + (x + 0.5 - pen) / scale, g.top + (y + 0.5 - top) / scale);
          uint8_t* p = &plate->pixels[(static_cast<size_t>(y) * PLATE_SIZE + x) * 4];
          // Blends towards the figure colour by coverage: a = 1 gives 16, and a = 0 keeps 244.
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(std::lround(p[k] * (1 - a) + FIGURE_BLACK * a));
        }
      // The figures sit edge to edge, with no added spacing.
      pen += (g.right - g.left) * scale;
    }
  }
  add_mip_chain(plate);
  return true;
}

int number_plate_texture(const char* number) {
  static std::map<std::string, int> plates;
  // A null number is cached under the empty string.
  const std::string key = number ? number : "";
  auto found = plates.find(key);
  if (found != plates.end()) return found->second;
  Image plate;
  // A failed paint is cached as 0, so it is not retried.
  const int id = paint_number_plate(key.c_str(), &plate) ? CreateTexture(plate, false, false, 0) : 0;
  plates[key] = id;
  return id;
}
