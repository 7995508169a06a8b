// The renderer's start-up once the OpenGL context exists: what the driver
// offers, the player's render choices, the shader programs, and the tables
// through which the texture cache, the terrain loader and the race reach
// the card.
#pragma once

void set_up_renderer();
