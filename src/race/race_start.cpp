// start_race: tears the previous session down and builds the next one.
#include <algorithm>
#include <cmath>

#include "core/bike_names.h"
#include "core/messages.h"
#include "core/mt19937.h"
#include "core/race_clock.h"
#include "core/units.h"
#include "data/texture_cache.h"
#include "physics/bike.h"
#include "physics/bike_load.h"
#include "physics/bike_setup.h"
#include "physics/bike_tick.h"
#include "physics/physics_world.h"
#include "platform/base/log.h"
#include "race/demo_frame.h"
#include "race/demo_playback.h"
#include "race/demo_recording.h"
#include "race/lap_timing.h"
#include "race/points_series.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "race/robot_roster.h"
#include "race/standings.h"
#include "race/starting_gate.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_load.h"

namespace {

// The gate drop falls in a window: the earliest second, plus up to the spread.
constexpr double GATE_DROP_EARLIEST = 13, GATE_DROP_SPREAD = 2;  // seconds
// A timed race's laps are not known at the start: room for this many more.
constexpr int TIMED_RACE_LAP_ROOM = 40;

void show_progress(const char* text) {
  race_display_hooks().show_progress(text);
}

bool track_loaded() { return !track().terrain.heights.empty(); }

// Between 13 and 15 s after the reset.
int32_t draw_gate_drop_tick() {
  // Thirty-one bits of the generator scaled by 2^-31 give u in [0, 1); for example u = 0.5 gives
  // 14 s, divided by dt to get ticks.
  double u = (mt_next(game_random) & 0x7FFFFFFF) * (1.0 / 2147483648.0);
  return static_cast<int32_t>((GATE_DROP_EARLIEST + GATE_DROP_SPREAD * u) / dt);
}

void tear_down_session() {
  const AutopilotHooks& lines = autopilot_hooks();
  // The racing lines are loaded per track in load_racing_lines, so they are saved and dropped only
  // while a track is loaded.
  if (track_loaded()) {
    show_progress("Remembering lines...");
    lines.save_lines();
    lines.clear_lines();
  }
  close_demo_files();
  show_progress("Cleaning up...");
  voxa_log("Deallocating bikes\n");
  // Every slot is freed, releasing its voice, before the standings are reset.
  for (int slot = 0; slot < RACE_SLOTS; ++slot) free_slot(slot);
  reset_standings();
  voxa_log("Finished deallocating bikes\n");
}

// Keeps the loaded track when it is the wanted one (online, only while its
// ground is as loaded); otherwise loads it. Online ground is locked.
bool load_wanted_track(const std::string& wanted, bool online) {
  Terrain& ground = track().terrain;
  // Offline, the same track is kept even with ruts in its ground; online, modified ground forces a
  // reload.
  const bool keep = track_loaded() && track().name == wanted && !(online && ground.heights_modified);
  if (!keep) {
    if (track_loaded()) UnloadTrack();
    // The texture generation is bumped and the byte count zeroed before the new track loads.
    ++texture_memory.generation;
    texture_memory.bytes = 0;
    // On failure the old track is already unloaded; start_race then closes the demo files and
    // returns 0.
    if (!LoadTrack(wanted)) return false;
  }
  // Set on every start, so an offline race on ground kept from an online one unlocks it.
  track().terrain.deformation_locked = online ? 1 : 0;
  return true;
}

// Codes 6 to 999 come from nowhere; they ride as empty slots.
int32_t known_code(int32_t code) {
  // For example 7 becomes SLOT_EMPTY, while 1005 is kept.
  bool known = (code >= SLOT_EMPTY && code <= SLOT_REMOTE) || code >= SLOT_ROBOT_NUMBER_BASE;
  return known ? code : SLOT_EMPTY;
}

// The lineup as it will ride: a time trial's lone rider, someone in an
// empty lineup, one human at most.
void settle_lineup(const RaceSetup& setup, bool playing) {
  for (int k = 0; k < RACE_SLOTS; ++k)
    race.lineup[k] = setup.time_trial ? (k == 0 ? SLOT_HUMAN : SLOT_EMPTY) : known_code(setup.slots[k].code);
  int first = 0;
  while (first < RACE_SLOTS && race.lineup[first] == SLOT_EMPTY) ++first;
  // A playing demo fills empty slots with its own riders, so an empty lineup stays empty and the
  // view starts at slot 0.
  if (playing) {
    race.first_viewed_slot = first < RACE_SLOTS ? first : 0;
  } else if (first == RACE_SLOTS) {
    // Outside a demo, an empty lineup gets one robot at gate 0.
    race.lineup[0] = SLOT_ROBOT;
    race.first_viewed_slot = 0;
  } else {
    race.first_viewed_slot = first;
  }
  bool human_seen = false;
  // Only the first human is kept and the view moves to it: humans at 3 and 7 leave slot 7 empty
  // and view slot 3.
  for (int k = 0; k < RACE_SLOTS; ++k) {
    if (race.lineup[k] != SLOT_HUMAN) continue;
    if (human_seen) race.lineup[k] = SLOT_EMPTY;
    else race.first_viewed_slot = k;
    human_seen = true;
  }
}

void load_racing_lines() {
  const AutopilotHooks& lines = autopilot_hooks();
  // Skill 2 gives "@" + track name + "/lines_expert".
  std::string path = "@" + track().name + "/" + lines_file_name(race.skill);
  lines.load_lines(path.c_str(), race.skill);
  show_progress("Analyzing lines...");
  // The lines are pruned and the laps planned only after loading.
  lines.prune_lines();
  lines.plan_laps();
}

RiderIdentity robot_identity(const RosterEntry& e) {
  // The field order matches RiderIdentity: bike, the four textures, then number.
  return {e.bike, e.body_texture, e.head_texture, e.bike_texture, e.wheel_texture, e.number};
}

// order holds the roster shuffled in start_race; robots counts only robots whose bike loaded,
// since load_slot increments it.
struct SlotFiller {
  int order[ROSTER_SIZE];
  int robots = 0;       // robots placed so far
  int demo_riders = 0;  // demo riders placed so far
};

// Who rides slot k and how; false when the slot stays empty.
bool choose_rider(const RaceSetup& setup, SlotFiller& fill, int k, RiderIdentity* rider, int* control, int* roster_row) {
  // Humans and remote riders take the setup's identity, robots a roster row, and empty slots the
  // demo's riders in header order.
  const int32_t code = race.lineup[k];
  *roster_row = -1;
  if (code == SLOT_HUMAN) {
    *rider = setup.slots[k].rider;
    *control = CONTROL_LOCAL;
    return true;
  }
  if (code == SLOT_ROBOT || code == SLOT_ROBOT_2_STROKE || code == SLOT_ROBOT_4_STROKE || code >= SLOT_ROBOT_NUMBER_BASE) {
    *roster_row = take_robot(fill.order, fill.robots, code);
    // take_robot returning a negative row leaves the slot empty.
    if (*roster_row < 0) return false;
    *rider = robot_identity(robot_roster()[static_cast<size_t>(*roster_row)]);
    *control = CONTROL_AUTOPILOT;
    return true;
  }
  if (code == SLOT_REMOTE) {
    *rider = setup.slots[k].rider;
    *control = CONTROL_EXTERNAL;
    return true;
  }
  // demo_riders advances when the rider is chosen, even if its bike then fails to load.
  if (code == SLOT_EMPTY && fill.demo_riders < race.playback.demo_rider_count) {
    *rider = race.playback.header.riders[static_cast<size_t>(fill.demo_riders++)];
    *control = CONTROL_EXTERNAL;
    return true;
  }
  return false;
}

void load_slot(const RaceSetup& setup, SlotFiller& fill, int k) {
  RiderIdentity rider;
  int control = CONTROL_EXTERNAL, row = -1;
  // A slot not chosen stays as free_slot left it: no bike, external control.
  if (!choose_rider(setup, fill, k, &rider, &control, &row)) return;
  Bike* b = load_bike(apply_bike_alias(rider.bike.c_str()), k, rider.number.c_str(), rider.body_texture.c_str(),
                      rider.head_texture.c_str(), rider.bike_texture.c_str(), rider.wheel_texture.c_str());
  // A failed load leaves the slot empty with no voice attached.
  if (!b) return;
  engine_voice_hooks().attach(k, *b);
  // Online, the local rider starts from the place the server gave it; every
  // other rider is parked out of the way until its first state arrives.
  StartPose pose = start_pose(k);
  // Online, a local rider at slot 3 with place 10 starts at gate 10; a remote rider at slot 4 is
  // parked at x 20, z 5, heading 0.
  if (setup.online) pose = control == CONTROL_LOCAL ? start_pose(setup.local_start_place >= 0 ? setup.local_start_place : k)
                                                    : StartPose{5.0 * k, 5.0, 0.0};
  place_bike(*b, pose.x, pose.z, pose.heading);
  for (int body = 0; body < BODY_COUNT; ++body) {
    // External bodies stay disabled because their state comes from outside the world step.
    if (control == CONTROL_EXTERNAL) dBodyDisable(bike_body(*b, body));
    else dBodyEnable(bike_body(*b, body));
  }
  // A timed race reserves room for 40 laps beyond race_laps; a race by laps reserves race_laps.
  reserve_timing_log(*b, race.race_length_ticks > 0 ? race.race_laps + TIMED_RACE_LAP_ROOM : race.race_laps);
  race.slot_bike[k] = b;
  race.slot_control[k] = control;
  race.slot_rider[k] = rider;
  if (row >= 0) {
    const AutopilotHooks& autopilot = autopilot_hooks();
    // Practice gives every robot the "tester" personality instead of its roster one.
    const char* personality = race.practice ? "tester" : robot_roster()[static_cast<size_t>(row)].personality.c_str();
    autopilot.set_personality(*b, personality);
    ++fill.robots;
  }
}

void fix_race_length() {
  // A timed race leaves both laps unknown until the standings set them; by laps, halfway is the
  // rounded-up half: 5 laps give 3, 4 give 2.
  if (race.race_length_ticks != 0) {
    race.finish_lap = race.halfway_lap = LAP_NOT_YET_KNOWN;
  } else {
    race.finish_lap = race.race_laps;
    race.halfway_lap = (race.race_laps + 1) / 2;
  }
}

// With no standings yet, slot 0 is taken.
int leader_slot() { return race.results.standings_count > 0 ? race.results.standings[0].slot : 0; }

}  // namespace

