#include "render/sky_draw.h"

#include "render/gl_api.h"
#include "render/gl_state.h"
#include "track/track.h"

namespace {

constexpr float SKY_SCALE = 2886;
// The outer half texel of the pictures is not shown, so edges never bleed.
constexpr float EDGE = 1.0f / 128, FAR_EDGE = 127.0f / 128;

// Each face's corners as the picture's top left, top right, bottom right
// and bottom left: north looks to -z, east to +x, south to +z, west to -x,
// each upright with the viewer's right on the right; up has -z at its top.
constexpr float FACES[5][4][3] = {
    {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // north
    {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},      // east
    {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},      // south
    {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},  // west
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      // up
};
constexpr float CORNER_UV[4][2] = {{EDGE, EDGE}, {FAR_EDGE, EDGE}, {FAR_EDGE, FAR_EDGE}, {EDGE, FAR_EDGE}};

}  // namespace

void draw_sky() {
  const Lighting& light = track().lighting;
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  for (int face = 0; face < SKY_FACES; ++face) {
    if (!light.sky[face]) continue;
    bind_texture(light.sky[face]);
    glBegin(GL_QUADS);
    for (int c = 0; c < 4; ++c) {
      glTexCoord2fv(CORNER_UV[c]);
      glVertex3f(FACES[face][c][0] * SKY_SCALE, FACES[face][c][1] * SKY_SCALE, FACES[face][c][2] * SKY_SCALE);
    }
    glEnd();
  }
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}
