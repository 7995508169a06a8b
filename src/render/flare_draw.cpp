/*
 * Tests each of the track's lens flares against the finished frame and draws the visible ones
 * additively over it. For each flare, project_flare decides whether its pixel is on screen, and
 * only then is that pixel's colour and depth read back. update_flare then turns the projection and
 * the sample into the flare's state. Drawing happens only when some update returned a positive
 * value. It uses a screen-sized orthographic projection, pushed and popped around the drawing,
 * with depth writes off and one-to-one additive blending.
 */
#include "render/flare_draw.h"

#include "render/gl_api.h"
#include "render/gl_state.h"
#include "render/lens_flare_view.h"
#include "track/track.h"

namespace {

// Reads back the single pixel under the flare: its colour as three bytes and its depth buffer
// value as a float. It is called only for projections marked on screen.
FlareSample read_sample(const FlareProjection& p) {
  FlareSample s;
  uint8_t rgb[3] = {0, 0, 0};
  glReadPixels(p.pixel_x, p.pixel_y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glReadPixels(p.pixel_x, p.pixel_y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &s.depth);
  s.r = rgb[0], s.g = rgb[1], s.b = rgb[2];
  return s;
}

// Draws each element that has a texture as a square of half-side size[k] around its centre. The
// square is tinted by the element's colour times the flare's brightness, which the modulate mode
// multiplies into the texels.
void draw_elements(const LensFlare& flare) {
  for (int k = 0; k < flare.element_count; ++k) {
    if (!flare.texture[k]) continue;
    double c[2];
    flare_element_centre(flare, k, c);
    const double s = flare.size[k];
    bind_texture(flare.texture[k]);
    glColor3f(flare.colour[k][0] * flare.brightness, flare.colour[k][1] * flare.brightness,
              flare.colour[k][2] * flare.brightness);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1), glVertex2d(c[0] - s, c[1] - s);
    glTexCoord2f(1, 1), glVertex2d(c[0] + s, c[1] - s);
    glTexCoord2f(1, 0), glVertex2d(c[0] + s, c[1] + s);
    glTexCoord2f(0, 0), glVertex2d(c[0] - s, c[1] + s);
    glEnd();
  }
}

}  // namespace

void draw_lens_flares(int viewport_width, int viewport_height) {
  std::vector<LensFlare>& flares = track().lighting.flares;
  if (flares.empty()) return;
  bool any = false;
  for (LensFlare& flare : flares) {
    // The sample stays default-constructed when the pixel is off screen, and update_flare receives
    // it either way.
    const FlareProjection p = project_flare(flare, scene_camera, viewport_width, viewport_height);
    FlareSample s;
    if (p.on_screen) s = read_sample(p);
    // The call comes before || any so that update_flare runs for every flare, even after one has
    // already been found visible.
    any = update_flare(flare, p, s, scene_camera) > 0 || any;
  }
  if (!any) return;
  // The screen as the projection plane at unit distance.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-scene_camera.half_width, scene_camera.half_width, -scene_camera.half_height, scene_camera.half_height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  // With depth writes off, the flare quads leave the depth buffer as the scene left it. GL_ONE,
  // GL_ONE adds each element's colour onto the picture, so overlapping elements brighten rather
  // than cover each other.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Flares with a brightness of 0 or below are skipped.
  for (const LensFlare& flare : flares)
    if (flare.brightness > 0) draw_elements(flare);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glColor4f(1, 1, 1, 1);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
