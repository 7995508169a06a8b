#include "render/gl_state.h"

#include "render/gl_api.h"
#include "render/gl_caps.h"
#include "render/render_stats.h"

namespace {

constexpr int UNITS = 3;
int bound[UNITS] = {-1, -1, -1};

void select_unit(int unit) {
  if (gl.ActiveTexture) gl.ActiveTexture(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
}

}  // namespace

void bind_texture(int id, int unit) {
  if (unit < 0 || unit >= UNITS || (unit > 0 && unit >= gl_caps.texture_units)) return;
  if (bound[unit] == id) return;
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
