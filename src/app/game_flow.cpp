/*
 * Turns requests from the menus, the command line and the server into RaceSetups, then starts
 * races with them. Each path builds on game_race_setup and adds its own lineup, length, playback
 * or recording rules before handing the setup to start_race or start_series_event. The menus'
 * paths drop any server connection first. A race that starts moves the view of the loop given to
 * set_game_flow_loop onto the race's first viewed slot, so that call must come first for the view
 * to follow.
 */
#include "app/game_flow.h"

#include <algorithm>

#include "app/command_line.h"
#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "app/menu_lineup.h"
#include "core/messages.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "platform/base/log.h"
#include "race/demo_list.h"
#include "race/demo_playback.h"
#include "race/points_series.h"
#include "race/race_session.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_list.h"

namespace {

// While this is null, races still start but no view is moved.
GameLoop* flow_loop = nullptr;

constexpr const char* DEFAULT_DEMO = "@demos/default.bldemo";
constexpr int32_t PLAYBACK_LAPS = 10;
constexpr int32_t TIME_TRIAL_LAPS = 1000;
constexpr int32_t FIRST_RACE_LAPS = 1000;

// The view follows a race that stands.
bool started(bool stands) {
  if (stands && flow_loop) flow_loop->view.viewed_slot = race.first_viewed_slot;
  return stands;
}

// The menus' races are ridden offline: the client leaves any server first.
void leave_server() {
  const NetworkHooks& network = network_hooks();
  if (network.connected()) network.disconnect();
}

bool start_offline(const RaceSetup& setup) {
  leave_server();
  return start_race(setup) != 0;
}

// A race on the menu's track.
RaceSetup menu_race_setup(int32_t laps) {
  // The menu's selection is clamped into the list: with 3 tracks, a selection of 5 uses index 2.
  // An empty list gives an empty track name.
  const int last = std::max(static_cast<int>(track_list.dirs.size()) - 1, 0);
  const int selected = std::clamp(track_list.selected, 0, last);
  const std::string track = track_list.dirs.empty() ? std::string() : track_list.dirs[static_cast<size_t>(selected)];
  return game_race_setup(track, laps);
}

// The New Race lineup and length, as the menu sets them.
void menu_lineup(RaceSetup* setup, const int32_t* codes) { setup->set_lineup(codes, setup->slots[0].rider); }

// Minutes become whole ticks, truncated. For example, with a dt of 1/128 s, 2 minutes give 120 ×
// 128 = 15360 ticks.
int32_t menu_race_length_ticks() { return static_cast<int32_t>(settings.minutes.value * 60 / dt); }

}  // namespace

void set_game_flow_loop(GameLoop* loop) { flow_loop = loop; }

RaceSetup game_race_setup(const std::string& track, int32_t laps) {
  RaceSetup setup = player_race_setup(settings, track, laps);
  setup.skill = settings.skill.current;
  add_player_choices(&setup, settings, run_settings);
  return setup;
}

bool start_new_race() {
  RaceSetup setup = menu_race_setup(static_cast<int32_t>(settings.laps.value));
  int32_t codes[RACE_SLOTS];
  // Each gate's code is that slot setting's current choice.
  for (int i = 0; i < RACE_SLOTS; ++i) codes[i] = settings.slot[static_cast<size_t>(i)].current;
  menu_lineup(&setup, codes);
  setup.race_length_ticks = menu_race_length_ticks();
  const bool stands = start_offline(setup);
  // The lineup rotates in the settings even when the race failed to start, so the next New Race
  // uses the rotated lineup.
  if (run_settings.rotate_lineup != 0) rotate_menu_lineup(settings, run_settings.rotate_lineup);
  return started(stands);
}

bool start_time_trial() {
  RaceSetup setup = menu_race_setup(TIME_TRIAL_LAPS);
  setup.time_trial = true;
  setup.record = false;  // the best lap is kept as the ghost instead
  return started(start_offline(setup));
}

