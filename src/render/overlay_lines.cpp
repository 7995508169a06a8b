/*
 * Builds the top-left diagnostic lines from an OverlayFacts snapshot and draws them, with the
 * newest messages after them, below the tachometer and gear indicator. current_overlay_facts
 * gathers the settings, race clock, ping report and render statistics. overlay_line_texts turns
 * those facts into text without touching the screen. draw_overlay_lines then lays the lines out
 * one line height apart, going down. The ping report is shared state replaced by set_ping_report;
 * its defaults keep the ping line hidden.
 */
#include "render/overlay_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "race/race_session.h"
#include "render/hud.h"
#include "render/results_board.h"
#include "render/text.h"

namespace {

// Set by set_ping_report; its functions are called only while the facts are gathered.
PingReport ping;

// Line height in pixels: a share of the screen, kept readable on small
// screens and modest on large ones.
constexpr double LINE_SHARE = 1.0 / 36;
constexpr double LINE_PIXELS_MIN = 14, LINE_PIXELS_MAX = 28;
const float LINE_COLOUR[4] = {1, 1, 1, 1};
const float MESSAGE_COLOUR[4] = {1, 0.93f, 0.7f, 1};

// Once the array is full, further lines are dropped. Every format gets two ints, and the second is
// ignored when the format has one field.
void add_line(char lines[OVERLAY_LINES_MAX][OVERLAY_LINE_BYTES], int* count, const char* format, int a, int b) {
  if (*count >= OVERLAY_LINES_MAX) return;
  std::snprintf(lines[(*count)++], OVERLAY_LINE_BYTES, format, a, b);
}

}  // namespace

void set_ping_report(const PingReport& report) { ping = report; }

int overlay_line_texts(const OverlayFacts& f, char lines[OVERLAY_LINES_MAX][OVERLAY_LINE_BYTES]) {
  int n = 0;
  if (f.show_fps) {
    // The cap keeps the int cast in range for a near-zero frame time; a 0.016 s frame gives 62.
    const int fps = f.frame_seconds > 0 ? static_cast<int>(std::min(1 / f.frame_seconds, 1e9)) : 0;
    add_line(lines, &n, "FPS - %d", fps, 0);
  }
  // This line is written directly rather than through add_line, so the room check is made here.
  if (f.show_time && n < OVERLAY_LINES_MAX) {
    // Converts ticks to tenths at 128 ticks a second, widened first so the multiply cannot
    // overflow; before the gate drop it reads 0. Example: 1000 ticks give 78 tenths, shown as
    // "0:07.8 ".
    const int64_t tenths = static_cast<int64_t>(std::max(f.race_ticks, 0)) * 10 / 128;
    std::snprintf(lines[n++], OVERLAY_LINE_BYTES, "Time - %d:%02d.%d ", static_cast<int>(tenths / 600),
                  static_cast<int>(tenths / 10 % 60), static_cast<int>(tenths % 10));
  }
  if (f.show_ping) add_line(lines, &n, "Ping - %dms (%dms offset)", f.ping_ms, f.offset_ms);
  if (f.show_render_stats) {
    add_line(lines, &n, "Ground polygons - %d max=%d", f.frame.ground_polygons, f.maximum.ground_polygons);
    add_line(lines, &n, "Model polygons - %d max=%d", f.frame.model_polygons, f.maximum.model_polygons);
    add_line(lines, &n, "Billboards - %d max=%d", f.frame.billboards, f.maximum.billboards);
    add_line(lines, &n, "Decals - %d max=%d", f.frame.decals, f.maximum.decals);
    add_line(lines, &n, "Texture Changes - %d max=%d", f.frame.texture_changes, f.maximum.texture_changes);
    add_line(lines, &n, "Shader Changes - %d max=%d", f.frame.shader_changes, f.maximum.shader_changes);
  }
  return n;
}

OverlayFacts current_overlay_facts(double frame_seconds) {
  OverlayFacts f;
  f.show_fps = settings.draw_fps.integer != 0;
  f.frame_seconds = frame_seconds;
  f.show_time = settings.draw_time.integer != 0;
  f.race_ticks = race_clock - race.gate_drop_tick;
  // The ping functions are asked only when the line will show.
  f.show_ping = settings.draw_ping.integer != 0 && ping.in_race();
  if (f.show_ping) {
    f.ping_ms = ping.round_trip_ms();
    f.offset_ms = ping.clock_offset_ms();
  }
  f.show_render_stats = render_stats.shown || run_settings.draw_render_stats != 0;
  f.frame = render_stats.frame;
  f.maximum = render_stats.maximum;
  return f;
}

double overlay_line_height(int height, double half_height) {
  // Example: a 720-pixel screen gives 20 pixels, and a 300-pixel one is raised to 14. The return
  // converts pixels to overlay units, where twice the half height spans the screen height.
  const double pixels = std::clamp(height * LINE_SHARE, LINE_PIXELS_MIN, LINE_PIXELS_MAX);
  return pixels * 2 * half_height / std::max(height, 1);
}

void draw_overlay_lines(double frame_seconds) {
  char lines[OVERLAY_LINES_MAX][OVERLAY_LINE_BYTES];
  const int count = overlay_line_texts(current_overlay_facts(frame_seconds), lines);
  const int messages = std::min(messages_shown(), MESSAGES_SHOWN_MAX);
  // With nothing to show, the overlay is never begun.
  if (count == 0 && messages == 0) return;
  const Overlay& o = begin_overlay();
  const HudLayout l = hud_layout(o);
  const double h = overlay_line_height(o.height, o.half_height);
  // Below the tachometer and the gear indicator.
  TextPlace place;
  place.x = l.tach_x - l.tach_scale;
  place.y = l.gear_y - l.gear_side / 2 - 0.5 * h;
  place.height = h;
  place.max_width = o.half_width - 0.03 * o.half_height - place.x;
  // Each line steps down one line height, and the messages continue from where these lines end. A
  // message whose line is null still leaves its row empty.
  for (int k = 0; k < count; ++k, place.y -= h) draw_text_line(place, LINE_COLOUR, lines[k]);
  // The newest messages, oldest first.
  for (int age = messages - 1; age >= 0; --age, place.y -= h)
    if (const char* line = message_line(age)) draw_text_line(place, MESSAGE_COLOUR, line);
  end_overlay();
}

void draw_overlay_board(int viewed_slot, double frame_seconds) {
  // The board is drawn first, so the lines draw over it where they meet.
  draw_results_board(viewed_slot);
  draw_overlay_lines(frame_seconds);
}
