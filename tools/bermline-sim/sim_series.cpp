/*
 * Races a points series headless and prints each event's lineup and standings, then the
 * championship table. find_series resolves the command-line name to an index into the global
 * series_list, adding a series read from disk when none of the game data matches. run_series
 * starts the autopilot, race core and coaches once, then races events until the series reports
 * itself finished. For each event it ticks until a result is declared or the per-event cap is
 * reached, then records the result. series_table_text lays out the final table in right-aligned
 * columns.
 */
#include "sim_series.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "autopilot/autopilot.h"
#include "autopilot/coach.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "race/points_series.h"
#include "race/race_core.h"
#include "race/race_session.h"
#include "sim_options.h"
#include "sim_run.h"

namespace {

// The series named on the command line: a series of the game data (by
// its path, or its file name), else a file on disk whose standings go to
// the home folder under its file name.
int find_series(const std::string& name) {
  // A name matches a series either by its whole path or by the part after its last slash, so
  // "cup.series" matches "series/cup.series".
  load_series();
  for (size_t k = 0; k < series_list.size(); ++k) {
    const std::string& path = series_list[k].path;
    const size_t slash = path.find_last_of('/');
    if (path == name || (slash != std::string::npos && path.compare(slash + 1, std::string::npos, name) == 0))
      return static_cast<int>(k);
  }
  Series series;
  // When no loaded series matches, the name is read as a file on disk; -1 if that read fails.
  if (!read_series_file(name, &series)) return -1;
  const size_t slash = name.find_last_of('/');
  // For "dir/cup.series" the standings path becomes "@cup.series_standings".
  std::string standings(1, '@');
  standings.append(name, slash == std::string::npos ? 0 : slash + 1);
  series.standings_path = std::move(standings) + "_standings";
  read_series_standings(&series);
  series_list.push_back(std::move(series));
  return static_cast<int>(series_list.size()) - 1;
}

// "gate:who" for every filled gate: the robot's number, or "you".
std::string lineup_text(const std::array<int32_t, RACE_SLOTS>& lineup) {
  // Gates are printed from 1. A lineup with the human in the first gate, the second gate empty and
  // robot 7 in the third prints "gates 1:you 3:#7".
  std::string text = "gates";
  for (int gate = 0; gate < RACE_SLOTS; ++gate) {
    if (lineup[gate] == SLOT_EMPTY) continue;
    text += ' ';
    text += std::to_string(gate + 1);
    text += ':';
    if (lineup[gate] == SLOT_HUMAN) {
      text += "you";
    } else {
      text += '#';
      text += std::to_string(lineup[gate] - SLOT_ROBOT_NUMBER_BASE);
    }
  }
  return text + "\n";
}

}  // namespace

std::string series_table_text(const SeriesTable& table) {
  // Each column starts as wide as its heading and widens to its widest cell; cells past the last
  // heading are dropped. Cells are right-aligned and the player's label gets a '*'.
  std::vector<size_t> width(table.heads.size());
  for (size_t c = 0; c < table.heads.size(); ++c) width[c] = table.heads[c].size();
  auto cells_of = [](const SeriesTableRow& row) {
    std::vector<std::string> cells = {row.label + (row.player ? "*" : ""), std::to_string(row.total)};
    cells.insert(cells.end(), row.rounds.begin(), row.rounds.end());
    return cells;
  };
  for (const SeriesTableRow& row : table.rows) {
    const std::vector<std::string> cells = cells_of(row);
    for (size_t c = 0; c < cells.size() && c < width.size(); ++c) width[c] = std::max(width[c], cells[c].size());
  }
  auto line_of = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < cells.size() && c < width.size(); ++c) {
      if (c) line += " | ";
      line += std::string(width[c] - cells[c].size(), ' ') + cells[c];
    }
    return line + "\n";
  };
  std::string text = table.title + "\n" + line_of(table.heads);
  for (const SeriesTableRow& row : table.rows) text += line_of(cells_of(row));
  return text;
}

int run_series(const SimOptions& o, std::FILE* out, std::FILE* err) {
  const int index = find_series(o.series_file);
  if (index < 0) {
    std::fprintf(err, "bermline-sim: can't read series '%s'\n", o.series_file.c_str());
    return 1;
  }
  // Set before start_race_core, so every event of the series uses the same learning choice.
  run_settings.learning = o.learning;
  install_autopilot();
  start_race_core();
  reset_coaches();
  // The cap applies to each event separately, not to the series as a whole.
  const int64_t most_ticks = static_cast<int64_t>(o.max_seconds / dt);
  // The coach rides the player's gate as the configuration sets him up.
  RaceSetup player = player_race_setup(settings, "", 0);
  add_player_choices(&player, settings, run_settings);
  int status = 0;
  // A failed start breaks out with status 1, but the core is still stopped and the table still
  // printed.
  while (!series_list[index].finished()) {
    const Series& series = series_list[index];
    // events_done indexes the next event to race.
    const SeriesEvent& event = series.events[series.events_done];
    std::fprintf(out, "Event %d of %zu: %s (%s)\n", series.events_done + 1, series.events.size(), event.name.c_str(),
                 event.track.c_str());
    std::fputs(lineup_text(series_event_lineup(series)).c_str(), out);
    if (!start_series_event(index, player)) {
      std::fprintf(err, "bermline-sim: can't start the event on '%s'\n", event.track.c_str());
      status = 1;
      break;
    }
    const int32_t first_tick = race_clock;
    while (race_clock - first_tick < most_ticks && !race.results.results_final) {
      drive_coaches();
      race_tick();
    }
    std::fputs(standings_text().c_str(), out);
    // A race cut short by --max-seconds counts as it stands.
    record_series_result(false);
  }
  stop_race_core();
  // The player's number from settings goes to series_table; rows flagged as the player's are
  // printed with a '*'.
  std::fputs(series_table_text(series_table(series_list[index], settings.number.text)).c_str(), out);
  return status;
}
