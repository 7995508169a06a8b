// Points series: reading ".series" files and their standings, the
// championship arithmetic, the reverse-order lineups, and recording an
// event's result from a race (declared, finished cleanly, or abandoned).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/race_clock.h"
#include "core/settings.h"
#include "data/data_dirs.h"
#include "race/lap_timing.h"
#include "race/points_series.h"
#include "race/race_session.h"
#include "race/standings.h"
#include "race_kit.h"
#include "testkit.h"
#include "track/track_list.h"

namespace {

// 40 numbers: the first few given, the rest 0.
std::string table(std::initializer_list<int> first) {
  std::string text;
  int k = 0;
  for (int v : first) text += std::to_string(v) + " ", ++k;
  for (; k < SERIES_TABLE_SIZE; ++k) text += "0 ";
  return text + "\n";
}

std::string event_text(const std::string& name, const std::string& track, std::initializer_list<int> moto,
                       std::initializer_list<int> points) {
  return "\"" + name + "\" " + track + " 0 2\n" + table(moto) + table(points);
}

const std::initializer_list<int> MOTO = {25, 22, 20, 18};

// Two robots (11, 12) and the player; rounds: motos 1+2, moto 3 alone,
// motos 4+5.
std::string five_event_series() {
  return "\"Flats Cup\"\n2 Novice\n11 12\n5\n" + event_text("Moto 1", "flats", MOTO, {}) +
         event_text("Moto 2", "flats", MOTO, {50, 44, 40}) + event_text("Moto 3", "flats", MOTO, {25, 22, 20}) +
         event_text("Moto 4", "flats", MOTO, {}) + event_text("Moto 5", "flats", MOTO, {50, 44, 40});
}

class PointsSeries : public race_kit::RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    write_track();
    select_flats();
    series_list.clear();
    clear_series_event_in_progress();
  }
  void write_series(const std::string& name, const std::string& text) {
    testkit::write_file(folders->data + "series/" + name, text);
  }
  void write_standings(const std::string& name, const std::string& text) {
    testkit::write_file(folders->home + "series/" + name + "_standings", text);
  }
  // Loads the one series written as "cup.series".
  Series& load_cup(const std::string& text, const std::string& standings = "") {
    write_series("cup.series", text);
    if (!standings.empty()) write_standings("cup.series", standings);
    reset_data_layer_index();
    EXPECT_EQ(load_series(), 1);
    return series_list.at(0);
  }
  // The data index is built once; files the test wrote must be seen.
  static void reset_data_layer_index() {
    reset_data_layer();
    build_track_list();
  }
};

TEST_F(PointsSeries, ReadsGoodFilesAndSkipsDamagedOnes) {
  write_series("good.series", "\"Flats Cup\"\n2 Amateur\n11 12\n1\n" + event_text("Opening Moto", "flats", MOTO, {25}));
  const struct {
    const char* name;
    std::string text;
  } damaged[] = {
      {"no-count.series", "\"Broken\"\nmany Expert\n"},
      {"too-many.series", "\"Broken\"\n40 Expert\n" + std::string(40 * 3, ' ') + "\n"},
      {"unknown-track.series", "\"Broken\"\n0 Expert\n1\n" + event_text("Moto", "nowhere", MOTO, {25})},
      {"short-table.series", "\"Broken\"\n0 Expert\n1\n\"Moto\" flats 0 2\n25 22 20\n"},
      {"missing-event.series", "\"Broken\"\n0 Expert\n2\n" + event_text("Moto", "flats", MOTO, {25})},
  };
  for (const auto& d : damaged) write_series(d.name, d.text);
  reset_data_layer_index();
  ASSERT_EQ(load_series(), 1);
  const Series& s = series_list[0];
  EXPECT_EQ(s.title, "Flats Cup");
  EXPECT_EQ(s.path, "series/good.series");
  EXPECT_EQ(s.standings_path, "@series/good.series_standings");
  EXPECT_EQ(s.skill, 1);
  EXPECT_EQ(s.rider_numbers, (std::vector<int>{11, 12}));
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].name, "Opening Moto");
  EXPECT_EQ(s.events[0].laps, 2);
  EXPECT_EQ(s.events[0].moto_score[1], 22);
  EXPECT_TRUE(s.events[0].closes_round());
}

TEST_F(PointsSeries, SkillWordsAndTheStandingsFileUpToItsFirstIncompleteLine) {
  const struct {
    const char* standings;
    int done;
  } cases[] = {
      {"", 0},
      {"1 2 3 \n2 1 3 \n", 2},
      {"1 2 3 \n2 1 3 \n3 1", 2},        // the third line is cut short
      {"1 2 3 \n0 1 3 \n1 2 3 \n", 1},  // a position out of range ends it too
      {"1 2 3 \n1 2 3 \n1 2 3 \n1 2 3 \n1 2 3 \n1 2 3 \n", 5},  // more lines than events
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standings);
    std::remove((folders->home + "series/cup.series_standings").c_str());
    const Series& s = load_cup(five_event_series(), c.standings);
    EXPECT_EQ(s.skill, 0);
    EXPECT_EQ(s.events_done, c.done);
    if (c.done >= 1) {
      EXPECT_EQ(s.events[0].result, (std::vector<int>{0, 1, 2}));
    }
    if (c.done >= 1 && c.done < 5) {
      EXPECT_TRUE(s.events[static_cast<size_t>(c.done)].result.empty());
    }
  }
}