int start_race(const RaceSetup& setup) {
  record_series_result(false);
  show_progress("Resetting...");
  SlotFiller fill;
  // Seeded from the clock before it is reset, so the roster order depends on where the last race's
  // clock stopped.
  mt_seed(game_random, static_cast<uint32_t>(race_clock));
  shuffle_roster(game_random, fill.order);
  tear_down_session();

  race_clock = 0;
  race.race_length_ticks = setup.race_length_ticks;
  race.race_laps = setup.race_laps;
  race.skill = setup.skill;
  race.practice = setup.practice;
  race.learning = setup.learning;
  race.start_signal_tick = START_SIGNAL_TICKS;
  race.gate_drop_tick = draw_gate_drop_tick();
  // A server tick of -1 keeps the drawn drop.
  if (setup.online && setup.gate_drop_tick >= 0) race.gate_drop_tick = setup.gate_drop_tick;
  race.time_trial = setup.time_trial;

  std::string wanted = setup.track;
  bool playing = false;
  if (!setup.playback_path.empty()) {
    // A demo that fails to open leaves the race on setup.track with no playback.
    playing = open_demo_playback(setup.playback_path) != 0;
    if (playing) wanted = race.playback.header.track;
  }
  // The bikes are already freed, so a failed load leaves no session and returns 0.
  if (!load_wanted_track(wanted, setup.online)) {
    close_demo_files();
    return 0;
  }

  settle_lineup(setup, playing);
  if (race.time_trial) {
    // A time trial's clock starts at TIME_TRIAL_START_TICKS instead of 0.
    race_clock = TIME_TRIAL_START_TICKS;
    race.results.time_trial_best_lap = race.results.time_trial_last_lap = 0;
  }
  load_racing_lines();

  show_progress("Loading bikes...");
  for (int k = 0; k < RACE_SLOTS; ++k) load_slot(setup, fill, k);

  if (setup.record)
    start_demo_recording(race.time_trial                ? track_demo_path(track().name, "lastlap.bldemo")
                         : setup.record_path.empty() ? std::string(DEFAULT_DEMO_PATH)
                                                     : setup.record_path);
  reset_roost(race.roost);
  autopilot_hooks().forget_line_picks();

  // What this race draws is taken before the clean-up, so whatever the
  // last race used too stays on the card.
  race_display_hooks().attach_race_art();
  // Usage is reported before the unused textures are cleaned up.
  post_message("%d MB texture memory used", static_cast<int>(texture_memory.bytes >> 20));
  clean_up_textures();
  race_display_hooks().purge_models();

  fix_race_length();
  raise_gate_bars();
  if (race.time_trial) restart_time_trial_attempt();

  // The first demo frame is written and read at the starting tick, before the first standings.
  record_demo_tick();
  play_demo_tick();

  race.results.results_final = false;
  update_standings(race_clock);
  // A viewed slot whose bike did not load falls back to the leader's slot.
  if (!race.slot_bike[race.first_viewed_slot]) race.first_viewed_slot = leader_slot();
  // Contacts left from the previous session are dropped before the first tick.
  dJointGroupEmpty(physics.contacts);
  Bike* viewed = race.slot_bike[race.first_viewed_slot];
  // Tuning is applied only when the viewed bike is the local rider's.
  if (viewed && race.slot_control[race.first_viewed_slot] == CONTROL_LOCAL && setup.player_tuning)
    apply_tuning(*viewed, *setup.player_tuning);
  publish_rider_snapshots();
  return 1;
}
