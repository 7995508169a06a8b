#include "render/racing_line_draw.h"

#include <algorithm>

#include "autopilot/racing_lines.h"
#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/scene_camera.h"

void draw_racing_lines() {
  bind_texture(0);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  const Vec3& eye = scene_camera.position;
  for (const LineTable& table : line_set.tables)
    for (const RacingLine& line : table.lines) {
      if (line.empty()) continue;
      glBegin(GL_LINE_STRIP);
      for (const LineSample& s : line.samples) {
        const double d2 = length_squared(Vec3{s.x, s.y, s.z} - eye);
        const double alpha = std::clamp(1 - d2 * 0.001, 0.0625, 1.0);
        glColor4d(1, 1, 0.2, alpha);
        glVertex3f(s.x, s.y, s.z);
      }
      glEnd();
    }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
}
