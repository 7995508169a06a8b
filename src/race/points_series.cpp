/*
 * Loads points championships from ".series" data files, keeps each series' finishing orders in a
 * standings file under the home folder, and derives round positions, lineups and the shown table
 * from them. read_series_file parses a series and calls read_series_standings, which fills the
 * event results and passes them to compute_series_overall. start_series_event ties a race to the
 * next event by marking it in progress. record_series_result later turns the race standings into
 * that event's result, recomputes the rounds and rewrites the standings file. The in-progress pair
 * of indices is file-level state; load_series resets it, and recording drops it unused if
 * events_done has changed since marking.
 */
#include "race/points_series.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/run_settings.h"
#include "core/units.h"
#include "data/data_dirs.h"
#include "data/data_file.h"
#include "data/safe_write.h"
#include "data/scanner.h"
#include "physics/bike.h"
#include "platform/base/log.h"
#include "race/lap_timing.h"
#include "race/race_session.h"
#include "track/track_list.h"

std::vector<Series> series_list;

namespace {

// Buffers hold 1023 characters plus the terminator; the %1023s width in read_text has to match it.
constexpr int TEXT_MAX = 1023;
constexpr int STARTING_SCORE_OF_A_ROUND = -1000000;

// The event in progress: from start_series_event until it is recorded.
int in_progress_series = -1;
// Holds events_done at marking time, so a result is recorded only if no event was recorded or
// reset in between.
int in_progress_event = -1;

using FileHandle = std::unique_ptr<DataFile, DataFileCloser>;

// A double-quoted text (up to 1023 characters) or a single word.
bool read_text(DataFile* file, std::string* text) {
  // df_scanf(" ") skips whitespace; its failure means no text only when the file is at its end.
  if (df_scanf(file, " ") < 0 && df_at_end(file)) return false;
  int c = df_getc(file);
  if (c < 0) return false;
  text->clear();
  if (c != '"') {
    df_ungetc(file, c);
    char word[TEXT_MAX + 1];
    // An unquoted word stops at whitespace and is cut at 1023 characters.
    if (df_scanf(file, "%1023s", word) != 1) return false;
    *text = word;
    return true;
  }
  // Quoted text may hold spaces. Characters past 1023 are read and dropped, and a file ending
  // before the closing quote fails.
  while ((c = df_getc(file)) >= 0 && c != '"')
    if (static_cast<int>(text->size()) < TEXT_MAX) text->push_back(static_cast<char>(c));
  return c == '"';
}

bool read_int(DataFile* file, int* value) { return df_scanf(file, "%d", value) == 1; }

int skill_of(const std::string& word) {
  if (word == "Novice") return 0;
  if (word == "Amateur") return 1;
  // Any other word, misspellings included, gives expert skill 2.
  return 2;
}

bool track_known(const std::string& dir) {
  return std::find(track_list.dirs.begin(), track_list.dirs.end(), dir) != track_list.dirs.end();
}

bool read_event(DataFile* file, SeriesEvent* event) {
  if (!read_text(file, &event->name) || !read_text(file, &event->track)) return false;
  // Field order: name, track folder, minutes and laps, then SERIES_TABLE_SIZE moto scores and
  // SERIES_TABLE_SIZE championship points; any short read fails the event.
  if (df_scanf(file, "%d %d", &event->minutes, &event->laps) != 2) return false;
  for (int& score : event->moto_score)
    if (!read_int(file, &score)) return false;
  for (int& points : event->championship_points)
    if (!read_int(file, &points)) return false;
  return true;
}

// Finishing positions above the last count as the last.
int clamp_position(const Series& series, int position) { return std::clamp(position, 0, series.riders() - 1); }

// A -1 below gates_passed is a position the rider skipped and never went back for.
bool has_missed_gates(const Bike& b) {
  for (int p = 0; p < b.gates_passed; ++p)
    if (crossing_tick(b, p) == -1) return true;
  return false;
}

// The series rider a race rider stands for: the player, a listed robot
// by its number, or -1.
int series_rider_of(const Series& series, int slot, const std::vector<bool>& placed) {
  const Bike* b = race.slot_bike[slot];
  if (!b) return -1;
  // The locally controlled rider is the player, whatever its number.
  if (race.slot_control[slot] == CONTROL_LOCAL) return series.player_index();
  // Robots match by number text. Skipping robots already placed lets two bikes with the same
  // number map to two listed robots in turn.
  for (int k = 0; k < series.player_index(); ++k)
    if (!placed[k] && std::to_string(series.rider_numbers[k]) == b->number) return k;
  return -1;
}

std::string round_cell(const Series& series, int first, int last, int rider) {
  std::string motos;
  int done = 0;
  // Each recorded moto of the round adds its 1-based place, so results 2 and 0 give "3-1".
  for (int e = first; e <= last; ++e) {
    if (e >= series.events_done) break;
    if (done) motos += '-';
    motos += std::to_string(series.events[e].result[rider] + 1);
    ++done;
  }
  if (done == 0) return "";
  char cell[64];
  // A round still running shows a dash for points and a trailing dash for the motos to come, e.g.
  // "- (3-)".
  if (last >= series.events_done) {
    std::snprintf(cell, sizeof cell, "- (%s-)", motos.c_str());
    return cell;
  }
  const SeriesEvent& closing = series.events[last];
  // Points come from the closing event's table at the rider's overall position. A one-moto round
  // shows that position and a longer round shows the moto places, e.g. "25 (3-1)" for a round won
  // when championship_points[0] is 25.
  const int overall = closing.overall[rider];
  const int points = closing.championship_points[std::clamp(overall, 0, SERIES_TABLE_SIZE - 1)];
  if (first == last)
    std::snprintf(cell, sizeof cell, "%d (%d)", points, overall + 1);
  else
    std::snprintf(cell, sizeof cell, "%d (%s)", points, motos.c_str());
  return cell;
}

}  // namespace

