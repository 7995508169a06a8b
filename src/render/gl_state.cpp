/*
 * Remembers the texture bound on each of three units, so repeated binds are skipped and each real
 * change is counted in the frame's render stats. Code that binds textures directly must call
 * forget_bound_textures afterwards, or the memory would claim a binding that no longer holds. It
 * also builds a checkerboard texture, on first need, for surfaces without one.
 */
#include "render/gl_state.h"

#include <cstdint>

#include "render/gl_api.h"
#include "render/gl_caps.h"
#include "render/render_stats.h"

namespace {

constexpr int UNITS = 3;
// -1 means unknown and matches no id, not even 0, so the first bind after a forget always reaches
// GL.
int bound[UNITS] = {-1, -1, -1};

void select_unit(int unit) {
  if (gl.ActiveTexture) gl.ActiveTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

}  // namespace

void bind_texture(int id, int unit) {
  // Units outside 0..2 do nothing, as do units 1 and 2 beyond the driver's unit count; unit 0 is
  // always accepted.
  if (unit < 0 || unit >= UNITS || (unit > 0 && unit >= gl_caps.texture_units)) return;
  if (bound[unit] == id) return;
  // Unit 0 is taken to be the active one between calls, so another unit is selected only for the
  // change and unit 0 is selected again after it.
  if (unit != 0) select_unit(unit);
  if (id) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (unit != 0) select_unit(0);
  bound[unit] = id;
  ++render_stats.frame.texture_changes;
}

void forget_bound_textures() {
  for (int& id : bound) id = -1;
}

int missing_texture() {
  static GLuint id = 0;
  // The texture is reused while GL still recognises its id; otherwise it is built again.
  if (id && glIsTexture(id)) return static_cast<int>(id);
  constexpr int SIZE = 64, SQUARE = 8;
  static uint8_t pixels[SIZE * SIZE * 3];
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      // Squares of 8 pixels alternate light and dark, starting light at the top-left, giving 8 by
      // 8 squares over the 64 pixels.
      const bool light = ((x / SQUARE) + (y / SQUARE)) % 2 == 0;
      uint8_t* p = &pixels[(y * SIZE + x) * 3];
      p[0] = light ? 255 : 40, p[1] = light ? 0 : 40, p[2] = light ? 255 : 40;
    }
  // The glBindTexture below goes around the memory, so the memory is cleared first.
  forget_bound_textures();
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, SIZE, SIZE, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels);
  return static_cast<int>(id);
}

void bind_surface_texture(int id) { bind_texture(id ? id : missing_texture()); }
