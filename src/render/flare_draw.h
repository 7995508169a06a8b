// Lens flares of the track's lighting: each one tested against the
// finished picture (a bright pixel under it, nothing in front) and drawn
// additively over the screen.
#pragma once

// Draws every visible flare. Runs last in the scene, with the camera set;
// `viewport_width` and `viewport_height` in pixels.
void draw_lens_flares(int viewport_width, int viewport_height);
