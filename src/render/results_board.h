// The results board: once the first rider of the running order has
// finished, a table of the finished riders (number, laps, gap, best lap
// and its number); once the result is declared, the winner's race time
// and the cutting penalties.
#pragma once

#include "render/hud_figures.h"

struct ResultRow {
  int slot = 0;
  bool viewed = false;  // drawn in white, the others in grey
  char number[16] = {};
  char laps[16] = {};       // "L%d"
  char gap[24] = {};        // "%7.3f" seconds
  char best_time[24] = {};  // "m:ss.mmm", "-" without a best lap
  char best_lap[16] = {};   // "(%d)", empty without a best lap
};

struct ResultsBoard {
  bool shown = false;
  bool final = false;
  const char* title = "";  // "Final Results" or "Unofficial Results"
  int row_count = 0;
  ResultRow rows[RACE_SLOTS];
  char total[48] = {};  // "Total Race Time: m:ss.mmm" when final
  int penalty_count = 0;
  char penalties[RACE_SLOTS][96] = {};
};

// The board as the race stands (final_standings once the result is
// declared, else the live standings), with `viewed_slot`'s row marked.
void make_results_board(const RaceTiming& timing, int viewed_slot, ResultsBoard* board);

// The gap of entry k of a running order to the entry before it (entry 0
// to entry 1), in ticks: never negative, 0 when a tick is missing.
int32_t results_gap_ticks(const RaceTiming& timing, const StandingsEntry* list, int count, int k);

// Draws the board of the race in the middle of the screen.
void draw_results_board(int viewed_slot);