TEST_F(PointsSeries, RoundsAddTheirMotosAndTheTableShowsEveryKindOfCell) {
  // Moto 1: 11, 12, player. Moto 2: player, 12, 11 (11 and the player tie
  // on 45 moto points; the player won this moto). Moto 3: 12, player, 11.
  // Moto 4: 11, player, 12.
  Series& s = load_cup(five_event_series(), "1 2 3 \n3 2 1 \n3 1 2 \n1 3 2 \n");
  ASSERT_EQ(s.events_done, 4);
  EXPECT_TRUE(s.events[0].overall.empty());
  EXPECT_EQ(s.events[1].overall, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(s.events[2].overall, (std::vector<int>{2, 0, 1}));

  const SeriesTable t = series_table(s, "7");
  EXPECT_EQ(t.title, "Next Event: Moto 5");
  EXPECT_EQ(t.heads, (std::vector<std::string>{"No.", "Total", "Rd 1", "Rd 2", "Rd 3"}));
  ASSERT_EQ(t.rows.size(), 3u);
  const struct {
    const char* label;
    bool player;
    int total;
    std::vector<std::string> rounds;
  } expected[] = {
      {"7", true, 72, {"50 (3-1)", "22 (2)", "- (2-)"}},
      {"12", false, 65, {"40 (2-2)", "25 (1)", "- (3-)"}},
      {"11", false, 64, {"44 (1-3)", "20 (3)", "- (1-)"}},
  };
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t.rows[k].label, expected[k].label);
    EXPECT_EQ(t.rows[k].player, expected[k].player);
    EXPECT_EQ(t.rows[k].total, expected[k].total);
    EXPECT_EQ(t.rows[k].rounds, expected[k].rounds);
  }

  Series& done = load_cup(five_event_series(), "1 2 3 \n3 2 1 \n3 1 2 \n1 3 2 \n1 2 3 \n");
  const SeriesTable final_table = series_table(done, "7");
  EXPECT_EQ(final_table.title, "Flats Cup Final Standings");
  ASSERT_EQ(final_table.rows[0].label, "11");  // won both motos of round 3
  EXPECT_EQ(final_table.rows[0].total, 114);
  EXPECT_EQ(final_table.rows[0].rounds[2], "50 (1-1)");
  RaceSetup setup;
  EXPECT_FALSE(series_event_setup(0, &setup));
}

TEST_F(PointsSeries, LaterEventsStartInReverseOrderOfTheLastFinish) {
  // The player alone: slot 0 first, then the first gate of the short order.
  Series& solo = load_cup("\"Solo\"\n0 Expert\n2\n" + event_text("A", "flats", MOTO, {25}) +
                          event_text("B", "flats", MOTO, {25}));
  std::array<int32_t, RACE_SLOTS> lineup = series_event_lineup(solo);
  EXPECT_EQ(lineup[0], SLOT_HUMAN);
  EXPECT_EQ(std::count(lineup.begin(), lineup.end(), SLOT_EMPTY), RACE_SLOTS - 1);
  solo.events[0].result = {0};
  solo.events_done = 1;
  lineup = series_event_lineup(solo);
  EXPECT_EQ(lineup[6], SLOT_HUMAN);
  EXPECT_EQ(std::count(lineup.begin(), lineup.end(), SLOT_EMPTY), RACE_SLOTS - 1);

  // Three riders (fewer than 15 robots): gates 6, 8, 10 from the last
  // finisher up.
  Series& cup = load_cup(five_event_series(), "2 3 1 \n");
  lineup = series_event_lineup(cup);
  EXPECT_EQ(lineup[6], SLOT_ROBOT_NUMBER_BASE + 12);
  EXPECT_EQ(lineup[8], SLOT_ROBOT_NUMBER_BASE + 11);
  EXPECT_EQ(lineup[10], SLOT_HUMAN);

  // Twenty robots: the middle of the gate first, then outwards.
  std::string numbers, positions;
  for (int k = 0; k < 20; ++k) numbers += std::to_string(50 + k) + " ";
  for (int k = 0; k < 21; ++k) positions += std::to_string(21 - k) + " ";  // robot 50 last, ..., player first
  Series& big = load_cup("\"Big\"\n20 Expert\n" + numbers + "\n2\n" + event_text("A", "flats", MOTO, {25}) +
                             event_text("B", "flats", MOTO, {25}),
                         positions + "\n");
  lineup = series_event_lineup(big);
  const int order[] = {10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 1, 19, 0, 20};
  for (int k = 0; k < 20; ++k) EXPECT_EQ(lineup[order[k]], SLOT_ROBOT_NUMBER_BASE + 50 + k) << "gate " << order[k];
  EXPECT_EQ(lineup[20], SLOT_HUMAN);
}

