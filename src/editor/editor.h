// The track editor's core: tools that change the loaded track's ground,
// tile map, timing gates and start positions, an undo history many steps
// deep, the checks that keep a track loadable, and saving the changed files
// into the track's copy in the home folder. No window is needed: the
// editor's view (editor_view.cpp) drives these from the mouse and keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "track/scenery.h"
#include "track/terrain.h"
#include "track/timing_gates.h"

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

// The editable state of the timing gates, as one step of history keeps it.
struct TimingCopy {
  std::vector<StartPosition> start_positions;
  std::vector<TimingGate> gates;
  std::vector<int32_t> lap_sequence;
  int first_lap_count = 0;
  int normal_lap_count = 0;
  bool operator==(const TimingCopy& o) const;
};

// The track's own billboards and statues (from the scenery marks on), as
// one step of history keeps them; the decals are kept whole.
struct SceneryCopy {
  std::vector<Billboard> billboards;
  std::vector<Statue> statues;
};

// A billboard or statue of the track's own files, by its table index.
struct SceneryPick {
  bool statue = false;
  int index = -1;  // -1: none
};

// One undoable edit: the rectangles of vertices and tiles it changed, with
// their bytes before and after, and the timing before and after.
struct EditStep {
  int i0 = 0, j0 = 0, i1 = -1, j1 = -1;  // vertices, inclusive; empty when i1 < i0
  std::vector<float> heights_before, heights_after;
  std::vector<uint8_t> shading_before, shading_after;
  int tx0 = 0, tz0 = 0, tx1 = -1, tz1 = -1;  // tiles, inclusive
  std::vector<uint8_t> tiles_before, tiles_after;
  bool timing_changed = false;
  TimingCopy timing_before, timing_after;
  bool scenery_changed = false;
  SceneryCopy scenery_before, scenery_after;
  bool decals_changed = false;
  std::vector<Decal> decals_before, decals_after;
};

constexpr int EDITOR_UNDO_STEPS = 200;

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

// A stroke groups everything done between its begin and end into one undo
// step (nothing is recorded when nothing changed).
void begin_stroke();
void end_stroke();

// One dab of a height tool at (x, z) lasting `seconds` (raise, lower,
// smooth, flatten, flow, copy; smudge drags the ground by the way the
// pointer moved since its last dab of the stroke); paint lays the paint
// kind on the tiles under the brush.
void brush_dab(int tool, float x, float z, float seconds);
// The vertices within the brush radius of the segment from (x0, z0) to
// (x1, z1) are pulled onto the straight ramp from height h0 to h1 (fully
// within half the radius, fading out beyond).
void make_ramp(float x0, float z0, float h0, float x1, float z1, float h1);
// Sets the tiles under the brush at (x, z) to `kind`, with transitions.
void paint_tiles(float x, float z, int kind);

// Gates and start positions. Each is one undo step; an edit that would
// leave the track unloadable is refused with a message and changes nothing.
// A new gate goes into every lap right after the gate nearest to it.
bool add_gate(float x, float z);
bool move_gate(int gate, float x, float z);
bool turn_gate(int gate, float radians);
bool delete_gate(int gate);
bool add_start(float x, float z);
bool move_start(int start, float x, float z);
bool turn_start(int start, float radians);
bool delete_start(int start);
// The gate or start position whose centre is nearest to (x, z) within
// `reach`, or -1.
int gate_near(float x, float z, float reach);
int start_near(float x, float z, float reach);

// Billboards and statues of the track's own files: the one nearest to
// (x, z) within `reach`; moved (staying `lift` above the ground), turned
// (statues) and deleted (dropped from the saved files and taken off the
// field). Each is one undo step unless a stroke is open.
SceneryPick scenery_near(float x, float z, float reach);
bool move_scenery(SceneryPick pick, float x, float z);
bool turn_scenery(SceneryPick pick, float radians);
bool delete_scenery(SceneryPick pick);
// A new billboard (statue) like the picked one at (x, z); its index, or -1.
int copy_billboard(SceneryPick pick, float x, float z);
int copy_statue(SceneryPick pick, float x, float z);

// Decals: the one whose centre is nearest to (x, z) within `reach`, or -1;
// a new one like decal `like` at (x, z) (its index, or -1); moved, turned
// and deleted. Each is one undo step unless a stroke is open; a save
// writes the decals file.
int decal_near(float x, float z, float reach);
int copy_decal(int like, float x, float z);
bool move_decal(int decal, float x, float z);
bool turn_decal(int decal, float radians);
bool delete_decal(int decal);

// Where the copy brush takes the ground from (off the field: refused).
bool set_copy_source(float x, float z);

bool editor_undo();
bool editor_redo();

// "" when the track as it stands would load and race; otherwise what is wrong.
std::string check_track();

// Writes every changed file of the loaded track into its home-folder copy:
// all files go to temporary names first and are renamed over the old ones
// only when every one was written, so a failed save keeps the last good
// track. Refuses a track that check_track() rejects. Updates the track hash.
bool save_edited_track();

// Posts a message and keeps it for the help display.
void editor_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The scene text of "track.pov" for a ray tracer: the height field read
// from "terrain.png" beside it (scaled to the field and its height range),
// every statue's model as a mesh placed by its frame, the track's
// billboards as upright coloured panels, a sun and a camera.
std::string track_pov_text();
// Writes "track.pov" and its "terrain.png" into the home folder's
// "export/<track>/" (never into the track itself); false when either fails.
bool export_track_pov();