bool start_playback_race(int demo) {
  // An index outside the demo list starts nothing and leaves any server connection in place.
  if (demo < 0 || demo >= static_cast<int>(demo_list.files.size())) return false;
  // Only playback mode choice 1 races against the demo; otherwise every gate code stays 0.
  const bool race_against = settings.playback_mode.current == 1;
  RaceSetup setup = menu_race_setup(PLAYBACK_LAPS);
  int32_t codes[RACE_SLOTS] = {};
  if (race_against) {
    // The player rides from the first gate the New Race lineup gives a human.
    int gate = 0;
    for (int i = 0; i < RACE_SLOTS; ++i)
      if (settings.slot[static_cast<size_t>(i)].current == SLOT_HUMAN) {
        gate = i;
        break;
      }
    // With no human in the New Race lineup, the player takes gate 0.
    codes[gate] = SLOT_HUMAN;
  }
  menu_lineup(&setup, codes);
  setup.playback_path = "@" + demo_list.files[static_cast<size_t>(demo)];
  // Recording stays on only when racing against the demo and game_race_setup asked for it.
  setup.record = race_against && setup.record;
  // The playback path carries the '@' prefix, so a demo listed as demos/default.bldemo matches
  // DEFAULT_DEMO here.
  if (setup.record && setup.playback_path == DEFAULT_DEMO) {
    post_message("Can't record and play from same file - recording disabled");
    setup.record = false;
  }
  return started(start_offline(setup));
}

bool enter_series_event(int series) {
  leave_server();
  // The event receives the settings' share with an empty track and 0 laps.
  return started(start_series_event(series, game_race_setup("", 0)));
}

bool practice_series_event(int series) {
  RaceSetup setup = game_race_setup("", 0);
  // When series_event_setup cannot fill the event's race, nothing starts and no server connection
  // is dropped.
  if (!series_event_setup(series, &setup)) return false;
  // The event's track becomes the menu's selection before the race starts.
  select_track(setup.track);
  return started(start_offline(setup));
}

int start_server_race(const RaceSetup& server) {
  RaceSetup setup = server;
  // The server's setup is taken as it comes, plus the player's choices. Unlike the menus' races,
  // the connection stays.
  add_player_choices(&setup, settings, run_settings);
  return start_race(setup);
}

void start_first_race(const CommandLine& line) {
  RaceSetup setup = game_race_setup(run_settings.track, FIRST_RACE_LAPS);
  setup.record = false;
  if (line.benchmark_race) {
    int32_t robots[RACE_SLOTS];
    std::fill(robots, robots + RACE_SLOTS, SLOT_ROBOT);
    menu_lineup(&setup, robots);
  } else if (line.has_file_argument) {
    // The demo names the track it was recorded on.
    setup.playback_path = line.file_argument;
    // If the demo does not open, the setup keeps run_settings.track. The playback is closed either
    // way.
    if (open_demo_playback(line.file_argument)) setup.track = race.playback.header.track;
    close_demo_playback();
  } else {
    // Without a demo or a benchmark, slot 0 is a robot in the first race.
    setup.slots[0].code = SLOT_ROBOT;
  }
  // With no track named and none taken from a demo, nothing starts and nothing is logged.
  if (setup.track.empty()) return;
  if (!start_race(setup)) {
    voxa_log("The first race could not start\n");
    return;
  }
  // race_bikes fills the array and returns the rider count that is logged. The gate time is
  // gate_drop_tick × dt seconds.
  Bike* bikes[RACE_SLOTS];
  voxa_log("Race on '%s' with %d riders, the gate drops at %.2f s\n", track().name.c_str(), race_bikes(bikes),
           race.gate_drop_tick * dt);
}

void warp_restart(GameLoop& loop) {
  // A restart needs at least one standing, and a leader whose gates passed add up to the finish
  // lap. Otherwise the current race goes on.
  if (race.results.standings_count == 0) return;
  if (laps_completed_at(race.results.standings[0].gates_passed) < race.finish_lap) return;
  int32_t codes[RACE_SLOTS];
  // Each rider moves on one gate: lineup[i] goes to gate i+1, and the last gate's rider wraps
  // round to gate 0.
  for (int i = 0; i < RACE_SLOTS; ++i) codes[(i + 1) % RACE_SLOTS] = race.lineup[i];
  // The next race uses the same track, with the Laps and Minutes settings of New Race.
  RaceSetup setup = game_race_setup(track().name, static_cast<int32_t>(settings.laps.value));
  menu_lineup(&setup, codes);
  setup.race_length_ticks = menu_race_length_ticks();
  if (!start_race(setup)) voxa_log("The next race could not start\n");
  // The view moves even when the next race failed to start.
  loop.view.viewed_slot = race.first_viewed_slot;
}
