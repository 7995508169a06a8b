#include "render/hud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/settings.h"
#include "data/texture_cache.h"
#include "race/rider_snapshot.h"
#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/hud_figures.h"
#include "render/text.h"
#include "track/terrain.h"
#include "track/track.h"

namespace {

HudPictures pictures;
RaceTiming timing;

constexpr double PI = 3.14159265358979323846;
constexpr double TACH_SCALE = 0.2334, BOARD_SCALE = 0.6227, LEAN_SCALE = 0.9336;
constexpr double CORNER_MARGIN = 0.03;  // of H, between the corner pieces and the screen's edges
constexpr double SMALLEST_SCREEN = 600;  // pixels high: smaller screens show the pieces this large
constexpr double GEAR_SIDE = 2.0 / 3;   // of the dial's radius
// The board picture shows its rows 0.1875 to 0.875 (from the top).
constexpr double BOARD_TOP_ROW = 0.1875, BOARD_BOTTOM_ROW = 0.875;
// Writing on the board (board units, y up from the picture's bottom):
// lines centred on the board like painted lettering, within its white.
constexpr double BOARD_TEXT_CENTRE = 0.5, BOARD_TEXT_Y = 0.6796875, BOARD_LINE = 0.0703125;
constexpr double BOARD_PLACE_SCALE = 1.25;
constexpr double BOARD_TEXT_ROOM = 0.86;
constexpr int LEAN_STEPS_PER_PI = 31;
// The fan shows a lean a rider makes, not the few degrees of a bike ridden
// straight or standing on a foot: it comes in between 10 and 20 degrees.
constexpr double LEAN_WARNING = PI / 5, LEAN_SHOWN_FROM = PI / 18, LEAN_FULL_FROM = PI / 9;
const float NEEDLE_RED[4] = {0.75f, 0, 0, 1};
const float BOARD_INK[4] = {0, 0, 0, 1};
const float BANNER_BLUE[4] = {0, 0.5f, 1, 0.5f};
const float WHITE[4] = {1, 1, 1, 1};

bool yes(const SettingItem& item) { return std::strcmp(item.choice(), "Yes") == 0; }

// A textured rectangle: (x0, y0)-(x1, y1) showing texture s0..s1, t0..t1
// (t0 at the top edge).
void textured_quad(int texture, double x0, double y0, double x1, double y1, double s0, double t0, double s1, double t1) {
  bind_texture(texture);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2d(s0, t1);
  glVertex2d(x0, y0);
  glTexCoord2d(s1, t1);
  glVertex2d(x1, y0);
  glTexCoord2d(s1, t0);
  glVertex2d(x1, y1);
  glTexCoord2d(s0, t0);
  glVertex2d(x0, y1);
  glEnd();
}

void draw_tach(const HudLayout& l, const RiderSnapshot& rider) {
  glPushMatrix();
  glTranslated(l.tach_x, l.tach_y, 0);
  glScaled(l.tach_scale, l.tach_scale, 1);
  if (pictures.tach) textured_quad(pictures.tach, -1, -1, 1, 1, 0, 0, 1, 1);
  glRotated(-needle_degrees(rider.engine_rpm), 0, 0, 1);
  bind_texture(0);
  glColor4fv(NEEDLE_RED);
  glBegin(GL_TRIANGLES);
  glVertex2d(0, 0.75);
  glVertex2d(-0.1, 0.25);
  glVertex2d(0.1, 0.25);
  glEnd();
  glPopMatrix();
}

void draw_gear(const HudLayout& l, const RiderSnapshot& rider) {
  if (!pictures.shifter) return;
  const int k = gear_indicator_state(rider);
  const double s = (k % 3) / 3.0, t = (k / 3 % 3) / 3.0, half = l.gear_side / 2;
  textured_quad(pictures.shifter, l.gear_x - half, l.gear_y - half, l.gear_x + half, l.gear_y + half, s, t, s + 1.0 / 3,
                t + 1.0 / 3);
}

void draw_pitboard(const HudLayout& l, int slot) {
  const double x0 = l.board_x, y0 = l.board_y, p = l.board_scale;
  if (pictures.pitboard)
    textured_quad(pictures.pitboard, x0, y0 + (1 - BOARD_BOTTOM_ROW) * p, x0 + p, y0 + (1 - BOARD_TOP_ROW) * p, 0,
                  BOARD_TOP_ROW, 1, BOARD_BOTTOM_ROW);
  PitboardText text;
  pitboard_text(timing, slot, &text);
  const char* const lines[BOARD_LINES] = {text.number, text.place, text.gap, text.last, text.best};
  for (int k = 0; k < BOARD_LINES; ++k)
    if (lines[k][0]) draw_text_line(pitboard_line(l, k), BOARD_INK, lines[k]);
}

void draw_lapping_banner(const Overlay& o, const HudLayout& l, int slot) {
  char banner[RACE_SLOTS * 12];
  if (lapping_banner(timing, slot, banner, sizeof banner) == 0) return;
  const double pad = l.banner_height * 0.25;
  draw_band(BANNER_BLUE, -o.half_width, o.half_height - l.banner_height - 2 * pad, o.half_width, o.half_height);
  TextPlace place;
  place.y = o.half_height - pad;
  place.height = l.banner_height;
  place.max_width = 2 * o.half_width * 0.96;
  place.align = ALIGN_CENTRE;
  draw_text_line(place, WHITE, banner);
}

// A fan from straight up to angle a: clear at half the radius, a quarter
// opaque at the rim.
void draw_lean_indicator(const HudLayout& l, const RiderSnapshot& rider) {
  if (!yes(settings.lean_indicator) || track().terrain.heights.empty()) return;
  const Vec3& at = rider.position[BODY_FRAME];
  float normal[3];
  TerrainNormalAt(track().terrain, static_cast<float>(at.x), static_cast<float>(at.z), normal);
  const double a = lean_angle(rider.orientation[BODY_FRAME], normal);
  const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(a) * LEAN_STEPS_PER_PI / PI)));
  const float shade = std::fabs(a) > LEAN_WARNING ? 1.0f : 0.0f;
  // A thin fan would be a dark stripe hanging in the sky over every
  // straight: below the lean it shows, nothing is drawn.
  const double shown = (std::fabs(a) - LEAN_SHOWN_FROM) / (LEAN_FULL_FROM - LEAN_SHOWN_FROM);
  if (shown <= 0) return;
  const float rim = static_cast<float>(0.25 * std::min(1.0, shown));
  bind_texture(0);
  glBegin(GL_QUAD_STRIP);
  for (int k = 0; k <= steps; ++k) {
    const double angle = a * k / steps;
    const double x = std::sin(angle), y = std::cos(angle);
    glColor4f(shade, 0, 0, 0);
    glVertex2d(0.5 * l.lean_radius * x, 0.5 * l.lean_radius * y);
    glColor4f(shade, 0, 0, rim);
    glVertex2d(l.lean_radius * x, l.lean_radius * y);
  }
  glEnd();
}

}  // namespace

