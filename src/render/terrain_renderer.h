// The terrain renderer as the rest of the game sees it: installed into the
// terrain loader once a context exists, it keeps the level-of-detail tree,
// the ground texture cache, the chunk and low-detail textures of the loaded
// ground, and draws it for the scene camera.
#pragma once

// Installs the loader's table (level of detail after the heights, low
// detail textures after the tile map, caches after the shadows, dirty marks
// for decals, release).
void install_terrain_renderer();

// Before a scene draw: re-renders dirty chunks, moves the cache windows to
// the camera and renders at most one cache tile.
void prepare_terrain_frame();

// Draws the ground for the scene camera (the model-view matrix holds the
// camera's rotation and translation).
void draw_terrain();

// Once per frame: a budgeted error update (1000 units), or with `complete`
// an unlimited one, then one low-detail refresh.
void update_terrain_detail(bool complete);
// The heights of the vertex rectangle (inclusive) changed: the level of
// detail is worked out again there (as a complete update would find it),
// then one low-detail refresh.
void update_terrain_detail_region(int i0, int j0, int i1, int j1);
