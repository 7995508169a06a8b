// The results board's rows from hand-made timing: when it shows, which
// riders get rows, the gaps between neighbours, the cells, and the race
// time and cutting penalties of a declared result.
#include "render/results_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ticks per second: the expected gaps divide tick differences by 128, as in (900 - 800) / 128 =
// 0.781.
constexpr int T = 128;

// A first lap of 2 gates and laps of 3; lap lines at positions 1, 4, 7.
struct Race {
  // No copies, because timing points into this object's logs, numbers and standings arrays. A copy
  // would still point at the original's arrays.
  Race(const Race&) = delete;
  RaceTiming timing;
  std::vector<int32_t> logs[RACE_SLOTS];
  std::string numbers[RACE_SLOTS];
  StandingsEntry live[RACE_SLOTS], final[RACE_SLOTS];

  Race() {
    timing.first_lap_count = 2;
    timing.normal_lap_count = 3;
    // The total race time counts from here: (800 - 50) / 128 is the 5.859 s of the final board.
    timing.gate_drop_tick = 50;
  }
  // Gates passed is the log's length, and laps follow from it. 8 gates cross the lines at 1, 4 and
  // 7 for 3 laps, and 5 gates give 2.
  void rider(int slot, const std::vector<int32_t>& log, const char* number, bool finished) {
    logs[slot] = log;
    numbers[slot] = number;
    RiderTiming& r = timing.riders[slot];
    r.present = true;
    r.finished = finished;
    r.gates_passed = static_cast<int>(log.size());
    // ticks and number point into this Race's own storage.
    r.ticks = logs[slot].data();
    r.tick_count = static_cast<int>(logs[slot].size());
    r.laps = laps_at(timing, r.gates_passed);
    r.number = numbers[slot].c_str();
  }
  StandingsEntry entry(int slot) const {
    const RiderTiming& r = timing.riders[slot];
    // The entry's last tick is the log's value for the last gate passed, or 0 for a rider who has
    // passed none.
    return {slot, r.gates_passed, r.gates_passed > 0 ? r.tick(r.gates_passed - 1) : 0};
  }
  void standings(const std::vector<StandingsEntry>& entries) {
    for (size_t k = 0; k < entries.size(); ++k) live[k] = entries[k];
    // timing is pointed at the copy kept in live, not at the caller's vector.
    timing.standings = live;
    timing.standings_count = static_cast<int>(entries.size());
  }
  void declare(const std::vector<StandingsEntry>& entries) {
    for (size_t k = 0; k < entries.size(); ++k) final[k] = entries[k];
    timing.final_standings = final;
    timing.final_standings_count = static_cast<int>(entries.size());
    // Declaring sets results_final, which switches the board to the final form.
    timing.results_final = true;
  }
};

// Three laps (positions 0 .. 7) for two riders, a third still riding.
void three_riders(Race& race) {
  // Slot 4 finishes first at tick 800 and slot 9 (number 19) at 900. Slot 2 has passed 5 gates and
  // is still riding.
  race.rider(4, {100, 200, 300, 400, 500, 600, 700, 800}, "4", true);
  race.rider(9, {110, 230, 330, 450, 550, 640, 760, 900}, "19", true);
  race.rider(2, {120, 250, 350, 470, 560}, "2", false);
}

TEST(ResultsBoard, HiddenUntilTheFirstRiderOfTheListHasFinished) {
  Race race;
  three_riders(race);
  // The list's first rider, slot 4, is made unfinished, so the board stays hidden even though slot
  // 9 has finished.
  race.timing.riders[4].finished = false;
  race.standings({race.entry(4), race.entry(9), race.entry(2)});
  ResultsBoard board;
  make_results_board(race.timing, 4, &board);
  EXPECT_FALSE(board.shown);

  Race empty;
  // A race with no riders and no standings is hidden too.
  make_results_board(empty.timing, 0, &board);
  EXPECT_FALSE(board.shown);
}