bool read_series_file(const std::string& path, Series* series) {
  FileHandle file(df_open(path.c_str(), "rb"));
  if (!file) return false;
  Series s;
  // The '@' is dropped so standings_path can add its own. On any failure *series is untouched,
  // because s is moved in only at the end.
  s.path = path[0] == '@' ? path.substr(1) : path;
  s.standings_path = "@" + s.path + "_standings";
  std::string skill;
  int riders = 0, events = 0;
  if (!read_text(file.get(), &s.title)) return false;
  if (!read_int(file.get(), &riders) || !read_text(file.get(), &skill)) return false;
  // The file lists robots only, so riders + 1 counts the player too; at most SERIES_MAX_RIDERS - 1
  // robots fit.
  if (riders < 0 || riders + 1 > SERIES_MAX_RIDERS) return false;
  s.skill = skill_of(skill);
  s.rider_numbers.resize(riders);
  for (int& number : s.rider_numbers)
    if (!read_int(file.get(), &number)) return false;
  if (!read_int(file.get(), &events) || events < 0 || events > 1000) return false;
  if (run_settings.debug_level >= 1) voxa_log("series %s (%s)\n", s.path.c_str(), s.title.c_str());
  s.events.resize(events);
  for (SeriesEvent& event : s.events) {
    // An event on a track folder absent from the track list rejects the whole series.
    if (!read_event(file.get(), &event) || !track_known(event.track)) return false;
    if (run_settings.debug_level >= 1) voxa_log("  event %s (%s)\n", event.track.c_str(), event.name.c_str());
  }
  read_series_standings(&s);
  *series = std::move(s);
  return true;
}

int load_series() {
  series_list.clear();
  const std::string ending = ".series";
  for (const std::string& name : list_data_files()) {
    // A name must be longer than ".series" and end with it, so a file called just ".series" is
    // skipped.
    if (name.size() <= ending.size() || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
      continue;
    Series series;
    if (read_series_file("@" + name, &series)) series_list.push_back(std::move(series));
  }
  // Series indices may have shifted, so any in-progress mark is forgotten rather than left
  // pointing at another series.
  in_progress_series = in_progress_event = -1;
  return static_cast<int>(series_list.size());
}

void read_series_standings(Series* series) {
  series->events_done = 0;
  // Results are cleared first so that a missing or shorter standings file leaves no stale events.
  for (SeriesEvent& event : series->events) event.result.clear(), event.overall.clear();
  FileHandle file(df_open(series->standings_path.c_str(), "rb"));
  const int riders = series->riders();
  // Without a standings file every event stays unrecorded. Each event takes the next riders()
  // integers, whatever the line breaks.
  for (SeriesEvent& event : series->events) {
    if (!file) break;
    std::vector<int> result(riders);
    bool complete = true;
    for (int& position : result) {
      // A damaged position ends the file like an incomplete line.
      if (!read_int(file.get(), &position) || position < 1 || position > riders) {
        complete = false;
        break;
      }
      // Stored from 0, so the file's 1 is the winner.
      --position;
    }
    if (!complete) break;
    event.result = std::move(result);
    ++series->events_done;
  }
  compute_series_overall(series);
}

bool write_series_standings(const Series& series) {
  std::string text;
  for (int e = 0; e < series.events_done; ++e) {
    // One line per recorded event, with 1-based positions in series rider order, each followed by
    // a space.
    for (int position : series.events[e].result) text += std::to_string(position + 1) + " ";
    text += "\n";
  }
  const std::string home = home_folder();
  // Without a home folder nothing is written; record_series_result logs the failure.
  if (home.empty()) return false;
  const std::string path = home + series.standings_path.substr(1);
  std::error_code error;
  // A failure to create the folder is ignored here; write_file_safely's result decides.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  return write_file_safely(path, text);
}

void compute_series_overall(Series* series) {
  const int riders = series->riders();
  std::vector<long> score(riders, 0);
  std::vector<int> order(riders);
  for (int e = 0; e < series->events_done; ++e) {
    SeriesEvent& event = series->events[e];
    // Scores add up across the motos of a round; places past the table are clamped to the last.
    for (int r = 0; r < riders; ++r) score[r] += event.moto_score[clamp_position(*series, event.result[r])];
    event.overall.clear();
    // Only round-closing events get overall positions; the others keep an empty overall.
    if (!event.closes_round()) continue;
    for (int r = 0; r < riders; ++r) order[r] = r;
    // Ties go to the better place in the closing moto. With moto scores 25 and 22, riders placing
    // 1-2 and 2-1 both total 47, and the one who won the closing moto ranks first.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (score[a] != score[b]) return score[a] > score[b];
      return event.result[a] < event.result[b];
    });
    event.overall.assign(riders, 0);
    for (int rank = 0; rank < riders; ++rank) event.overall[order[rank]] = rank;
    // Every rider restarts from the same value, so the next round is decided by its own motos
    // alone.
    std::fill(score.begin(), score.end(), STARTING_SCORE_OF_A_ROUND);
  }
}

