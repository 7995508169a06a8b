/*
 * Draws the installed racing lines as blended strips without depth writes, fading each vertex's
 * alpha with its distance from the camera.
 */
#include "render/racing_line_draw.h"

#include <algorithm>

#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/scene_camera.h"

namespace {

void (*line_source)() = [] {};

}  // namespace

void set_racing_line_source(void (*draw_each_line)()) { line_source = draw_each_line ? draw_each_line : [] {}; }

void draw_line_strip(const float* first, int count, size_t stride) {
  const Vec3& eye = scene_camera.position;
  const char* record = reinterpret_cast<const char*>(first);
  glBegin(GL_LINE_STRIP);
  for (int k = 0; k < count; ++k, record += stride) {
    const float* p = reinterpret_cast<const float*>(record);
    const double d2 = length_squared(Vec3{p[0], p[1], p[2]} - eye);
    // Alpha falls with squared distance: 10 units away gives 0.9, and from about 30.6 units on it
    // stays at 0.0625.
    const double alpha = std::clamp(1 - d2 * 0.001, 0.0625, 1.0);
    glColor4d(1, 1, 0.2, alpha);
    glVertex3f(p[0], p[1], p[2]);
  }
  glEnd();
}

void draw_racing_lines() {
  bind_texture(0);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Strips still test depth but write none, so they do not hide one another; the mask is restored
  // afterwards.
  glDepthMask(GL_FALSE);
  line_source();
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
}
