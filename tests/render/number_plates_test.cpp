/*
 * Tests paint_number_plate, which draws a number onto a 128 x 128 RGBA plate stored with its mip
 * chain, using glyphs from the digits font in the data folder. The fixture writes a tiny font in
 * which the digits 1 and 2 are inked in opposite halves. The vertical placement of each figure
 * therefore shows which glyph was drawn and in what order. Figures are measured by the box and
 * centroid of the dark pixels in the plate's top 128 x 128 block.
 */
#include "render/number_plates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/data_dirs.h"
#include "data/image_read.h"
#include "data/image_write.h"
#include "testkit.h"

namespace {

constexpr int PLATE = 128;
// Glyph cell size in the font built below.
constexpr int GLYPH_W = 4, GLYPH_H = 6;

// Ink of a digit's glyph: "1" only in its top half, "2" only in its bottom
// half, every other digit solid.
bool ink(int digit, int row) {
  // GLYPH_H / 2 is 3, so 1 inks rows 0..2 and 2 inks rows 3..5.
  if (digit == 1) return row < GLYPH_H / 2;
  if (digit == 2) return row >= GLYPH_H / 2;
  return true;
}

// The digits font: one band of ten 4 x 6 glyphs below a separator row,
// parted by separator columns; ink is opaque black, the rest transparent.
std::string digits_picture() {
  // 49 x 7: ten 4-wide glyphs with nine separator columns between them, under one separator row.
  const int width = 10 * GLYPH_W + 9, height = GLYPH_H + 1;
  std::vector<uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Each glyph and its following separator take 5 columns. For example, x = 12 is digit 2,
      // column 2, and column 4 is always a separator.
      const int digit = x / (GLYPH_W + 1), column = x % (GLYPH_W + 1);
      // Separator pixels are opaque magenta, unlike any glyph pixel.
      uint8_t p[4] = {255, 0, 255, 255};  // separator
      if (y > 0 && column < GLYPH_W) {
        // y - 1 because row 0 is the separator row.
        const bool inked = ink(digit, y - 1);
        p[0] = p[1] = p[2] = inked ? 0 : 255;
        p[3] = inked ? 255 : 0;
      }
      rgba.insert(rgba.end(), p, p + 4);
    }
  std::string png;
  EXPECT_TRUE(encode_png(rgba.data(), width, height, 4, &png));
  return png;
}

struct Pixels {
  const Image& plate;
  // Indexes the plate as 128 rows of 128 RGBA pixels from the start of pixels.
  const uint8_t* at(int x, int y) const { return &plate.pixels[(static_cast<size_t>(y) * PLATE + x) * 4]; }
  // Red alone decides darkness.
  bool dark(int x, int y) const { return at(x, y)[0] < 128; }
};

// Where the dark pixels of a part of the plate lie: their box and centre.
struct Figure {
  // The box starts inverted, so the first dark pixel sets all four edges. An empty part keeps
  // count 0.
  int count = 0, left = PLATE, top = PLATE, right = -1, bottom = -1;
  double cx = 0, cy = 0;
};

Figure figure(const Image& plate, int x0 = 0, int x1 = PLATE) {
  Pixels p{plate};
  Figure f;
  for (int y = 0; y < PLATE; ++y)
    for (int x = x0; x < x1; ++x)
      if (p.dark(x, y)) {
        ++f.count;
        f.left = std::min(f.left, x), f.right = std::max(f.right, x);
        f.top = std::min(f.top, y), f.bottom = std::max(f.bottom, y);
        // Pixel centres are used, so a figure filling columns 0..3 has cx 2.
        f.cx += x + 0.5, f.cy += y + 0.5;
      }
  if (f.count) f.cx /= f.count, f.cy /= f.count;
  return f;
}

