/*
 * Builds a ResultsBoard from the race timing and draws it as a centred panel. make_results_board
 * picks the final or live standings and fills a row for each finished rider. Once the result is
 * final, it adds the total race time and a line for each rider whose standing tick lies after
 * their real last gate crossing. draw_results_board reads the timing into shared state, rebuilds
 * the board on each call and sizes the rows so the panel fits the screen.
 */
#include "render/results_board.h"

#include <algorithm>
#include <cstdio>

#include "core/units.h"
#include "render/gl_api.h"
#include "render/text.h"

namespace {

// Both are kept between calls and overwritten by each draw_results_board.
RaceTiming timing;
ResultsBoard board;

// Columns in row heights from the panel's inner left edge: the right edge
// of right-aligned cells, the left edge of the laps.
constexpr double NUMBER_RIGHT = 3.4, LAPS_LEFT = 4.4, GAP_RIGHT = 11.2, BEST_RIGHT = 16.8, BEST_LAP_RIGHT = 20.6;
constexpr double TABLE_WIDTH = 21.0, PANEL_PAD = 1.0;
constexpr double TITLE_SCALE = 1.5;
// The preferred row height as a share of the screen height.
constexpr double ROW_SHARE = 1.0 / 26;

const float PANEL[4] = {0.02f, 0.03f, 0.06f, 0.62f};
const float SHADED_ROW[4] = {1, 1, 1, 0.07f};
const float VIEWED_ROW[4] = {0.15f, 0.45f, 0.95f, 0.35f};
const float TITLE[4] = {1, 1, 1, 1};
const float HEADING[4] = {1, 0.78f, 0.25f, 1};
const float VIEWED_TEXT[4] = {1, 1, 1, 1};
const float OTHER_TEXT[4] = {0.75f, 0.75f, 0.75f, 1};
const float PENALTY_TEXT[4] = {1, 0.22f, 0.18f, 1};

int32_t real_last_crossing(const RiderTiming& rider) {
  // Gives the tick of the last gate actually passed, or 0 when no gate has been passed.
  return rider.gates_passed > 0 ? rider.tick(rider.gates_passed - 1) : 0;
}

void fill_row(const RaceTiming& t, const StandingsEntry* list, int count, int k, int viewed, ResultRow* row) {
  const StandingsEntry& e = list[k];
  const RiderTiming& rider = t.riders[e.slot];
  row->slot = e.slot;
  row->viewed = e.slot == viewed;
  std::snprintf(row->number, sizeof row->number, "%3s", rider.number ? rider.number : "");
  std::snprintf(row->laps, sizeof row->laps, "L%d", laps_at(t, e.gates_passed));
  // The gap is its ticks times dt, in seconds.
  std::snprintf(row->gap, sizeof row->gap, "%7.3f", results_gap_ticks(t, list, count, k) * dt);
  if (rider.best_lap > 0 && rider.best_lap_ticks > 0) {
    format_thousandths(rider.best_lap_ticks, row->best_time, sizeof row->best_time);
    std::snprintf(row->best_lap, sizeof row->best_lap, "(%d)", rider.best_lap);
  } else {
    std::snprintf(row->best_time, sizeof row->best_time, "-");
  }
}

void add_penalty(const RaceTiming& t, const StandingsEntry& e, ResultsBoard* b) {
  const RiderTiming& rider = t.riders[e.slot];
  const int32_t real = real_last_crossing(rider);
  // A penalty line is written only when the standing's tick is later than the real crossing, and
  // that difference is the time shown.
  if (real < 0 || e.last_tick <= real) return;
  char* line = b->penalties[b->penalty_count++];
  const size_t size = sizeof b->penalties[0];
  int used = std::snprintf(line, size, "%3s penalized ", rider.number ? rider.number : "");
  // Counts whole laps lost: the gates really passed beyond the standing's count, divided by
  // normal_lap_count. Example: a difference of 6 with a count of 3 reads "2 laps".
  const int laps = t.normal_lap_count > 0 ? (rider.gates_passed - e.gates_passed) / t.normal_lap_count : 0;
  // Each append runs only while the earlier text still fit, so a truncated line stops growing.
  if (laps > 0 && used > 0 && used < static_cast<int>(size))
    used += std::snprintf(line + used, size - static_cast<size_t>(used), "%d %s ", laps, laps == 1 ? "lap" : "laps");
  if (used > 0 && used < static_cast<int>(size))
    std::snprintf(line + used, size - static_cast<size_t>(used), "%.2f seconds for cutting track", (e.last_tick - real) * dt);
}

void draw_cell(double x, double y, double h, double room, TextAlign align, const float colour[4], const char* text) {
  TextPlace place;
  place.x = x;
  place.y = y;
  // Text is 80% of the row height.
  place.height = h * 0.8;
  place.max_width = room;
  place.align = align;
  draw_text_line(place, colour, text);
}

}  // namespace

