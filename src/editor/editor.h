// The track editor: tools that change the loaded track's ground, tile
// map, timing gates, start positions, scenery and decals, in parts of one
// job each (history, brushes, placements, saving), and the state they
// share. No window is needed: the editor's view (editor_view.cpp) drives
// them from the mouse and keys.
#pragma once

#include <string>
#include <vector>

#include "editor/brushes.h"
#include "editor/editor_save.h"
#include "editor/history.h"
#include "editor/placements.h"
#include "editor/track_pov.h"

enum EditorTool {
  TOOL_RAISE,    // lifts the ground under the brush
  TOOL_LOWER,    // digs it
  TOOL_SMOOTH,   // pulls every vertex towards its neighbours' mean
  TOOL_FLATTEN,  // pulls the ground towards the height where the stroke began
  TOOL_RAMP,     // a straight ramp between two points, the brush wide
  TOOL_PAINT,    // paints tiles of the chosen ground with transitions
  TOOL_GATE,     // places, moves, turns and deletes timing gates
  TOOL_START,    // places, moves, turns and deletes start positions
  TOOL_SMUDGE,   // drags the ground along with the pointer
  TOOL_FLOW,     // lets material run downhill, volume kept
  TOOL_SCENERY,  // places, moves, turns and deletes the track's billboards and statues
  TOOL_COPY,     // copies the ground from the chosen source to under the brush
  TOOL_DECALS,   // places, moves, turns and deletes the pictures painted on the ground
  EDITOR_TOOL_COUNT
};

// The tool's name as the help line shows it.
const char* editor_tool_name(int tool);

struct Brush {
  float radius = 8.0f;    // world units
  float strength = 6.0f;  // raise and lower: height per second at the centre
};

struct EditorState {
  int tool = TOOL_RAISE;
  Brush brush;
  int paint_kind = 0;  // tile kind the paint tool lays
  float flatten_height = 0.0f;
  // The copy brush's source, chosen before a stroke; during a stroke the
  // ground under the brush takes the shape found at the same offset from
  // where the stroke began, lifted to sit on the ground there.
  bool copy_source_set = false;
  float copy_source_x = 0.0f, copy_source_z = 0.0f;
  bool copy_started = false;
  float copy_dx = 0.0f, copy_dz = 0.0f, copy_lift = 0.0f;
  // Where the smudge tool last touched the ground in this stroke.
  bool smudge_started = false;
  float smudge_x = 0.0f, smudge_z = 0.0f;
  // The ramp's first point, once chosen.
  bool ramp_started = false;
  float ramp_x = 0.0f, ramp_z = 0.0f, ramp_height = 0.0f;
  int selected_gate = -1;
  int selected_start = -1;

  // The track as it was when the open stroke began.
  bool stroking = false;
  std::vector<float> base_heights;
  std::vector<uint8_t> base_shading;
  std::vector<uint8_t> base_tiles;
  TimingCopy base_timing;
  SceneryCopy base_scenery;
  SceneryPick selected_scenery;
  std::vector<Decal> base_decals;
  int selected_decal = -1;

  std::vector<EditStep> undo_steps, redo_steps;
  // What changed since the last save (or load).
  bool ground_changed = false;
  bool timing_changed = false;
  bool scenery_changed = false;
  bool decals_changed = false;
  // The ground changed since the renderer last rebuilt it, within this
  // rectangle of vertices (inclusive).
  bool renderer_stale = false;
  int stale_i0 = 0, stale_j0 = 0, stale_i1 = -1, stale_j1 = -1;
  std::string last_message;
};

EditorState& editor();

// Forgets the history and the selections: a track was loaded or released.
void editor_reset();

// Posts a message and keeps it for the help display.
void editor_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