std::array<int32_t, RACE_SLOTS> series_event_lineup(const Series& series) {
  std::array<int32_t, RACE_SLOTS> lineup;
  lineup.fill(SLOT_EMPTY);
  const int robots = series.player_index();
  auto code_of = [&](int rider) {
    return rider == robots ? SLOT_HUMAN : SLOT_ROBOT_NUMBER_BASE + series.rider_numbers[rider];
  };
  // The first event puts series rider k in slot k: the robots in listed order, then the player.
  if (series.events_done == 0) {
    for (int rider = 0; rider < series.riders(); ++rider) lineup[rider] = code_of(rider);
    return lineup;
  }
  // Later events: the worst previous finisher takes the first gate of the
  // order, the winner the last one used.
  std::vector<int> gates;
  // Fields under 15 robots take every second gate from 6 to 34, which is 15 gates. Larger fields
  // fill from gate 10 outward to 0..19, then take gates 20 upward.
  if (robots < 15) {
    for (int g = 6; g <= 34; g += 2) gates.push_back(g);
  } else {
    gates = {10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 1, 19, 0};
    for (int g = 20; g < RACE_SLOTS; ++g) gates.push_back(g);
  }
  const std::vector<int>& previous = series.events[series.events_done - 1].result;
  size_t next = 0;
  // Positions run from last to first, with riders on equal positions in series order. If the
  // player won and three robots were 2nd to 4th, the 4th gets gate 6, the 3rd gets 8, the 2nd gets
  // 10 and the player gets 12.
  for (int position = robots; position >= 0; --position)
    for (int rider = 0; rider < series.riders() && next < gates.size(); ++rider)
      if (clamp_position(series, previous[rider]) == position) lineup[gates[next++]] = code_of(rider);
  return lineup;
}

bool series_event_setup(int index, RaceSetup* setup) {
  // A finished series has no events[events_done]; on false the set-up is left untouched.
  if (index < 0 || index >= static_cast<int>(series_list.size()) || series_list[index].finished()) return false;
  const Series& series = series_list[index];
  const SeriesEvent& event = series.events[series.events_done];
  setup->track = event.track;
  setup->race_laps = event.laps;
  const std::array<int32_t, RACE_SLOTS> lineup = series_event_lineup(series);
  // The player's identity from slot 0 is kept and handed to set_lineup along with the series
  // lineup.
  const RiderIdentity player = setup->slots[0].rider;
  setup->set_lineup(lineup.data(), player);
  // Minutes become seconds, divided by dt seconds per tick.
  setup->race_length_ticks = static_cast<int32_t>(event.minutes * 60 / dt);
  setup->skill = series.skill;
  setup->practice = false;
  return true;
}

bool start_series_event(int index, const RaceSetup& player) {
  RaceSetup setup = player;
  if (!series_event_setup(index, &setup)) return false;
  select_track(setup.track);
  // The race's start records any event still in progress, so this one is
  // marked once the race stands.
  if (!start_race(setup)) return false;
  mark_series_event_in_progress(index);
  return true;
}