class SeriesRecord : public race_kit::HandTimedRace {
 protected:
  void SetUp() override {
    HandTimedRace::SetUp();
    write_track();
    select_flats();
    testkit::write_file(folders->data + "series/cup.series", five_event_series());
    reset_data_layer();
    build_track_list();
    ASSERT_EQ(load_series(), 1);
    // The player in slot 0 (number 10), the series' robots 11 and 12, and
    // robot 13 who is not in the series.
    for (int slot = 0; slot < 4; ++slot) {
      bike_in_slot(slot);
      race.slot_control[slot] = slot == 0 ? CONTROL_LOCAL : CONTROL_AUTOPILOT;
    }
  }
  // A rider `gates` crossings into the race, the last at `last_tick`;
  // `missed` leaves one crossing out (a cut).
  static void ride(int slot, int gates, int32_t last_tick, bool missed = false) {
    Bike& b = *race.slot_bike[slot];
    b.crossing_ticks.assign(static_cast<size_t>(gates), 0);
    for (int p = 0; p < gates; ++p) b.crossing_ticks[static_cast<size_t>(p)] = last_tick - (gates - 1 - p) * 100;
    if (missed) b.crossing_ticks[1] = -1;
    b.gates_passed = gates;
    b.finished = gates >= 60;
  }
  std::string standings_file() { return testkit::read_file(folders->home + "series/cup.series_standings"); }
};

TEST_F(SeriesRecord, AnAbandonedEventCountsThePlayerOnlyWhenFinishedCleanly) {
  const struct {
    const char* what;
    int player_gates;
    bool player_cut;
    const char* standings;
  } cases[] = {
      {"leading but not finished", 30, false, "2 1 3 \n"},
      {"finished first", 60, false, "3 2 1 \n"},
      {"finished first with a cut", 60, true, "2 1 3 \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_series_points(0);
    ride(0, c.player_gates, 9000, c.player_cut);
    ride(1, 20, 3000);
    ride(3, 25, 3500);  // not in the series: takes no position
    ride(2, 25, 4000);
    update_standings(race_clock);
    ASSERT_FALSE(race.results.results_final);
    mark_series_event_in_progress(0);
    record_series_result(false);
    EXPECT_EQ(series_list[0].events_done, 1);
    EXPECT_EQ(standings_file(), c.standings);
    EXPECT_EQ(series_event_in_progress(), -1);
    record_series_result(false);  // recorded once
    EXPECT_EQ(series_list[0].events_done, 1);
  }
}

TEST_F(SeriesRecord, ADeclaredResultIsRecordedOnceAndKeptOnDisk) {
  mark_series_event_in_progress(0);
  ride(0, 60, 9000);
  ride(1, 60, 8000);
  ride(2, 60, 9500);
  ride(3, 60, 7000);
  update_standings(race_clock);  // everyone finished: the result is declared and recorded
  ASSERT_TRUE(race.results.results_final);
  EXPECT_EQ(standings_file(), "1 3 2 \n");
  // A new race in the game records only an event in progress.
  record_series_result(false);
  EXPECT_EQ(series_list[0].events_done, 1);

  // Read back as the next run of the game would.
  ASSERT_EQ(load_series(), 1);
  EXPECT_EQ(series_list[0].events_done, 1);
  EXPECT_EQ(series_list[0].events[0].result, (std::vector<int>{0, 2, 1}));
}

TEST_F(SeriesRecord, AStandingsFileThatCannotBeWrittenLeavesTheSeriesUpdatedForTheRun) {
  testkit::write_file(folders->home + "series", "a file where the folder should be");
  mark_series_event_in_progress(0);
  ride(0, 10, 900);
  update_standings(race_clock);
  record_series_result(false);
  EXPECT_EQ(series_list[0].events_done, 1);
  EXPECT_FALSE(write_series_standings(series_list[0]));
  EXPECT_EQ(testkit::read_file(folders->home + "series"), "a file where the folder should be");
}

TEST_F(SeriesRecord, ResetForgetsTheResultsAndTheFile) {
  mark_series_event_in_progress(0);
  update_standings(race_clock);
  record_series_result(false);
  ASSERT_TRUE(testkit::file_exists(folders->home + "series/cup.series_standings"));
  reset_series_points(0);
  EXPECT_EQ(series_list[0].events_done, 0);
  EXPECT_FALSE(testkit::file_exists(folders->home + "series/cup.series_standings"));
  ASSERT_EQ(load_series(), 1);
  EXPECT_EQ(series_list[0].events_done, 0);
}

}  // namespace
