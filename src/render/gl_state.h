// Texture binding with memory of what is bound, so repeated binds of the
// same texture cost nothing and every real change is counted for the
// render statistics.
#pragma once

// Binds `id` (0 = none) on texture unit `unit` (0, 1 or 2) and enables or
// disables 2-D texturing there to match.
void bind_texture(int id, int unit = 0);

// Forget what is bound (after code that binds behind our back, such as the
// texture cache's uploads, or at the start of a frame).
void forget_bound_textures();

// The picture a surface shows when its texture could not be loaded: an
// unmistakable checkerboard, so a missing file is seen, not hidden.
int missing_texture();

// Binds `id` on unit 0, or the missing-texture picture when it is 0.
void bind_surface_texture(int id);
