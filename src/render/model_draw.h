// Drawing cached models: the level of detail by distance, the opaque pass
// with each mesh's material, and the additive pass of reflective meshes.
// The caller binds textures and shader programs and sets the model-view
// matrix for the model first.
//
// Without an OpenGL context (tests) everything but the OpenGL calls still
// happens: the level-of-detail choice, skinning, the reflection's texture
// coordinates and the polygon counts.
#pragma once

#include "core/vec3.h"

struct BoneTransform;
struct Mesh;
struct Model;

// One mesh with the current material: client arrays, or immediate mode
// when the render settings ask for it; with per-pixel lighting the
// tangents go to texture unit 1.
void draw_mesh(const Mesh& mesh);

// The version of `model` drawn at `position` (world coordinates of its
// origin), chosen by its distance from the scene camera with the model
// detail settings (run_settings.model_lod_scale and model_lod_bias).
Model* choose_model_lod(Model* model, const Vec3& position);

// The opaque pass: every mesh up to the first reflective one, each with its
// specular material, skinned first when bones are given (bone_count must
// equal the model's bone count, otherwise the rest pose is drawn).
void draw_model(Model* model, const Vec3& position, const BoneTransform* bones, int bone_count);

// The reflective pass: each reflective mesh in its highlight colour.
// `view_rotation` (9 floats, row-major; null for none) is the model's
// orientation: it turns directions of the model's frame into the world's,
// as the model-view matrix set for the model does. Without shaders the
// texture coordinates are worked out here: the eye is placed in the
// model's frame from the scene camera and `position`, and the reflected
// view directions are turned into the world and looked up in the
// environment picture as the "env" shader does (straight up at its middle,
// the angle from up growing outwards, x across and z down).
void draw_model_reflective(Model* model, const Vec3& position, const float view_rotation[9],
                           const BoneTransform* bones, int bone_count);

// The environment texture coordinates of a reflective mesh seen from
// `eye` (in the model's frame): each vertex's view direction reflected about
// its normal, turned by `rotation` into (a, b, c) and mapped to
// u = 0.5 + acos(a) / 2pi * b / sqrt(b^2 + c^2), v likewise with c.
void reflect_tex_coords(Mesh& mesh, const float eye[3], const float rotation[9]);