struct NumberPlate : ::testing::Test {
  testkit::DataFolders folders;
  void SetUp() override {
    // The font is written before reset_data_layer so the data layer finds it.
    testkit::write_file(folders.data + "numbers-condensed.png", digits_picture());
    reset_data_layer();
  }
  static Image paint(const char* number) {
    Image plate;
    EXPECT_TRUE(paint_number_plate(number, &plate)) << number;
    EXPECT_EQ(plate.width, PLATE);
    EXPECT_EQ(plate.height, PLATE);
    EXPECT_EQ(plate.channels, 4);
    // The pixel buffer holds the whole mip chain, not only the top level.
    EXPECT_EQ(plate.pixels.size(), mip_chain_bytes(PLATE, PLATE, 4)) << "with its mip chain";
    return plate;
  }
};

TEST_F(NumberPlate, OneFigureIsDarkLargeAndCentred) {
  const Image plate = paint("7");
  const Figure f = figure(plate);
  ASSERT_GT(f.count, 0);
  EXPECT_NEAR(f.cx, PLATE / 2.0, 1.0);
  EXPECT_NEAR(f.cy, PLATE / 2.0, 1.0);
  EXPECT_GT(f.bottom - f.top, PLATE * 3 / 4) << "as tall as the plate allows";
  EXPECT_GT(f.top, 0) << "a margin above";
  EXPECT_LT(f.bottom, PLATE - 1) << "a margin below";
  // A solid glyph gives a solid figure, the same 2:3 shape, on a white plate.
  EXPECT_NEAR(double(f.right - f.left + 1) / (f.bottom - f.top + 1), double(GLYPH_W) / GLYPH_H, 0.03);
  Pixels p{plate};
  for (int y = 0; y < PLATE; ++y)
    for (int x = 0; x < PLATE; ++x) {
      const bool inside = x >= f.left && x <= f.right && y >= f.top && y <= f.bottom;
      const uint8_t* px = p.at(x, y);
      if (inside) {
        // Inside the box every pixel is near black and outside near white, so the figure is solid
        // and nothing is drawn elsewhere.
        ASSERT_LE(px[0], 40) << x << "," << y;
      } else {
        ASSERT_GE(px[0], 230) << x << "," << y;
      }
      ASSERT_EQ(px[0], px[1]);
      ASSERT_EQ(px[1], px[2]);
      ASSERT_EQ(px[3], 255) << "the plate is opaque";
    }
}

TEST_F(NumberPlate, FiguresStandInOrderLeftToRight) {
  // With 1 inked at the top and 2 at the bottom, the centroid of each half shows which glyph
  // stands there.
  const Image plate = paint("12");
  const Figure all = figure(plate), one = figure(plate, 0, PLATE / 2), two = figure(plate, PLATE / 2, PLATE);
  ASSERT_GT(one.count, 0);
  ASSERT_GT(two.count, 0);
  EXPECT_NEAR((all.left + all.right + 1) / 2.0, PLATE / 2.0, 1.0) << "the pair is centred";
  EXPECT_LT(one.cy, PLATE / 2.0 - 10) << "the 1 (inked at the top) is on the left";
  EXPECT_GT(two.cy, PLATE / 2.0 + 10) << "the 2 (inked at the bottom) is on the right";
  EXPECT_LT(all.right - all.left, PLATE) << "both fit on the plate";
}

TEST_F(NumberPlate, ABlankNumberGivesAPlainPlate) {
  // An empty string, characters the font lacks, and a space all give a plate of one colour.
  for (const char* number : {"", "ab", " "}) {
    const Image plate = paint(number);
    Pixels p{plate};
    int off = 0;
    for (int y = 0; y < PLATE; ++y)
      for (int x = 0; x < PLATE; ++x) off += p.at(x, y)[0] != p.at(0, 0)[0] || p.at(x, y)[3] != 255;
    EXPECT_EQ(off, 0) << "\"" << number << "\"";
    EXPECT_GE(p.at(0, 0)[0], 230) << "white";
  }
  // Characters the font lacks are left out of a number.
  const Image mixed = paint("7b"), seven = paint("7");
  EXPECT_EQ(mixed.pixels, seven.pixels);
  Image null_plate;
  // A null number still paints a blank plate and returns true.
  EXPECT_TRUE(paint_number_plate(nullptr, &null_plate));
  EXPECT_EQ(figure(null_plate).count, 0);
}

}  // namespace
