/*
 * Holds three fonts in a file-scope table. Each starts glyphless, so every character advances
 * MISSING_GLYPH_ADVANCE, and load_fonts replaces a font once its picture reads and lays out.
 * Measuring (text_width, fitting_length, cut_to_width) and drawing (draw_run) advance the pen
 * through the same advance_pen, so measured widths match what is drawn. The overlay's extents come
 * from the viewport given to set_overlay_viewport and the field of view. Text is drawn between
 * begin_overlay, which sets an orthographic projection and blending, and end_overlay.
 * draw_text_line combines cutting, alignment, pixel snapping, shadow and dots.
 */
#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/settings.h"
#include "data/texture_cache.h"
#include "render/font_layout.h"
#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/scene_camera.h"
#include "render/shader_programs.h"

namespace {

// A font without glyphs: every character measures as missing.
Font empty_font() {
  // A default Font has zero advances, so each is set here.
  Font f;
  for (float& a : f.advance) a = MISSING_GLYPH_ADVANCE;
  return f;
}

// Indexed by FontId; font() clamps out-of-range ids into it.
Font fonts[FONT_COUNT] = {empty_font(), empty_font(), empty_font()};
Overlay current;
// Used until set_overlay_viewport gives the window size.
int viewport_width = 640, viewport_height = 480;

constexpr float SHADOW_OFFSET = 0.0625f;
const char* const ELLIPSIS = "...";

double tab_stop(double pen, const Font& f) {
  const double stop = TAB_SPACES * static_cast<double>(f.advance[static_cast<uint8_t>(' ')]);
  if (!(stop > 0)) return pen;
  return (std::floor(pen / stop) + 1) * stop;
}

// The pen after one character (lines are not followed here).
double advance_pen(double pen, uint8_t c, const Font& f) {
  if (c == '\t') return tab_stop(pen, f);
  return pen + f.advance[c];
}

// Bytes up to the first NUL, newline or carriage return.
int line_length(const char* text) {
  int n = 0;
  while (text[n] && text[n] != '\n' && text[n] != '\r') ++n;
  return n;
}

// Adds the mip chain and uploads it; 0 when creation fails.
int font_texture(Image* picture) {
  add_mip_chain(picture);
  const int id = CreateTexture(*picture, false, false, 0);
  if (!id) return 0;
  // Text is mostly drawn smaller than its picture: blend between levels.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  forget_bound_textures();
  return id;
}

// A failed read, layout or upload leaves texture 0, so the font still measures text but draws
// nothing.
void load_one(FontId id, const char* path, const std::string& characters) {
  Image picture;
  Font f = empty_font();
  if (read_rgba_image(path, &picture) && font_from_picture(&picture, characters, &f)) f.texture = font_texture(&picture);
  fonts[id] = f;
}

// The glyph quads of a run of text, at the current origin.
void draw_run(const Font& f, const char* text, int length, float r, float g, float b, float a) {
  if (!f.texture || !text) return;
  bind_texture(f.texture);
  glColor4f(r, g, b, a);
  glBegin(GL_QUADS);
  double x = 0, y = 0;
  // A negative length runs to the NUL. A newline moves one unit down, and each glyph spans y - 1
  // to y below the origin, with t1 on the bottom row.
  for (int k = 0; (length < 0 || k < length) && text[k]; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[k]);
    if (c == '\n') {
      x = 0;
      y -= 1;
      continue;
    }
    if (c == '\r') {
      x = 0;
      continue;
    }
    const double next = advance_pen(x, c, f);
    // A missing glyph still advances the pen but draws no quad.
    if (f.present[c]) {
      glTexCoord2f(f.s0[c], f.t1[c]);
      glVertex2d(x, y - 1);
      glTexCoord2f(f.s1[c], f.t1[c]);
      glVertex2d(next, y - 1);
      glTexCoord2f(f.s1[c], f.t0[c]);
      glVertex2d(next, y);
      glTexCoord2f(f.s0[c], f.t0[c]);
      glVertex2d(x, y);
    }
    x = next;
  }
  glEnd();
}

