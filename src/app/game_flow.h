// How every race the player starts is set up: New Race, Time Trial,
// Playback Race and a points series event (and its practice) from the
// menus, a race the game server starts, the first race at start-up and the
// "--warp" restart. Each begins with game_race_setup, the one place the
// settings become a RaceSetup, and adds its own rules; a race that stands
// puts the view on its first viewed slot.
#pragma once

#include <cstdint>
#include <string>

#include "race/race_setup.h"

struct CommandLine;
struct GameLoop;

// The races follow this loop's view.
void set_game_flow_loop(GameLoop* loop);

// The settings' share of every race the player starts: the track and laps,
// the player's identity (in every gate, all empty) and tuning, the "Skill"
// setting, "Record Demo", and the robots' practice and learning.
RaceSetup game_race_setup(const std::string& track, int32_t laps);

// The menus' races, on the menu's track (the client leaves any server
// first); false when the race could not start.
bool start_new_race();
bool start_time_trial();
bool start_playback_race(int demo);  // demo_list index
bool enter_series_event(int series);  // series_list index
// The next event's race, not counting for the series.
bool practice_series_event(int series);

// A race the game server started: its part of the set-up (net/client.h)
// with the player's choices.
int start_server_race(const RaceSetup& server);

// Start-up: a race on the track (or of the demo) the command line named,
// or with "--benchmark-race" a robot in every gate.
void start_first_race(const CommandLine& line);

// "--warp": once the leader has done the race's laps, the next race with
// the lineup moved on one gate.
void warp_restart(GameLoop& loop);
