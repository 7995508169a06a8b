// The robots' racing lines drawn over the scene (super-debug): every
// stored line as a strip fading with distance from the camera. The lines
// belong to the auto pilot, a layer beside the renderer: the game hands
// them over through a function that draws each one as a strip.
#pragma once

#include <cstddef>

// One strip of `count` points; each point's x, y and z are the first three
// floats of a record `stride` bytes long.
void draw_line_strip(const float* first, int count, size_t stride);

// Installs the function that calls draw_line_strip once for every stored
// line; until then there are none.
void set_racing_line_source(void (*draw_each_line)());

void draw_racing_lines();
