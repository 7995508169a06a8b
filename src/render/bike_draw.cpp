/*
 * Draws one slot's bike from its latest published snapshot and its cached art. for_each_part walks
 * the parts in BikePart order and skips any without a model or not wanted by the draw mode. For
 * each remaining part it multiplies the matrix of that part's physics body onto the GL stack and
 * hands the part to a callback. draw_bike's callback binds the part's textures and draws it, while
 * draw_bike_highlights's callback draws reflective models only. The rider pose is computed into
 * one file-level RiderPose per call, and only the two rider body parts receive its bones.
 */
#include "render/bike_draw.h"

#include "physics/bike.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "render/bike_art_cache.h"
#include "render/gl_api.h"
#include "render/model_cache.h"
#include "render/model_draw.h"
#include "render/rider_pose.h"
#include "render/scene_camera.h"
#include "render/surface.h"

namespace {

// The texture set a part is drawn with.
const SurfaceTextures& part_surface(const BikeDrawArt& art, int part, SurfaceTextures* plate) {
  // Plate parts get the caller's SurfaceTextures with only the plate texture set and no normal or
  // specular map. The returned reference points into that object, so it must outlive the
  // use_surface call.
  switch (part) {
    case PART_SIDE_PLATES:
    case PART_FRONT_PLATE:
    case PART_RIDER_PLATE:
      plate->texture = art.plate_texture;
      return *plate;
    case PART_FRONT_WHEEL:
    case PART_REAR_WHEEL:
      return art.wheel_texture;
    case PART_RIDER_BODY:
    case PART_RIDER_BODY_FP:
      return art.body_texture;
    case PART_RIDER_HEAD:
      return art.head_texture;
    default:
      return art.bike_texture;
  }
}

bool part_drawn(int part, RiderDrawMode mode) {
  const bool rider_part = bike_part_body(part) == BODY_RIDER;
  if (!rider_part) return true;
  // Non-rider parts are always drawn. First person shows only the first-person body, hiding the
  // head and rider plate. Normal mode shows every rider part except that body.
  switch (mode) {
    case RIDER_HIDDEN: return false;
    case RIDER_FIRST_PERSON: return part == PART_RIDER_BODY_FP;
    default: return part != PART_RIDER_BODY_FP;
  }
}

// A body's pose as an OpenGL matrix (column by column), and its rotation
// row by row.
void body_matrix(const RiderSnapshot& s, int body, double gl_matrix[16], float rotation[9]) {
  double m[9];
  quaternion_matrix(s.orientation[body], m);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // OpenGL matrices are column-major, so element (r, c) goes to c * 4 + r. The float copy
      // stays row-major for the reflective pass.
      gl_matrix[c * 4 + r] = m[r * 3 + c];
      rotation[r * 3 + c] = static_cast<float>(m[r * 3 + c]);
    }
  gl_matrix[3] = gl_matrix[7] = gl_matrix[11] = 0;
  gl_matrix[12] = s.position[body].x;
  gl_matrix[13] = s.position[body].y;
  gl_matrix[14] = s.position[body].z;
  gl_matrix[15] = 1;
}

RiderPose rider_pose;

template <typename DrawPart>
bool for_each_part(int slot, RiderDrawMode mode, DrawPart draw_part) {
  const RiderSnapshot& s = rider_snapshot(slot);
  const BikeDrawArt* art = bike_draw_art(slot);
  if (!s.present || !art) return false;
  // Skipped when hidden. rider_pose then keeps older bones, but part_drawn rejects every rider
  // part, so no skinned part uses them.
  if (mode != RIDER_HIDDEN) pose_rider(art->bike->info, s, &rider_pose);
  for (int part = 0; part < BIKE_PARTS; ++part) {
    Model* model = art->models[part];
    if (!model || !part_drawn(part, mode)) continue;
    const int body = bike_part_body(part);
    double matrix[16];
    float rotation[9];
    body_matrix(s, body, matrix, rotation);
    const bool skinned = part == PART_RIDER_BODY || part == PART_RIDER_BODY_FP;
    // The push and pop keep each part's body transform from compounding onto the next part.
    glPushMatrix();
    glMultMatrixd(matrix);
    draw_part(*art, part, model, s.position[body], rotation, skinned ? rider_pose.bones : nullptr,
              skinned ? RIDER_BONES : 0);
    glPopMatrix();
  }
  return true;
}

}  // namespace

bool draw_bike(int slot, RiderDrawMode mode, float alpha) {
  // The opacity rides in the diffuse colour's fourth component and is set once for every part of
  // this bike.
  const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, alpha};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  const bool drawn = for_each_part(slot, mode,
                                   [](const BikeDrawArt& art, int part, Model* model, const Vec3& position,
                                      const float*, const BoneTransform* bones, int bone_count) {
                                     SurfaceTextures plate;
                                     use_surface(part_surface(art, part, &plate));
                                     draw_model(model, position, bones, bone_count);
                                   });
  // Runs even when the slot had nothing to draw.
  end_surfaces();
  return drawn;
}

void draw_bike_highlights(int slot, RiderDrawMode mode) {
  for_each_part(slot, mode,
                [](const BikeDrawArt&, int, Model* model, const Vec3& position, const float* rotation,
                   const BoneTransform* bones, int bone_count) {
                  // Parts whose model is not reflective still get their transform pushed, but draw
                  // nothing in this layer.
                  if (model->reflective) draw_model_reflective(model, position, rotation, bones, bone_count);
                });
}
