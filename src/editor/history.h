// The editor's history: strokes grouping every change between their
// begin and end into one step, each step holding the rectangles of
// vertices and tiles it changed (before and after) and the timing,
// scenery and decals when they changed; undo and redo 200 steps deep.
#pragma once

#include <cstdint>
#include <vector>

#include "track/scenery.h"
#include "track/terrain.h"
#include "track/timing_gates.h"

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

// A stroke groups everything done between its begin and end into one undo
// step (nothing is recorded when nothing changed).
void begin_stroke();
void end_stroke();

bool editor_undo();
bool editor_redo();