int32_t results_gap_ticks(const RaceTiming& t, const StandingsEntry* list, int count, int k) {
  if (count < 2 || k < 0 || k >= count) return 0;
  const StandingsEntry& self = list[k];
  // Entry 0 is measured against entry 1, and every other entry against the one before it.
  const StandingsEntry& other = list[k == 0 ? 1 : k - 1];
  int32_t mine = self.last_tick, theirs = other.last_tick;
  // Riders on different gate counts are compared at the last gate both passed. Example: 12 and 13
  // gates compare the ticks at index 11.
  if (self.gates_passed != other.gates_passed) {
    const int position = std::min(self.gates_passed, other.gates_passed) - 1;
    mine = t.riders[self.slot].tick(position);
    theirs = t.riders[other.slot].tick(position);
  }
  // A tick below 1 counts as missing and gives 0.
  if (mine < 1 || theirs < 1) return 0;
  return std::max(mine - theirs, 0);
}

void make_results_board(const RaceTiming& t, int viewed_slot, ResultsBoard* b) {
  // Everything is reset first, so a board that is not shown carries no rows or penalties from the
  // last call.
  b->shown = b->final = false;
  b->row_count = b->penalty_count = 0;
  b->total[0] = 0;
  b->final = t.results_final;
  b->title = b->final ? "Final Results" : "Unofficial Results";
  const StandingsEntry* list = b->final ? t.final_standings : t.standings;
  const int count = b->final ? t.final_standings_count : t.standings_count;
  // Nothing shows until the first entry has finished. After that, only finished entries get rows,
  // so there can be fewer rows than entries.
  if (!list || count <= 0 || !t.riders[list[0].slot].finished) return;
  b->shown = true;
  for (int k = 0; k < count; ++k)
    if (t.riders[list[k].slot].finished) fill_row(t, list, count, k, viewed_slot, &b->rows[b->row_count++]);
  if (!b->final) return;
  char time[24];
  // The total runs from the gate drop to the first entry's standing tick.
  format_thousandths(list[0].last_tick - t.gate_drop_tick, time, sizeof time);
  std::snprintf(b->total, sizeof b->total, "Total Race Time: %s", time);
  for (int k = 0; k < count; ++k) add_penalty(t, list[k], b);
}

