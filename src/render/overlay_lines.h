// The diagnostic lines at the top-left (frame rate, race time, ping, the
// render statistics with their maxima) and the newest lines of the message
// list below them; and the overlay board the main loop draws over every
// view: the results board, then those lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/render_stats.h"

// What the network client reports for the "Ping" line; the defaults say
// not connected. The client installs its own.
struct PingReport {
  // Connected to a server and riding in a slot there.
  bool (*in_race)() = [] { return false; };
  int (*round_trip_ms)() = [] { return 0; };
  // The server clock estimate less the race clock.
  int (*clock_offset_ms)() = [] { return 0; };
};
void set_ping_report(const PingReport& report);

// What the lines show this frame.
struct OverlayFacts {
  bool show_fps = false;
  double frame_seconds = 0;  // the last frame's time
  bool show_time = false;
  int32_t race_ticks = 0;  // since the gate drop
  bool show_ping = false;
  int ping_ms = 0, offset_ms = 0;
  bool show_render_stats = false;
  RenderCounts frame, maximum;
};

constexpr int OVERLAY_LINES_MAX = 9;
constexpr size_t OVERLAY_LINE_BYTES = 64;
// The diagnostic lines in order; returns how many.
int overlay_line_texts(const OverlayFacts& facts, char lines[OVERLAY_LINES_MAX][OVERLAY_LINE_BYTES]);

// The facts as the settings, the race and the render statistics stand.
OverlayFacts current_overlay_facts(double frame_seconds);

// The diagnostic lines and the message list.
void draw_overlay_lines(double frame_seconds);

// The overlay board: the results board of the race (the viewed rider's row
// in white), then the diagnostic lines and messages.
void draw_overlay_board(int viewed_slot, double frame_seconds);

// The line height (overlay units) of the diagnostic lines and messages on
// a screen `height` pixels high with half height H.
double overlay_line_height(int height, double half_height);
