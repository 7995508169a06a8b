// The editor's placements: timing gates, start positions, the track's own
// billboards and statues, and decals, each placed, moved, turned and
// deleted as one undo step (or as part of an open stroke).
#pragma once

// A billboard or statue of the track's own files, by its table index.
struct SceneryPick {
  bool statue = false;
  int index = -1;  // -1: none
};

// Gates and start positions: an edit that would leave the track unloadable
// is refused with a message and changes nothing. A new gate goes into
// every lap right after the gate nearest to it.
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
// field).
SceneryPick scenery_near(float x, float z, float reach);
bool move_scenery(SceneryPick pick, float x, float z);
bool turn_scenery(SceneryPick pick, float radians);
bool delete_scenery(SceneryPick pick);
// A new billboard (statue) like the picked one at (x, z); its index, or -1.
int copy_billboard(SceneryPick pick, float x, float z);
int copy_statue(SceneryPick pick, float x, float z);

// Decals: the one whose centre is nearest to (x, z) within `reach`, or -1;
// a new one like decal `like` at (x, z) (its index, or -1); moved, turned
// and deleted; a save writes the decals file.
int decal_near(float x, float z, float reach);
int copy_decal(int like, float x, float z);
bool move_decal(int decal, float x, float z);
bool turn_decal(int decal, float radians);
bool delete_decal(int decal);
