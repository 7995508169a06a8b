/*
 * Draws cached models with OpenGL in two passes. choose_model_lod walks a model's next_lod chain
 * by distance from scene_camera, and both passes draw the version it picks. draw_model sets each
 * mesh's specular material and draws meshes up to the first reflective one. draw_model_reflective
 * draws only reflective meshes in their highlight colour, and works out environment coordinates
 * with reflect_tex_coords when no shaders are active. Both passes skin first, then draw a mesh
 * from its display list if it has one, otherwise through draw_mesh, which uses immediate mode or
 * client arrays; polygon counts accumulate even without a context.
 */
#include "render/model_draw.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>

#include "core/run_settings.h"
#include "render/gl_api.h"
#include "render/gl_caps.h"
#include "render/model_cache.h"
#include "render/render_stats.h"
#include "render/scene_camera.h"

namespace {

// This is the lower bound on the shininess handed to glMaterialf.
constexpr float LEAST_SHININESS = 0.125f;
// The row-major 3x3 identity, used when no view rotation is given.
constexpr float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// The normal, tangent and texture coordinate are set before glVertex3fv, which emits the vertex
// with the current attributes.
void draw_immediate(const Mesh& mesh, bool with_tangents) {
  glBegin(GL_TRIANGLES);
  for (uint32_t index : mesh.triangles) {
    glNormal3fv(&mesh.normals[3 * index]);
    // Tangents travel as a 3-component texture coordinate on unit 1.
    if (with_tangents) gl.MultiTexCoord3fv(GL_TEXTURE1_ARB, &mesh.tangents[3 * index]);
    glTexCoord2fv(&mesh.tex_coords[2 * index]);
    glVertex3fv(&mesh.positions[3 * index]);
  }
  glEnd();
}

void draw_arrays(const Mesh& mesh, bool with_tangents) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
  glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
  glTexCoordPointer(2, GL_FLOAT, 0, mesh.tex_coords.data());
  if (with_tangents) {
    // The client texture unit selects whose coordinate array is set, and is switched back so that
    // later texture-coordinate calls address unit 0.
    gl.ClientActiveTexture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, mesh.tangents.data());
    gl.ClientActiveTexture(GL_TEXTURE0_ARB);
  }
  // Each triangle takes three 32-bit indices into the arrays.
  glDrawElements(GL_TRIANGLES, mesh.triangle_count * 3, GL_UNSIGNED_INT, mesh.triangles.data());
  // Other drawing must not pick up this mesh's arrays.
  if (with_tangents) {
    gl.ClientActiveTexture(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.ClientActiveTexture(GL_TEXTURE0_ARB);
  }
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

// A mesh from its display list when it has one, else from its arrays.
void draw_compiled_or_arrays(const Mesh& mesh) {
  if (mesh.display_list) {
    // A display list met without a context is skipped.
    if (gl_caps.context) glCallList(mesh.display_list);
  } else {
    // Meshes without a display list are the skinned ones, the reflective ones when shaders are
    // off, and any loaded without a context.
    draw_mesh(mesh);
  }
}

}  // namespace

void draw_mesh(const Mesh& mesh) {
  if (!gl_caps.context || mesh.triangle_count == 0) return;
  // Tangents are sent only with per-pixel lighting and when the needed entry point has been
  // loaded.
  if (render_settings.immediate_mode)
    draw_immediate(mesh, render_settings.per_pixel_lighting && gl.MultiTexCoord3fv);
  else
    draw_arrays(mesh, render_settings.per_pixel_lighting && gl.ClientActiveTexture);
}

Model* choose_model_lod(Model* model, const Vec3& position) {
  if (!model) return nullptr;
  // Squared distance is used, which avoids a square root.
  double distance_squared = length_squared(scene_camera.position - position);
  Model* chosen = model;
  for (Model* lod = model->next_lod.get(); lod; lod = lod->next_lod.get()) {
    // The walk stops at the first version lod_taken refuses, so no coarser version beyond it is
    // chosen.
    if (!lod_taken(lod->lod_index, distance_squared, run_settings.model_lod_scale, run_settings.model_lod_bias))
      break;
    chosen = lod;
  }
  return chosen;
}

