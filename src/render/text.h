// Text on screen: the three bitmap fonts, text measuring and fitting, and
// the primitives that draw text and shaded bands in the overlay in front of
// the scene. The overlay spans x from -W to W and y from -H to H (the view's
// half extents at depth -1); one text line is 1 unit high before scaling,
// its origin at the top-left of the first line, later lines below.
#pragma once

#include <cstddef>
#include <string>

#include "data/image_read.h"

struct Font {
  int texture = 0;
  // Per byte value: the glyph's texture rectangle (s and t, t = 0 at the
  // picture's top row) and its advance in line heights.
  float s0[256] = {}, t0[256] = {}, s1[256] = {}, t1[256] = {};
  float advance[256] = {};
  bool present[256] = {};
};

// A character the font lacks (the space among them) advances this far.
constexpr float MISSING_GLYPH_ADVANCE = 2.0f / 3;
constexpr int TAB_SPACES = 8;

// Builds a font from its picture (RGBA, separator layout; see
// font_layout.h) without uploading it. False when the picture holds no
// glyphs; the font then measures every character as missing.
bool font_from_picture(Image* picture, const std::string& characters, Font* font);

// Start-up: "@font.png", "@numbers.png" and "@numbers-condensed.png" onto
// the card. A font that fails leaves its texture 0: its text is measured
// as missing characters and not drawn.
void load_fonts();

enum FontId { FONT_TEXT, FONT_NUMBERS, FONT_NUMBERS_CONDENSED, FONT_COUNT };
const Font& font(FontId id);

// Width in lines of `text` (its first `length` bytes; -1 = all): the sum
// of advances; a carriage return or newline starts the count again at 0; a
// tab moves on to the next multiple of 8 space widths. The widest line is
// not kept: this is where the pen stands after the text.
double text_width(const char* text, const Font& f = font(FONT_TEXT), int length = -1);

// How many bytes of `text` fit in `max_width` lines (the whole text when
// it fits). Stops at the first newline.
int fitting_length(const char* text, double max_width, const Font& f = font(FONT_TEXT));

// A text cut to `max_width` lines: the part that fits, ending in "..."
// when something had to go. Returns the bytes of `text` to draw and sets
// `ellipsis` when the dots are to follow.
int cut_to_width(const char* text, double max_width, bool* ellipsis, const Font& f = font(FONT_TEXT));

// The overlay of the current frame.
struct Overlay {
  int width = 640, height = 480;         // pixels
  double half_width = 4.0 / 3, half_height = 1;  // W and H
  double pixel = 2.0 / 480;              // overlay units per pixel
};

// The window size (the main loop's projection call).
void set_overlay_viewport(int width, int height);
const Overlay& overlay();

// Switches to the orthographic overlay: no depth test, lighting, fog or
// culling; blending on. end_overlay puts back what the scene expects.
const Overlay& begin_overlay();
void end_overlay();

// Text at the current origin (modelview), line height 1, drawn with the
// font texture and blending. Newline, carriage return and tab as text_width
// measures them. Nothing is drawn while the font has no texture.
void draw_text(float r, float g, float b, float a, const char* text, const Font& f = font(FONT_TEXT), int length = -1);
// The text in black at half the alpha offset by (+1/16, -1/16), then in colour.
void draw_text_shadowed(float r, float g, float b, float a, const char* text, const Font& f = font(FONT_TEXT));
// An untextured blended rectangle.
void draw_band(const float colour[4], double x0, double y0, double x1, double y1);

// Where a text goes: its top-left corner, line height, and the widest it
// may be (0: no limit). Alignment moves the corner left by the whole
// (right) or half (centre) of the drawn width.
enum TextAlign { ALIGN_LEFT, ALIGN_CENTRE, ALIGN_RIGHT };
struct TextPlace {
  double x = 0, y = 0, height = 1;
  double max_width = 0;
  TextAlign align = ALIGN_LEFT;
  bool shadow = true;
  const Font* font = nullptr;  // null: the text font
};
// One line of text, cut with "..." to its room and placed on whole pixels
// so it stays sharp. Returns the width drawn (overlay units).
double draw_text_line(const TextPlace& place, const float colour[4], const char* text);

// White text centred across the screen on text line `line` (0 = top),
// `height` the text height as a share of the screen height. A line below
// the screen is drawn on the lowest line that fits.
void draw_centred_text(const char* text, int line, double height);

// The largest line index on which a text of `height` (share of the screen
// height) still fits; where draw_centred_text puts `line`.
int visible_text_line(int line, double height);
