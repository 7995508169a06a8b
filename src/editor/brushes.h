// The editor's brushes: the height tools (raise, lower, smooth, flatten,
// smudge, flow, copy), the ramp and the tile paint, each within the brush's
// radius of where it is used and fading out towards its rim.
#pragma once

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
// Where the copy brush takes the ground from (off the field: refused).
bool set_copy_source(float x, float z);
