// One view of the race world: sky, terrain, bikes and riders, statues,
// billboards, flaggers, ghosts, the racing-line overlay and lens flares,
// drawn in that order from a camera the two entry points build.
#pragma once

#include "core/vec3.h"

// The window size the scene fills (the main loop's projection call).
void set_scene_viewport(int width, int height);

// From an eye point towards a target, world-up y; no bike is the viewer's.
void draw_scene_chase(const Vec3& eye, const Vec3& target);

// From the helmet of the rider in `slot` (between the rider's two head
// positions by the first-person height setting, pitched down by the
// first-person angle); that slot is drawn in first-person style.
void draw_scene_first_person(int slot);

// Whether the scene is connected to a game server and how old each slot's
// last received state is (the network client fills these in).
struct SceneNetwork {
  bool connected = false;
  const double* state_age = nullptr;
};
void set_scene_network(const SceneNetwork& network);

// Where a scene's drawing time goes: with timing on, the scene waits for
// the card after each phase and adds the phase's seconds here.
enum ScenePhase { PHASE_PREPARE, PHASE_SKY, PHASE_TERRAIN, PHASE_BIKES, PHASE_STATUES, PHASE_BILLBOARDS, PHASE_FLARES, SCENE_PHASES };
struct ScenePhaseTimes {
  bool on = false;
  double seconds[SCENE_PHASES] = {};
};
extern ScenePhaseTimes scene_phase_times;
const char* scene_phase_name(int phase);
