// The bitmap fonts' layout: glyphs in bands of a picture, parted by lines
// of a separator colour (the colour of the top-left pixel). Rows whose left
// pixel has that colour part the bands; within a band, columns whose pixel
// in the band's top row has it part the glyphs. Glyphs are taken left to
// right, band by band, in the order of the font's character list.
#pragma once

#include <string>

#include "data/image_read.h"

struct GlyphBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // pixels; right and bottom exclusive
  float advance = 0;                              // width in line heights
  bool present = false;
};

struct FontLayout {
  GlyphBox glyphs[256];
  int width = 0, height = 0;  // of the picture
};

// Reads the glyph boxes of `characters` from an RGBA picture and makes
// every separator-coloured pixel fully transparent. False when the picture
// has no glyph for the first character (too small, or no separators).
bool lay_out_font(Image* picture, const std::string& characters, FontLayout* layout);

// The 94 printable characters from "!" to "~", and the digits.
std::string printable_characters();
inline const char* const DIGIT_CHARACTERS = "0123456789";