void draw_run_shadowed(const Font& f, const char* text, int length, const float colour[4]) {
  // The shadow goes first so the coloured pass covers it: black at half alpha, 1/16 of a line
  // right and down.
  glPushMatrix();
  glTranslatef(SHADOW_OFFSET, -SHADOW_OFFSET, 0);
  draw_run(f, text, length, 0, 0, 0, colour[3] * 0.5f);
  glPopMatrix();
  draw_run(f, text, length, colour[0], colour[1], colour[2], colour[3]);
}

}  // namespace

bool font_from_picture(Image* picture, const std::string& characters, Font* font) {
  *font = empty_font();
  FontLayout layout;
  if (!lay_out_font(picture, characters, &layout)) return false;
  const float w = static_cast<float>(layout.width), h = static_cast<float>(layout.height);
  for (int c = 0; c < 256; ++c) {
    const GlyphBox& g = layout.glyphs[c];
    if (!g.present) continue;
    font->present[c] = true;
    // Texel edges become 0..1 coordinates: left 32 in a 256-wide layout gives s0 = 0.125.
    font->s0[c] = static_cast<float>(g.left) / w;
    font->s1[c] = static_cast<float>(g.right) / w;
    font->t0[c] = static_cast<float>(g.top) / h;
    font->t1[c] = static_cast<float>(g.bottom) / h;
    font->advance[c] = g.advance;
  }
  return true;
}

void load_fonts() {
  load_one(FONT_TEXT, "@font.png", printable_characters());
  load_one(FONT_NUMBERS, "@numbers.png", DIGIT_CHARACTERS);
  load_one(FONT_NUMBERS_CONDENSED, "@numbers-condensed.png", DIGIT_CHARACTERS);
}

const Font& font(FontId id) { return fonts[std::clamp(static_cast<int>(id), 0, FONT_COUNT - 1)]; }

double text_width(const char* text, const Font& f, int length) {
  double pen = 0;
  if (!text) return 0;
  // A newline or carriage return resets the pen, so the result is the width of the last line.
  for (int k = 0; (length < 0 || k < length) && text[k]; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[k]);
    pen = c == '\n' || c == '\r' ? 0 : advance_pen(pen, c, f);
  }
  return pen;
}

int fitting_length(const char* text, double max_width, const Font& f) {
  if (!text) return 0;
  double pen = 0;
  int k = 0;
  for (; text[k] && text[k] != '\n' && text[k] != '\r'; ++k) {
    const double next = advance_pen(pen, static_cast<uint8_t>(text[k]), f);
    // The 1e-9 tolerance keeps a text that exactly fills the room from being cut by rounding.
    if (next > max_width + 1e-9) break;
    pen = next;
  }
  return k;
}

int cut_to_width(const char* text, double max_width, bool* ellipsis, const Font& f) {
  *ellipsis = false;
  if (!text) return 0;
  // If the whole line fits, it is kept. If the dots alone are wider than the room, it is cut
  // without them. Otherwise it is cut to the room left after the dots, and trailing spaces are
  // dropped. With advances of 0.5, dots of 1.5 and room 4, ten characters (width 5) are cut to 5
  // characters plus dots.
  const int whole = line_length(text);
  if (text_width(text, f, whole) <= max_width + 1e-9) return whole;
  const double dots = text_width(ELLIPSIS, f);
  if (dots > max_width) return fitting_length(text, max_width, f);
  int n = fitting_length(text, max_width - dots, f);
  while (n > 0 && text[n - 1] == ' ') --n;
  *ellipsis = true;
  return n;
}

void set_overlay_viewport(int width, int height) {
  // A floor of 1 keeps the pixel size division from dividing by zero.
  viewport_width = std::max(width, 1);
  viewport_height = std::max(height, 1);
}