void mark_series_event_in_progress(int index) {
  if (index < 0 || index >= static_cast<int>(series_list.size())) return;
  in_progress_series = index;
  in_progress_event = series_list[index].events_done;
}

void record_series_result(bool declared) {
  if (in_progress_series < 0 || in_progress_series >= static_cast<int>(series_list.size())) return;
  Series& series = series_list[in_progress_series];
  // If events_done has changed since marking, through recording, reloading or a reset, the mark is
  // dropped unrecorded.
  if (in_progress_event != series.events_done || series.finished()) {
    clear_series_event_in_progress();
    return;
  }
  const RaceResults& r = race.results;
  // Only a declared final result uses the final standings; otherwise the live running order is
  // taken.
  const bool final_order = declared && r.results_final;
  const StandingsEntry* entries = final_order ? r.final_standings : r.standings;
  const int count = final_order ? r.final_standings_count : r.standings_count;
  // Riders not placed below keep the last position, riders() - 1, and share it.
  std::vector<int> result(series.riders(), series.riders() - 1);
  std::vector<bool> placed(series.riders(), false);
  int position = 0;
  for (int k = 0; k < count; ++k) {
    const int slot = entries[k].slot;
    const int rider = series_rider_of(series, slot, placed);
    if (rider < 0 || placed[rider]) continue;
    // In a live order the player counts only when finished with no missed gate. Otherwise the
    // player stays last and the next rider takes this place.
    if (rider == series.player_index() && !final_order) {
      Bike& b = *race.slot_bike[slot];
      if (!is_finished(b) || has_missed_gates(b)) continue;
    }
    // Positions count placed riders only, so bikes outside the series leave no gaps.
    result[rider] = position++;
    placed[rider] = true;
  }
  series.events[series.events_done].result = std::move(result);
  ++series.events_done;
  compute_series_overall(&series);
  // The mark is cleared before writing, so the event is recorded once even if the file cannot be
  // written; the in-memory result stays.
  clear_series_event_in_progress();
  if (!write_series_standings(series)) voxa_log("Can't write %s\n", series.standings_path.c_str());
}

void clear_series_event_in_progress() { in_progress_series = in_progress_event = -1; }

int series_event_in_progress() { return in_progress_series; }

void reset_series_points(int index) {
  if (index < 0 || index >= static_cast<int>(series_list.size())) return;
  Series& series = series_list[index];
  if (in_progress_series == index) clear_series_event_in_progress();
  series.events_done = 0;
  for (SeriesEvent& event : series.events) event.result.clear(), event.overall.clear();
  const std::string home = home_folder();
  // Removes the standings file from the home folder; a failure to remove it is ignored.
  if (!home.empty()) std::remove((home + series.standings_path.substr(1)).c_str());
}

SeriesTable series_table(const Series& series, const std::string& player_number) {
  SeriesTable table;
  char title[1000];
  // %.900s keeps either title within the 1000-byte buffer.
  if (series.finished())
    std::snprintf(title, sizeof title, "%.900s Final Standings", series.title.c_str());
  else
    std::snprintf(title, sizeof title, "Next Event: %.900s", series.events[series.events_done].name.c_str());
  table.title = title;
  table.heads = {"No.", "Total"};
  // Rounds: the events up to and including each round-closing one.
  std::vector<std::pair<int, int>> rounds;
  // Events after the last round-closing event belong to no round and get no column.
  for (int e = 0, first = 0; e < static_cast<int>(series.events.size()); ++e)
    if (series.events[e].closes_round()) {
      rounds.emplace_back(first, e);
      first = e + 1;
      table.heads.push_back("Rd " + std::to_string(rounds.size()));
    }
  for (int rider = 0; rider < series.riders(); ++rider) {
    SeriesTableRow row;
    row.player = rider == series.player_index();
    row.label = row.player ? player_number : std::to_string(series.rider_numbers[rider]);
    for (const auto& [first, last] : rounds) {
      row.rounds.push_back(round_cell(series, first, last, rider));
      // Only rounds whose closing event is recorded add points to the total.
      if (last < series.events_done) {
        const int overall = std::clamp(series.events[last].overall[rider], 0, SERIES_TABLE_SIZE - 1);
        row.total += series.events[last].championship_points[overall];
      }
    }
    table.rows.push_back(std::move(row));
  }
  // The sort is stable, so equal totals keep series order: listed robots first, the player last.
  std::stable_sort(table.rows.begin(), table.rows.end(),
                   [](const SeriesTableRow& a, const SeriesTableRow& b) { return a.total > b.total; });
  return table;
}
