// The shading a ground change leaves to settle: vertices keep their stored
// shading's distance from their light while the heights around them move,
// and are re-lit once when the changes stop.
#pragma once

#include "track/terrain.h"

// Sizes the record once (no allocation after that).
void prepare_pending_shading(PendingShading& p);
// Settles everything pending when fewer than `vertices` entries are free.
void make_room_for_pending_shading(Terrain& t, int vertices);
// The entry of vertex (i, j), inside the grid, added with its distance
// now when new (make room first).
int pending_shading_entry(Terrain& t, int i, int j);
