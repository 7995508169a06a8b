// Text measuring and fitting without a window: advances from a font
// picture, tab stops, characters the font lacks, line starts, cutting a
// text to its room, and which text line a centred text lands on.
#include "render/text.h"

#include <gtest/gtest.h>

#include "font_picture.h"

#include <string>
#include <vector>

namespace {

// One band four pixels high: "a" and "b" two pixels wide (advance 0.5),
// "W" four (advance 1), "." one (advance 0.25).
Font small_font() {
  Image image = font_picture({
      "###############",
      "..#..#....#.###",
      "..#..#....#.###",
      "..#..#....#.###",
      "..#..#....#.###",
  });
  Font f;
  EXPECT_TRUE(font_from_picture(&image, "abW.", &f));
  return f;
}

TEST(FontFromPicture, GlyphRectanglesInTextureUnitsAndMissingCharacters) {
  const Font f = small_font();
  EXPECT_TRUE(f.present['b']);
  EXPECT_FLOAT_EQ(f.s0['b'], 3.0f / 15);
  EXPECT_FLOAT_EQ(f.s1['b'], 5.0f / 15);
  EXPECT_FLOAT_EQ(f.t0['b'], 1.0f / 5);
  EXPECT_FLOAT_EQ(f.t1['b'], 1.0f);
  EXPECT_FLOAT_EQ(f.advance['W'], 1.0f);
  // The space and anything else outside the set.
  for (uint8_t c : {uint8_t(' '), uint8_t('z'), uint8_t(0xE9)}) {
    EXPECT_FALSE(f.present[c]) << int(c);
    EXPECT_FLOAT_EQ(f.advance[c], MISSING_GLYPH_ADVANCE) << int(c);
  }
}

TEST(FontFromPicture, DamagedPicturesGiveAFontOfMissingCharacters) {
  Image one_pixel = font_picture({"."});
  // The top-left pixel names the separator: here every pixel is one.
  Image all_separator = font_picture({"....", "....", "...."});
  for (Image* image : {&one_pixel, &all_separator}) {
    Font f;
    f.advance['a'] = 5;
    f.present['a'] = true;
    EXPECT_FALSE(font_from_picture(image, "abW.", &f));
    EXPECT_FALSE(f.present['a']);
    EXPECT_FLOAT_EQ(f.advance['a'], MISSING_GLYPH_ADVANCE);
  }
}

TEST(TextWidth, AdvancesTabStopsAndLineStarts) {
  const Font f = small_font();
  const double space = MISSING_GLYPH_ADVANCE, stop = TAB_SPACES * space;
  struct Case {
    const char* text;
    double width;
  };
  const Case cases[] = {
      {"", 0},
      {"ab", 1.0},
      {"aW.", 1.75},
      {"a b", 1.0 + space},
      {"z", MISSING_GLYPH_ADVANCE},  // outside the set
      {"aba\t", stop},               // three characters of 0.5, then the tab stop
      {"aba\tb", stop + 0.5},
      {"\t\t", 2 * stop},            // a pen on a stop moves to the next one
      {"WWWWWW\t", 2 * stop},     // past the first stop: the second
      {"WW\nab", 1.0},  // a newline starts the count again
      {"WW\ra", 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(text_width(c.text, f), c.width, 1e-6) << '"' << c.text << '"';
  EXPECT_NEAR(text_width("abWW", f, 3), 2.0, 1e-6) << "only the first bytes";
}

TEST(CutToWidth, TheCutTextAndItsDotsFitTheRoom) {
  const Font f = small_font();
  // A message at its length limit: 127 bytes.
  const std::string message(127, 'W');
  for (double room : {0.8, 3.0, 10.0, 40.0, 126.9}) {
    bool dots = false;
    const int n = cut_to_width(message.c_str(), room, &dots, f);
    const double drawn = text_width(message.c_str(), f, n) + (dots ? text_width("...", f) : 0);
    EXPECT_LE(drawn, room + 1e-9) << room;
    EXPECT_LT(n, 127) << room;
    // One character more would not have fitted.
    EXPECT_GT(text_width(message.c_str(), f, n + 1) + (dots ? text_width("...", f) : 0), room) << room;
    EXPECT_EQ(dots, room >= text_width("...", f)) << room;
  }
  bool dots = true;
  EXPECT_EQ(cut_to_width(message.c_str(), 127, &dots, f), 127);
  EXPECT_FALSE(dots) << "a text that fits is left whole";
  EXPECT_EQ(cut_to_width("ab\nWWWW", 1.0, &dots, f), 2) << "one line only";
  EXPECT_FALSE(dots);
  EXPECT_EQ(fitting_length("abab", 1.2, f), 2);
}

TEST(VisibleTextLine, LinesBelowTheScreenComeUpToTheLastThatFits) {
  EXPECT_EQ(visible_text_line(0, 1.0 / 15), 0);
  EXPECT_EQ(visible_text_line(9, 1.0 / 15), 9);
  EXPECT_EQ(visible_text_line(14, 1.0 / 15), 14);
  EXPECT_EQ(visible_text_line(27, 1.0 / 15), 14);
  EXPECT_EQ(visible_text_line(-3, 1.0 / 15), 0);
  EXPECT_EQ(visible_text_line(5, 1.0), 0);
}

}  // namespace
