// The editor's parts change the loaded track through these: copies of its
// timing, scenery and decals for the history, putting them back, and what
// must follow a change (the light and the renderer after the ground,
// scenery and starting gates standing on it).
#pragma once

#include <cstddef>
#include <vector>

#include "editor/history.h"
#include "track/terrain.h"

inline size_t vertex_index(const Terrain& t, int i, int j) {
  return static_cast<size_t>(i) + static_cast<size_t>(t.grid_size) * static_cast<size_t>(j);
}

// The ground's height at (x, z).
float ground_at(float x, float z);

TimingCopy copy_timing();
// Puts the timing back, with its lap counts and the starting-gate models.
void restore_timing(const TimingCopy& c);
// Every start position's starting-gate model in front of it; the models of
// deleted positions off the field.
void place_start_models();

SceneryCopy copy_scenery();
// The same billboards and statues in the same places (heights left out:
// scenery follows the ground by itself, so a ground edit is no scenery edit).
bool same_scenery(const SceneryCopy& a, const SceneryCopy& b);
// Puts the track's billboards and statues back; records placed since the
// copy leave the field (they stay in the tables).
void restore_scenery(const SceneryCopy& c);
// Billboards and statues stand on the ground: after it changed they follow it.
void scenery_follows_ground();

bool same_decals(const std::vector<Decal>& a, const std::vector<Decal>& b);
// Puts the decal table back, its buckets listed again and the ground under
// every decal that moved, came or went drawn again.
void restore_decals(const std::vector<Decal>& decals);

// The heights of the vertex rectangle (inclusive) changed: the ground as
// loaded (the floor of ruts) follows, the range widens, the light is worked
// out again and the renderer told.
void ground_changed_in(int i0, int j0, int i1, int j1);
// The renderer must work the ground's detail out again over these vertices.
void mark_stale(int i0, int j0, int i1, int j1);