void load_hud_pictures() {
  pictures.tach = LoadTexture("!@tach.png");
  pictures.shifter = LoadTexture("!@shifter.png");
  pictures.pitboard = LoadTexture("!@pitboard.png");
  pictures.title = LoadTexture("!@title.ppm");
}

const HudPictures& hud_pictures() { return pictures; }

TextPlace pitboard_line(const HudLayout& l, int line) {
  // The number, two lines down the lap and position a quarter larger, then
  // a line each for the gap and the lap times.
  double y = BOARD_TEXT_Y, height = BOARD_LINE;
  if (line >= BOARD_PLACE) y -= 2 * BOARD_LINE;
  if (line == BOARD_PLACE) height *= BOARD_PLACE_SCALE;
  if (line >= BOARD_GAP) y -= BOARD_LINE * BOARD_PLACE_SCALE + (line - BOARD_GAP) * BOARD_LINE;
  TextPlace place;
  place.x = l.board_x + BOARD_TEXT_CENTRE * l.board_scale;
  place.y = l.board_y + y * l.board_scale;
  place.height = height * l.board_scale;
  place.max_width = BOARD_TEXT_ROOM * l.board_scale;
  place.align = ALIGN_CENTRE;
  place.shadow = false;
  return place;
}

HudLayout hud_layout(const Overlay& o) {
  HudLayout l;
  const double top = o.half_height, side = o.half_width;
  // The size the pieces are drawn at: the screen's, or a 600-pixel one's.
  const double h = top * std::max(1.0, SMALLEST_SCREEN / std::max(o.height, 1)), margin = CORNER_MARGIN * h;
  l.tach_scale = TACH_SCALE * h;
  l.tach_x = -side + margin + l.tach_scale;
  l.tach_y = top - margin - l.tach_scale;
  // The gear sits on the dial's open lower right.
  l.gear_side = GEAR_SIDE * l.tach_scale;
  l.gear_x = l.tach_x + 0.78 * l.tach_scale;
  l.gear_y = l.tach_y - 0.78 * l.tach_scale;
  l.board_scale = BOARD_SCALE * h;
  l.board_x = side - margin - l.board_scale;
  l.board_y = top - margin - (1 - BOARD_TOP_ROW) * l.board_scale;
  l.banner_height = h / 15;
  l.lean_radius = LEAN_SCALE * top;
  return l;
}

void draw_hud(int slot) {
  const RiderSnapshot& rider = rider_snapshot(slot);
  if (!rider.present) return;
  const Overlay& o = begin_overlay();
  const HudLayout l = hud_layout(o);
  read_race_timing(&timing);
  // The warning band runs behind the corner pieces.
  draw_lean_indicator(l, rider);
  draw_lapping_banner(o, l, slot);
  draw_tach(l, rider);
  draw_gear(l, rider);
  draw_pitboard(l, slot);
  end_overlay();
}
