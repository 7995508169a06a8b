#include "render/title_screen.h"

#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/hud.h"
#include "render/text.h"

namespace {

const float EDGE_SHADE[4] = {0, 0, 0, 0.45f};

void picture_quad(double x0, double x1, double y0, double y1, double s0, double s1) {
  glBegin(GL_QUADS);
  glTexCoord2d(s0, 1);
  glVertex2d(x0, y0);
  glTexCoord2d(s1, 1);
  glVertex2d(x1, y0);
  glTexCoord2d(s1, 0);
  glVertex2d(x1, y1);
  glTexCoord2d(s0, 0);
  glVertex2d(x0, y1);
  glEnd();
}

// A band from clear at the picture's edge to shaded at the screen's.
void shade_side(double inner, double outer, double h) {
  bind_texture(0);
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0);
  glVertex2d(inner, -h);
  glColor4fv(EDGE_SHADE);
  glVertex2d(outer, -h);
  glVertex2d(outer, h);
  glColor4f(0, 0, 0, 0);
  glVertex2d(inner, h);
  glEnd();
}

}  // namespace

void draw_title_picture(const Overlay& o) {
  const int texture = hud_pictures().title;
  if (!texture) return;
  const double w = o.half_width, h = o.half_height;
  bind_texture(texture);
  glColor4f(1, 1, 1, 1);
  picture_quad(-h, h, -h, h, 0, 1);
  if (w <= h) return;
  // Half a texel in from each side: the outermost column alone.
  constexpr double EDGE = 0.5 / 1024;
  picture_quad(-w, -h, -h, h, EDGE, EDGE);
  picture_quad(h, w, -h, h, 1 - EDGE, 1 - EDGE);
  shade_side(-h, -w, h);
  shade_side(h, w, h);
}

void clear_to_black() {
  // The clear colour is the sky of "--fugly": it is put back.
  GLfloat kept[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(kept[0], kept[1], kept[2], kept[3]);
}

void draw_title_screen() {
  clear_to_black();
  const Overlay& o = begin_overlay();
  draw_title_picture(o);
  end_overlay();
}