TEST(ResultsBoard, UnofficialRowsForFinishedRidersInOrder) {
  Race race;
  three_riders(race);
  race.timing.riders[9].best_lap = 3;
  // 62 * 128 + 64 ticks is 62.5 s, shown as 1:02.500 with lap (3).
  race.timing.riders[9].best_lap_ticks = 62 * T + 64;  // 62.5 s
  race.standings({race.entry(4), race.entry(9), race.entry(2)});
  ResultsBoard board;
  make_results_board(race.timing, 9, &board);
  ASSERT_TRUE(board.shown);
  EXPECT_FALSE(board.final);
  EXPECT_STREQ(board.title, "Unofficial Results");
  ASSERT_EQ(board.row_count, 2) << "the rider still riding has no row";
  const ResultRow& first = board.rows[0];
  const ResultRow& second = board.rows[1];
  EXPECT_EQ(first.slot, 4);
  EXPECT_FALSE(first.viewed);
  // Numbers are right-aligned to three characters.
  EXPECT_STREQ(first.number, "  4");
  EXPECT_STREQ(first.laps, "L3");
  EXPECT_STREQ(first.gap, "  0.000") << "the winner is compared with the second: never negative";
  // Without a best lap, the time shows "-" and the lap column is empty.
  EXPECT_STREQ(first.best_time, "-");
  EXPECT_STREQ(first.best_lap, "");
  EXPECT_EQ(second.slot, 9);
  EXPECT_TRUE(second.viewed);
  EXPECT_STREQ(second.number, " 19");
  EXPECT_STREQ(second.gap, "  0.781");  // (900 - 800) / 128
  EXPECT_STREQ(second.best_time, "1:02.500");
  EXPECT_STREQ(second.best_lap, "(3)");
  EXPECT_STREQ(board.total, "") << "no race time before the result";
  EXPECT_EQ(board.penalty_count, 0);
}

TEST(ResultsBoardGap, EqualGatesUseTheEntriesElseTheLogsWhereBothHaveBeen) {
  Race race;
  three_riders(race);
  // Entries with their own ticks (a penalty moves them): equal gates
  // compare these, not the logs.
  StandingsEntry a = race.entry(4), b = race.entry(9), c = race.entry(2);
  a.last_tick = 1000;
  b.last_tick = 1300;
  const StandingsEntry list[] = {a, b, c};
  // With equal gates the gap is 1300 - 1000 from the entries, not 900 - 800 from the logs.
  EXPECT_EQ(results_gap_ticks(race.timing, list, 3, 1), 300);
  EXPECT_EQ(results_gap_ticks(race.timing, list, 3, 0), 0);
  // Rider 2 is three gates behind: position 4 of both logs.
  EXPECT_EQ(results_gap_ticks(race.timing, list, 3, 2), 560 - 550);
  EXPECT_EQ(results_gap_ticks(race.timing, list, 1, 0), 0) << "one entry";
  // A tick below 1 gives no gap.
  race.logs[2][4] = 0;
  // Rider 2's tick at position 4 is now 0, which is below 1, so the gap is 0.
  EXPECT_EQ(results_gap_ticks(race.timing, list, 3, 2), 0);
}

TEST(ResultsBoard, FinalBoardWithRaceTimeAndPenalties) {
  Race race;
  three_riders(race);
  race.timing.riders[2].finished = true;
  race.standings({race.entry(4), race.entry(9), race.entry(2)});
  // Rider 19 got 2.5 s for cutting; rider 2 lost a lap (3 gates) and got 1 s.
  StandingsEntry penalised = race.entry(9);
  // 2 * 128 + 64 = 320 ticks, which is 2.5 s.
  penalised.last_tick += 2 * T + 64;
  StandingsEntry lapped = race.entry(2);
  // 5 - 3 = 2 gates passed, which crosses only the line at position 1, giving lap L1.
  lapped.gates_passed -= 3;
  lapped.last_tick += T;
  race.declare({race.entry(4), penalised, lapped});
  ResultsBoard board;
  make_results_board(race.timing, 2, &board);
  ASSERT_TRUE(board.shown);
  EXPECT_TRUE(board.final);
  EXPECT_STREQ(board.title, "Final Results");
  ASSERT_EQ(board.row_count, 3);
  EXPECT_STREQ(board.rows[1].gap, "  3.281");  // (900 + 320 - 800) / 128
  EXPECT_STREQ(board.rows[2].laps, "L1");
  EXPECT_TRUE(board.rows[2].viewed);
  // (800 - 50) / 128 = 5.859375 s, counted from the gate drop to the winner's last tick.
  EXPECT_STREQ(board.total, "Total Race Time: 0:05.859");  // (800 - 50) / 128
  ASSERT_EQ(board.penalty_count, 2);
  // The declared entries differ from the live ones by 320 ticks for slot 9, and by three gates and
  // 128 ticks for slot 2. These lines give them as 2.50 seconds, and as 1 lap with 1.00 seconds.
  // Slot 4 is unchanged and gets no line.
  EXPECT_STREQ(board.penalties[0], " 19 penalized 2.50 seconds for cutting track");
  EXPECT_STREQ(board.penalties[1], "  2 penalized 1 lap 1.00 seconds for cutting track");
}

}  // namespace
