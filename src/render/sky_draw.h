// The sky box: five faces of a cube around the camera, behind everything.
#pragma once

// Draws the faces of the loaded track's sky (faces without a texture are
// left out) where nothing nearer was drawn, writing no depth. The
// model-view matrix holds only the camera's rotation.
void draw_sky();