void draw_results_board(int viewed_slot) {
  read_race_timing(&timing);
  make_results_board(timing, viewed_slot, &board);
  if (!board.shown) return;
  const Overlay& o = begin_overlay();
  const double W = o.half_width, H = o.half_height;
  // Lines: the title and a gap, the column heads, the rows, and when final
  // a gap, the race time and the penalties.
  const double lines = TITLE_SCALE + 0.6 + 1 + board.row_count + (board.final ? 1.4 + board.penalty_count : 0);
  // The row height is the smallest of three limits: the preferred share of the screen height, the
  // height that fits every line in 90% of the screen, and the width that fits the table in 96% of
  // it. Example: half height 1, half width 1.78, 10 rows, not final gives 13.1 lines and limits of
  // 0.077, 0.119 and 0.149, so h is 0.077.
  double h = std::min(ROW_SHARE * 2 * H, 0.9 * 2 * H / (lines + 2 * PANEL_PAD));
  h = std::min(h, 0.96 * 2 * W / (TABLE_WIDTH + 2 * PANEL_PAD));
  const double panel_w = (TABLE_WIDTH + 2 * PANEL_PAD) * h, panel_h = (lines + 2 * PANEL_PAD) * h;
  // The panel is centred on the overlay origin, which the title's x of 0 also uses.
  const double left = -panel_w / 2, top = panel_h / 2;
  draw_band(PANEL, left, top - panel_h, left + panel_w, top);

  const double x = left + PANEL_PAD * h, room = TABLE_WIDTH * h;
  double y = top - PANEL_PAD * h;
  TextPlace title;
  title.x = 0;
  title.y = y;
  title.height = TITLE_SCALE * h * 0.8;
  title.max_width = room;
  title.align = ALIGN_CENTRE;
  draw_text_line(title, TITLE, board.title);
  y -= (TITLE_SCALE + 0.6) * h;

  const double lift = -0.1 * h;  // text sits a little inside its row
  draw_cell(x + NUMBER_RIGHT * h, y + lift, h, NUMBER_RIGHT * h, ALIGN_RIGHT, HEADING, "No.");
  draw_cell(x + LAPS_LEFT * h, y + lift, h, 2.6 * h, ALIGN_LEFT, HEADING, "Lap");
  draw_cell(x + GAP_RIGHT * h, y + lift, h, 4.4 * h, ALIGN_RIGHT, HEADING, "Gap");
  draw_cell(x + BEST_RIGHT * h, y + lift, h, 5.2 * h, ALIGN_RIGHT, HEADING, "Best Time");
  draw_cell(x + BEST_LAP_RIGHT * h, y + lift, h, 3.4 * h, ALIGN_RIGHT, HEADING, "BLap");
  y -= h;

  for (int k = 0; k < board.row_count; ++k, y -= h) {
    const ResultRow& row = board.rows[k];
    // The viewed row's band replaces the shading, which otherwise falls on every second row.
    if (row.viewed)
      draw_band(VIEWED_ROW, left + 0.3 * h, y - h, left + panel_w - 0.3 * h, y);
    else if (k % 2 == 1)
      draw_band(SHADED_ROW, left + 0.3 * h, y - h, left + panel_w - 0.3 * h, y);
    const float* colour = row.viewed ? VIEWED_TEXT : OTHER_TEXT;
    draw_cell(x + NUMBER_RIGHT * h, y + lift, h, NUMBER_RIGHT * h, ALIGN_RIGHT, colour, row.number);
    draw_cell(x + LAPS_LEFT * h, y + lift, h, 2.6 * h, ALIGN_LEFT, colour, row.laps);
    draw_cell(x + GAP_RIGHT * h, y + lift, h, 4.4 * h, ALIGN_RIGHT, colour, row.gap);
    draw_cell(x + BEST_RIGHT * h, y + lift, h, 5.2 * h, ALIGN_RIGHT, colour, row.best_time);
    draw_cell(x + BEST_LAP_RIGHT * h, y + lift, h, 3.4 * h, ALIGN_RIGHT, colour, row.best_lap);
  }
  if (board.final) {
    // This 0.4 gap plus the total's row makes up the 1.4 counted in lines.
    y -= 0.4 * h;
    draw_cell(x, y + lift, h, room, ALIGN_LEFT, TITLE, board.total);
    y -= h;
    for (int k = 0; k < board.penalty_count; ++k, y -= h) draw_cell(x, y + lift, h, room, ALIGN_LEFT, PENALTY_TEXT, board.penalties[k]);
  }
  end_overlay();
}
