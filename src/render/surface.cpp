/*
 * Binds a surface's textures and picks the shader program that uses them; end_surfaces clears
 * units 1 and 2 and returns to program 0.
 */
#include "render/surface.h"

#include "render/bike_art_cache.h"
#include "render/gl_caps.h"
#include "render/gl_state.h"
#include "render/shader_programs.h"

void use_surface(const SurfaceTextures& surface) {
  bind_surface_texture(surface.texture);
  if (!shaders_active()) return;
  bind_texture(surface.normal_map, 1);
  bind_texture(surface.specular_map, 2);
  // A specular map without a normal map falls through to the "lit" program.
  if (surface.specular_map && surface.normal_map)
    UseProgram(PROGRAM_NORM_SPEC_LIT);
  else if (surface.normal_map)
    UseProgram(PROGRAM_NORM_LIT);
  else
    UseProgram(PROGRAM_LIT);
}

void end_surfaces() {
  bind_texture(0, 1);
  bind_texture(0, 2);
  UseProgram(PROGRAM_FIXED);
}
