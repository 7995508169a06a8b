// The sky box: five faces of a cube around the camera, drawn first and
// behind everything.
#pragma once

// Draws the faces of the loaded track's sky (faces without a texture are
// left out). The model-view matrix holds only the camera's rotation.
void draw_sky();
