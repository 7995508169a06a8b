// The track's standing scenery: statues (lit models with their maps) and
// billboards (upright pictures facing the camera, drawn back to front).
#pragma once

// Takes the statues' models from the model cache (at a race start, and
// whenever the loaded track changed).
void attach_statue_models();

// Statues, lit and blended; distant statues are left out at low model
// detail.
void draw_statues();

// Billboards in front of the camera, back to front, batched by texture.
void draw_billboards();
