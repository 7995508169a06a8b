/*
 * Parses bermline-sim's command line into SimOptions. Flag options are matched first, then the
 * options that take a value. Each value is checked by whole_number, real_number, parse_lineup or
 * the skill list, and the first unknown option, missing value or bad value stops parsing with a
 * message in error. --help returns false with an empty error. Repeated --list and --broadcast
 * collect every value, while any other repeated option keeps its last value.
 */
#include "sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/base/command_args.h"
#include "race/race_session.h"

namespace {

// Accepts only a full base-10 integer in [low, high]: "12" passes, while "12x", "" and any value
// that overflows long fail, the last through the errno that strtol sets.
bool whole_number(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

// Works like whole_number for reals and also refuses inf and nan; strtod accepts forms such as
// "1e3".
bool real_number(const char* text, double low, double high, double* out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
  *out = v;
  return true;
}

// Reads comma-separated slot codes into lineup from slot 0 and leaves the remaining slots
// SLOT_EMPTY. Each code must be a whole number in 0..1099 that is at most SLOT_ROBOT_4_STROKE or
// at least SLOT_ROBOT_NUMBER_BASE. An empty code, as in "1,,2", fails, and so do more than
// RACE_SLOTS codes.
bool parse_lineup(const char* text, int32_t lineup[RACE_SLOTS]) {
  std::fill(lineup, lineup + RACE_SLOTS, SLOT_EMPTY);
  std::string codes = text;
  size_t from = 0;
  // The condition from <= size lets a trailing comma produce one last empty code, which then
  // fails.
  for (int slot = 0; from <= codes.size(); ++slot) {
    size_t comma = codes.find(',', from);
    std::string code = codes.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    long v;
    if (slot >= RACE_SLOTS || !whole_number(code.c_str(), 0, 1099, &v)) return false;
    bool known = v <= SLOT_ROBOT_4_STROKE || v >= SLOT_ROBOT_NUMBER_BASE;
    if (!known) return false;
    lineup[slot] = static_cast<int32_t>(v);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}

}  // namespace

bool parse_sim_options(int argc, char** argv, SimOptions* o, std::string* error) {
  static const char* const VALUE_OPTIONS[] = {"--track", "--data",    "--home",    "--record",      "--play",
                                              "--robots", "--lineup", "--laps",    "--minutes",     "--max-seconds",
                                              "--skill", "--erode", "--roostfrequency", "--ground-diff", "--series",
                                              "--connect", "--password", "--fake-lag", "--fake-loss", "--net-trace",
                                              "--list", "--broadcast"};
  ArgCursor cursor{argv + 1, argc - 1};
  while (cursor.left > 0) {
    // --help leaves error empty, so false with an empty error marks a help request rather than a
    // mistake.
    if (match_option(&cursor, "--help", nullptr)) {
      *error = "";
      return false;
    }
    if (match_option(&cursor, "--practice", nullptr)) {
      o->practice = true;
      continue;
    }
    if (match_option(&cursor, "--lan", nullptr)) {
      o->lan = true;
      continue;
    }
    if (match_option(&cursor, "--robot", nullptr)) {
      o->robot = true;
      continue;
    }
    if (match_option(&cursor, "--nolearn", nullptr)) {
      o->learning = false;
      continue;
    }
    const char* name = nullptr;
    const char* value = nullptr;
    for (const char* option : VALUE_OPTIONS)
      if (match_option(&cursor, option, &value)) {
        name = option;
        break;
      }
    if (!name) {
      // After end_of_options, even an argument that starts with '-' is reported as unexpected
      // rather than as an unknown option.
      const char* arg = take_argument(&cursor);
      if (!arg) break;  // a lone "--" ended the options
      *error = std::string(arg[0] == '-' && !cursor.end_of_options ? "unknown option '" : "unexpected argument '") + arg + "'";
      return false;
    }
    if (!value) {
      *error = std::string("missing value for ") + name;
      return false;
    }
    long n = 0;
    bool ok = true;
    if (std::strcmp(name, "--track") == 0) o->track = value;
    else if (std::strcmp(name, "--data") == 0) o->data_dir = value;
    else if (std::strcmp(name, "--home") == 0) o->home_dir = value;
    else if (std::strcmp(name, "--record") == 0) o->record_file = value;
    else if (std::strcmp(name, "--play") == 0) o->play_file = value;
    else if (std::strcmp(name, "--ground-diff") == 0) o->ground_diff_file = value;
    else if (std::strcmp(name, "--series") == 0) o->series_file = value;
    else if (std::strcmp(name, "--connect") == 0) o->connect = value;
    else if (std::strcmp(name, "--password") == 0) o->password = value;
    else if (std::strcmp(name, "--net-trace") == 0) o->trace_file = value;
    else if (std::strcmp(name, "--list") == 0) o->list_servers.push_back(value);
    else if (std::strcmp(name, "--broadcast") == 0) o->broadcast.push_back(value);
    else if (std::strcmp(name, "--fake-lag") == 0) ok = real_number(value, 0, 1000, &o->fake_lag_ms);
    else if (std::strcmp(name, "--fake-loss") == 0) {
      ok = whole_number(value, 0, 100, &n);
      o->fake_loss_percent = static_cast<int>(n);
    }
    else if (std::strcmp(name, "--erode") == 0) ok = real_number(value, 0, 1, &o->erosion);
    else if (std::strcmp(name, "--roostfrequency") == 0) {
      ok = whole_number(value, 0, 1000, &n);
      o->roost_frequency = static_cast<int>(n);
    }
    else if (std::strcmp(name, "--robots") == 0) {
      ok = whole_number(value, 0, RACE_SLOTS, &n);
      if (ok) {
        std::fill(o->lineup, o->lineup + RACE_SLOTS, SLOT_EMPTY);
        // --robots N fills the first N slots with robots and empties the rest: 3 gives robots in
        // slots 0 to 2.
        std::fill(o->lineup, o->lineup + n, SLOT_ROBOT);
        o->lineup_given = true;
      }
    } else if (std::strcmp(name, "--lineup") == 0) {
      ok = parse_lineup(value, o->lineup);
      o->lineup_given = ok;
    } else if (std::strcmp(name, "--laps") == 0) {
      ok = whole_number(value, 0, 1000, &n);
      o->laps = static_cast<int>(n);
    } else if (std::strcmp(name, "--minutes") == 0) {
      ok = real_number(value, 0, 600, &o->minutes);
    } else if (std::strcmp(name, "--max-seconds") == 0) {
      ok = real_number(value, 0, 1e6, &o->max_seconds);
    } else {  // --skill
      static const char* const skills[] = {"novice", "amateur", "expert"};
      ok = false;
      for (int s = 0; s < 3; ++s)
        if (std::strcmp(value, skills[s]) == 0) {
          o->skill = s;
          ok = true;
        }
    }
    if (!ok) {
      *error = std::string("bad value '") + value + "' for " + name;
      return false;
    }
  }
  return true;
}