void draw_model(Model* model, const Vec3& position, const BoneTransform* bones, int bone_count) {
  Model* chosen = choose_model_lod(model, position);
  if (!chosen) return;
  for (Mesh& mesh : chosen->meshes) {
    // Meshes after the first reflective one are not drawn in this pass, even when they are not
    // reflective.
    if (mesh.reflective) break;  // the highlight layers come in the second pass
    if (gl_caps.context) {
      glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, mesh.specular);
      glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::max(mesh.shininess, LEAST_SHININESS));
    }
    if (bones) skin_mesh(mesh, bones, bone_count);
    // Counted whether or not a context exists.
    render_stats.frame.model_polygons += mesh.triangle_count;
    draw_compiled_or_arrays(mesh);
  }
}

void draw_model_reflective(Model* model, const Vec3& position, const float view_rotation[9],
                           const BoneTransform* bones, int bone_count) {
  Model* chosen = choose_model_lod(model, position);
  if (!chosen || !chosen->reflective) return;
  const float* r = view_rotation ? view_rotation : IDENTITY;
  // The eye in the model's frame: the rotation is orthonormal, so its
  // transpose takes the world offset back into the model.
  Vec3 offset = scene_camera.position - position;
  float eye[3];
  // eye[c] sums r[3k + c] * offset[k], the transpose times the offset. With the identity, the eye
  // is simply the offset.
  for (int c = 0; c < 3; ++c) eye[c] = static_cast<float>(r[c] * offset.x + r[3 + c] * offset.y + r[6 + c] * offset.z);
  // The environment picture is laid out as the "env" shader reads it: up
  // (+y) at its middle, x across and z down. Rows in that order turn the
  // model's directions straight into the picture's axes.
  const float to_picture[9] = {r[3], r[4], r[5], r[0], r[1], r[2], r[6], r[7], r[8]};
  for (Mesh& mesh : chosen->meshes) {
    if (!mesh.reflective) continue;
    // The specular colour is scaled by its own alpha, with alpha 1 written.
    if (gl_caps.context) glColor4f(mesh.specular[0] * mesh.specular[3], mesh.specular[1] * mesh.specular[3],
                                   mesh.specular[2] * mesh.specular[3], 1.0f);
    // Skinned first, so the reflection follows this frame's pose.
    if (bones) skin_mesh(mesh, bones, bone_count);
    // With shaders active, the stored texture coordinates are left untouched.
    if (!shaders_active()) reflect_tex_coords(mesh, eye, to_picture);
    render_stats.frame.model_polygons += mesh.triangle_count;
    draw_compiled_or_arrays(mesh);
  }
}

void reflect_tex_coords(Mesh& mesh, const float eye[3], const float rotation[9]) {
  constexpr double TWO_PI = 6.283185307179586;
  for (int i = 0; i < mesh.vertex_count; ++i) {
    const float* p = &mesh.positions[3 * static_cast<size_t>(i)];
    const float* n = &mesh.normals[3 * static_cast<size_t>(i)];
    // The view direction from the eye to the vertex, left unnormalised.
    double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    double n_length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    if (n_length > 0) {
      // Reflects d about n as d - 2(d·n)/|n|² n, which holds for normals of any length; a zero
      // normal leaves d as it is.
      double along = 2 * (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / (n_length * n_length);
      for (int c = 0; c < 3; ++c) d[c] -= along * n[c];
    }
    double w[3];
    for (int row = 0; row < 3; ++row)
      w[row] = rotation[3 * row] * d[0] + rotation[3 * row + 1] * d[1] + rotation[3 * row + 2] * d[2];
    double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // A zero-length direction counts as straight up, which maps to the picture's middle.
    double a = length > 0 ? w[0] / length : 1.0, b = length > 0 ? w[1] / length : 0.0,
           c = length > 0 ? w[2] / length : 0.0;
    // Straight up gives 0 and horizontal gives 0.25. So a = 0, b = 1 maps to u = 0.75, v = 0.5,
    // and straight down reaches the picture's edge at 0.5.
    double reach = std::acos(std::clamp(a, -1.0, 1.0)) / TWO_PI;
    double side = std::sqrt(b * b + c * c);
    // Straight along the axis the way round it is undefined: take b's.
    double cos_part = side > 0 ? b / side : 1.0, sin_part = side > 0 ? c / side : 0.0;
    float* uv = &mesh.tex_coords[2 * static_cast<size_t>(i)];
    uv[0] = static_cast<float>(0.5 + reach * cos_part);
    uv[1] = static_cast<float>(0.5 + reach * sin_part);
  }
}
