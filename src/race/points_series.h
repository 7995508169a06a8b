// Points series: championships of several motos on the shipped tracks,
// defined by ".series" files among the game data. The player runs the
// events one after another; every finishing order is kept in the home
// folder ("<series file>_standings") and the championship table is worked
// out again from it. Later events start in reverse order of the previous
// finish.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "race/race_setup.h"

constexpr int SERIES_MAX_RIDERS = RACE_SLOTS;  // the listed robots and the player
constexpr int SERIES_TABLE_SIZE = RACE_SLOTS;  // score tables run over 40 places

struct SeriesEvent {
  std::string name;
  std::string track;  // track folder (in the track list)
  int minutes = 0, laps = 0;
  std::array<int, SERIES_TABLE_SIZE> moto_score{};           // by finishing position 1..40
  std::array<int, SERIES_TABLE_SIZE> championship_points{};  // by overall round position 1..40
  // One entry per series rider (the listed robots, then the player):
  // finishing position from 0, and the round position from 0 on events
  // that close a round. Empty until the event is recorded.
  std::vector<int> result;
  std::vector<int> overall;

  // A moto that gives points for first place ends a round; one that gives
  // none adds its moto scores to the next round-closing event.
  bool closes_round() const { return championship_points[0] != 0; }
};

struct Series {
  std::string title;
  std::string path;            // the ".series" file in the game data
  std::string standings_path;  // "@" + path + "_standings" (home folder)
  int skill = 2;               // 0 novice, 1 amateur, 2 expert
  std::vector<int> rider_numbers;
  std::vector<SeriesEvent> events;
  int events_done = 0;

  int riders() const { return static_cast<int>(rider_numbers.size()) + 1; }  // with the player
  int player_index() const { return static_cast<int>(rider_numbers.size()); }
  bool finished() const { return events_done >= static_cast<int>(events.size()); }
};

// Every series found in the game data, in data-list order.
extern std::vector<Series> series_list;

// Reads every ".series" file of the game data and its standings; damaged
// files are skipped. Returns how many loaded.
int load_series();

// Reads one series file (from the game data) and its standings file; false
// for a damaged file.
bool read_series_file(const std::string& path, Series* series);

// Reads the standings file into the events' results (stops at the first
// incomplete line) and works out the overall positions.
void read_series_standings(Series* series);

// Writes the standings file through a temporary file and a rename; false
// when it could not be written (the series stays updated in memory).
bool write_series_standings(const Series& series);

// Works out every recorded event's round positions from the results.
void compute_series_overall(Series* series);

// The lineup of a series' next event: gate codes for the 40 slots.
std::array<int32_t, RACE_SLOTS> series_event_lineup(const Series& series);

// Turns the player's set-up (his identity and choices) into the next event
// of series `index`: its track, laps, lineup and length, the series' skill,
// and robots that do not explore. False, with the set-up unchanged, when
// every event is done.
bool series_event_setup(int index, RaceSetup* setup);

// Starts the next event of series `index` from the player's set-up and
// marks it in progress (the caller leaves any server first). False when
// there is no next event or the race could not start.
bool start_series_event(int index, const RaceSetup& player);

// Records the event in progress once: `declared` when the race's result is
// final, otherwise (a new race, shut-down) the running order as it stands.
// Called at the start of every race, when a result is declared and at
// shut-down; does nothing when no event is in progress.
void record_series_result(bool declared);

// Marks the next event of series `index` as the one in progress (once its
// race stands), and forgets the mark without recording.
void mark_series_event_in_progress(int index);
void clear_series_event_in_progress();
// The series whose event is in progress, or -1.
int series_event_in_progress();

// Forgets every recorded event of series `index` and removes its standings
// file.
void reset_series_points(int index);

// The championship table as the series page shows it.
struct SeriesTableRow {
  std::string label;  // the robot's number or the player's number
  bool player = false;
  int total = 0;
  std::vector<std::string> rounds;  // one cell per round, "" for rounds not run
};
struct SeriesTable {
  std::string title;               // "Next Event: ..." or "... Final Standings"
  std::vector<std::string> heads;  // "No.", "Total", "Rd 1", ...
  std::vector<SeriesTableRow> rows;  // sorted by total, highest first
};
SeriesTable series_table(const Series& series, const std::string& player_number);
