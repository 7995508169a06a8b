// Lit, textured surfaces (bikes, riders, statues): the texture on unit 0
// and, with shader programs, the normal map on unit 1 and the specular map
// on unit 2, with the program that uses what is present.
#pragma once

struct SurfaceTextures;

// Binds the surface's textures and picks its program: specular map ->
// "norm_spec_lit", normal map only -> "norm_lit", neither -> "lit";
// without shaders the fixed-function pipeline.
void use_surface(const SurfaceTextures& surface);

// Back to one texture unit and the fixed-function pipeline.
void end_surfaces();
