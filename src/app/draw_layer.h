// The renderer as the main loop's drawing table.
#pragma once

struct Window;

// Installs the drawing hooks: OpenGL set-up, the scene from a rider or a
// camera, the heads-up display, the overlays and the title screen, the
// terrain renderer's updates and the render statistics; and the progress
// screen, shown on `window` while races and tracks load.
void install_draw_layer(Window* window);
