/*
 * Tests for lay_out_font, which splits a font picture into glyph boxes. Each test builds a fresh
 * RGBA image with font_picture, lays it out against a character string, and checks the glyph boxes
 * and advances, the alpha rewritten in place, failures on damaged input, and the printable
 * character set. A new image is drawn for every call because the layout changes that image's
 * pixels.
 */
#include "render/font_layout.h"

#include <gtest/gtest.h>

#include "font_picture.h"

#include <string>
#include <vector>

namespace {

// Reads the fourth byte of a row-major RGBA pixel; pixel (2, 1) of an 8-wide image is byte (1 * 8
// + 2) * 4 + 3 = 43.
uint8_t alpha(const Image& image, int x, int y) { return image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3]; }

// Two bands: the first parted at columns 2 and 6, the second at column 4
// only, so each band's own top row must be read for its glyph edges.
const std::vector<std::string> TWO_BANDS = {
    "########",
    "..#...#.",
    "..o.%.o.",
    "o.....o.",
    "########",
    "....#...",
    ".....%..",
};

TEST(LayOutFont, GlyphBoxesAndAdvancesBandByBand) {
  Image image = font_picture(TWO_BANDS);
  FontLayout layout;
  ASSERT_TRUE(lay_out_font(&image, "ABCDE", &layout));
  EXPECT_EQ(layout.width, 8);
  EXPECT_EQ(layout.height, 7);
  struct Expected {
    char c;
    int left, top, right, bottom;
    float advance;
  };
  // Boxes lie between separator columns with an exclusive right edge and a top just below the
  // band's separator row, and the advance is width over height: A is 2 by 3, giving 2/3, and E is
  // 3 by 2, giving 1.5.
  const Expected expected[] = {
      {'A', 0, 1, 2, 4, 2.0f / 3}, {'B', 3, 1, 6, 4, 1.0f},   {'C', 7, 1, 8, 4, 1.0f / 3},
      {'D', 0, 5, 4, 7, 2.0f},     {'E', 5, 5, 8, 7, 1.5f},
  };
  for (const Expected& e : expected) {
    const GlyphBox& g = layout.glyphs[static_cast<uint8_t>(e.c)];
    EXPECT_TRUE(g.present) << e.c;
    EXPECT_EQ(g.left, e.left) << e.c;
    EXPECT_EQ(g.top, e.top) << e.c;
    EXPECT_EQ(g.right, e.right) << e.c;
    EXPECT_EQ(g.bottom, e.bottom) << e.c;
    EXPECT_FLOAT_EQ(g.advance, e.advance) << e.c;
  }
  int present = 0;
  for (const GlyphBox& g : layout.glyphs) present += g.present;
  EXPECT_EQ(present, 5) << "no character but the five has a glyph";
}

TEST(LayOutFont, CharactersBeyondTheGlyphsAndGlyphsBeyondTheCharacters) {
  Image more = font_picture(TWO_BANDS);
  FontLayout layout;
  // Characters are paired with glyphs in reading order, so any character past the fifth glyph gets
  // no box.
  ASSERT_TRUE(lay_out_font(&more, "ABCDEFG", &layout));
  EXPECT_TRUE(layout.glyphs['E'].present);
  EXPECT_FALSE(layout.glyphs['F'].present);
  EXPECT_FALSE(layout.glyphs['G'].present);

  Image fewer = font_picture(TWO_BANDS);
  // With only two characters, 'y' takes glyph B's box, and a layout left by an earlier call keeps
  // nothing for characters missing from this string.
  ASSERT_TRUE(lay_out_font(&fewer, "xy", &layout));
  EXPECT_EQ(layout.glyphs['y'].left, 3);
  EXPECT_FALSE(layout.glyphs['A'].present);
  EXPECT_FALSE(layout.glyphs['C'].present);
}

TEST(LayOutFont, SeparatorColouredPixelsBecomeTransparentEverywhere) {
  Image image = font_picture(TWO_BANDS);
  FontLayout layout;
  ASSERT_TRUE(lay_out_font(&image, "ABCDE", &layout));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const char c = TWO_BANDS[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // Only '.' pixels stay opaque: separators, 'o' pixels and glyph pixels that share the
      // separator colour all end with alpha 0.
      const uint8_t expected = c == '.' ? 255 : 0;
      EXPECT_EQ(alpha(image, x, y), expected) << "pixel " << x << "," << y << " '" << c << "'";
    }
  // Inside glyph B and glyph E: the separator colour does not split them.
  EXPECT_EQ(layout.glyphs['B'].right, 6);
  EXPECT_EQ(layout.glyphs['E'].right, 8);
}

TEST(LayOutFont, DamagedPicturesFailCleanly) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"one colour: no band, no glyph", {"####", "####", "####"}},
      {"one pixel", {"#"}},
      {"one row", {"#..#..."}},
  };
  for (const Case& c : cases) {
    Image image = font_picture(c.rows);
    FontLayout layout;
    layout.glyphs['A'].present = true;  // whatever was there before goes
    EXPECT_FALSE(lay_out_font(&image, "AB", &layout)) << c.what;
    EXPECT_FALSE(layout.glyphs['A'].present) << c.what;
  }
  Image rgb = font_picture(TWO_BANDS);
  rgb.channels = 3;
  // The pixel buffer is cut to three bytes a pixel, so the only fault is the channel count.
  rgb.pixels.resize(static_cast<size_t>(rgb.width) * rgb.height * 3);
  FontLayout layout;
  EXPECT_FALSE(lay_out_font(&rgb, "AB", &layout)) << "not RGBA";
  EXPECT_FALSE(lay_out_font(nullptr, "AB", &layout));
  Image image = font_picture(TWO_BANDS);
  EXPECT_FALSE(lay_out_font(&image, "", &layout)) << "no characters";

  // Only the corner has the separator colour: one band, one glyph as wide
  // as the picture, and nothing for the other characters.
  Image corner = font_picture({"#....", ".....", "....."});
  ASSERT_TRUE(lay_out_font(&corner, "AB", &layout));
  EXPECT_EQ(layout.glyphs['A'].left, 0);
  EXPECT_EQ(layout.glyphs['A'].right, 5);
  EXPECT_EQ(layout.glyphs['A'].top, 1);
  EXPECT_EQ(layout.glyphs['A'].bottom, 3);
  EXPECT_FALSE(layout.glyphs['B'].present);
}

TEST(LayOutFont, PrintableCharactersRunFromBangToTilde) {
  const std::string all = printable_characters();
  // 94 is '~' (126) minus '!' (33) plus one, which leaves out the space.
  ASSERT_EQ(all.size(), 94u);
  EXPECT_EQ(all.front(), '!');
  EXPECT_EQ(all.back(), '~');
  EXPECT_EQ(all.find(' '), std::string::npos);
}

}  // namespace