const Overlay& overlay() {
  current.width = viewport_width;
  current.height = viewport_height;
  projection_extents(settings.fov.value, viewport_width, viewport_height, &current.half_width, &current.half_height);
  // The overlay units per pixel: with H = 1 and 480 pixels, that is 1/240.
  current.pixel = 2 * current.half_height / viewport_height;
  return current;
}

const Overlay& begin_overlay() {
  const Overlay& o = overlay();
  glViewport(0, 0, o.width, o.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-o.half_width, o.half_width, -o.half_height, o.half_height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  UseProgram(PROGRAM_FIXED);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  bind_texture(0, 1);
  bind_texture(0, 2);
  return o;
}

void end_overlay() {
  bind_texture(0);
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
}

void draw_text(float r, float g, float b, float a, const char* text, const Font& f, int length) {
  draw_run(f, text, length, r, g, b, a);
}

void draw_text_shadowed(float r, float g, float b, float a, const char* text, const Font& f) {
  const float colour[4] = {r, g, b, a};
  draw_run_shadowed(f, text, -1, colour);
}

void draw_band(const float colour[4], double x0, double y0, double x1, double y1) {
  bind_texture(0);
  glColor4fv(colour);
  glBegin(GL_QUADS);
  glVertex2d(x0, y0);
  glVertex2d(x1, y0);
  glVertex2d(x1, y1);
  glVertex2d(x0, y1);
  glEnd();
}

double draw_text_line(const TextPlace& place, const float colour[4], const char* text) {
  if (!text || !(place.height > 0)) return 0;
  const Font& f = place.font ? *place.font : font(FONT_TEXT);
  bool ellipsis = false;
  // Widths are measured in line heights, so the room is divided by the height: 0.5 at height 0.05
  // allows 10.
  const int n = place.max_width > 0 ? cut_to_width(text, place.max_width / place.height, &ellipsis, f) : line_length(text);
  const double drawn = text_width(text, f, n);
  const double width = (drawn + (ellipsis ? text_width(ELLIPSIS, f) : 0)) * place.height;
  double x = place.x - (place.align == ALIGN_CENTRE ? width / 2 : place.align == ALIGN_RIGHT ? width : 0);
  double y = place.y;
  // On whole pixels, so the glyphs keep their edges.
  const Overlay& o = overlay();
  // x is snapped as a whole number of pixels from the left edge and y from the top edge, matching
  // how pixels lie in the overlay.
  x = -o.half_width + std::round((x + o.half_width) / o.pixel) * o.pixel;
  y = o.half_height - std::round((o.half_height - y) / o.pixel) * o.pixel;
  glPushMatrix();
  glTranslated(x, y, 0);
  glScaled(place.height, place.height, 1);
  if (place.shadow) {
    draw_run_shadowed(f, text, n, colour);
  } else {
    draw_run(f, text, n, colour[0], colour[1], colour[2], colour[3]);
  }
  if (ellipsis) {
    // Under the scale, drawn is in line units, so the dots start right after the drawn part.
    glTranslated(drawn, 0, 0);
    if (place.shadow)
      draw_run_shadowed(f, ELLIPSIS, -1, colour);
    else
      draw_run(f, ELLIPSIS, -1, colour[0], colour[1], colour[2], colour[3]);
  }
  glPopMatrix();
  return width;
}

int visible_text_line(int line, double height) {
  if (!(height > 0) || height >= 1) return 0;
  const int last = static_cast<int>(std::floor((1 - height) / height + 1e-9));
  return std::clamp(line, 0, last);
}

void draw_centred_text(const char* text, int line, double height) {
  const Overlay& o = begin_overlay();
  // The height as a share of the screen becomes overlay units: share times 2H.
  const double line_height = height * 2 * o.half_height;
  TextPlace place;
  place.x = 0;
  place.y = o.half_height - visible_text_line(line, height) * line_height;
  place.height = line_height;
  // Text may span 96% of the screen width before it is cut with dots.
  place.max_width = 2 * o.half_width * 0.96;
  place.align = ALIGN_CENTRE;
  const float white[4] = {1, 1, 1, 1};
  draw_text_line(place, white, text);
  end_overlay();
}
