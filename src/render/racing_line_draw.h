// The robots' racing lines drawn over the scene (super-debug): every
// stored line as a strip fading with distance from the camera.
#pragma once

void draw_racing_lines();
