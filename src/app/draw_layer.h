// The renderer as the main loop's drawing table.
#pragma once

// Installs the drawing hooks: OpenGL set-up, the scene from a rider or a
// camera, the terrain renderer's updates and the render statistics.
void install_draw_layer();
