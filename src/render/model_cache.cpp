#include "render/model_cache.h"

#include <SDL_opengl.h>

#include <utility>

#include "core/grow_array.h"
#include "core/run_settings.h"
#include "data/texture_cache.h"
#include "platform/base/log.h"
#include "render/gl_caps.h"
#include "render/model_draw.h"

namespace {

constexpr int LOD_DIGITS = 10;  // "_lod0" ... "_lod9"

// Entries are never moved once made, so handed-out pointers stay valid
// until a purge.
std::vector<std::unique_ptr<Model>> models;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return i == a.size() && !b[i];
}

// Meshes that never change are compiled once. Skinned meshes change every
// frame, and without shaders so do the texture coordinates of reflective
// ones.
void compile_display_lists(Model& model) {
  if (!gl_caps.context) return;
  for (Mesh& mesh : model.meshes) {
    if (mesh.bone_count != 0 || (mesh.reflective && !shaders_active())) continue;
    GLuint list = glGenLists(1);
    if (!list) continue;
    glNewList(list, GL_COMPILE);
    draw_mesh(mesh);
    glEndList();
    mesh.display_list = list;
  }
}

// Frees the display lists of a model and of its distance versions.
void delete_display_lists(Model& model) {
  for (Model* m = &model; m; m = m->next_lod.get()) {
    for (Mesh& mesh : m->meshes) {
      if (mesh.display_list && gl_caps.context) glDeleteLists(mesh.display_list, 1);
      mesh.display_list = 0;
    }
  }
}

std::unique_ptr<Model> read_model(const std::string& path, int lod_index) {
  auto model = std::make_unique<Model>();
  if (!read_model_path(path.c_str(), &model->meshes)) return nullptr;
  model->name = path;
  model->lod_index = lod_index;
  for (const Mesh& mesh : model->meshes) model->reflective = model->reflective || mesh.reflective;
  compile_display_lists(*model);
  return model;
}

Model* find_model(const char* path) {
  for (const auto& model : models)
    if (model->name == path) return model.get();
  for (const auto& model : models) {
    if (equal_ignoring_case(model->name, path)) {
      voxa_log("Warning: case mismatch on '%.900s'\n", path);
      return model.get();
    }
  }
  return nullptr;
}

}  // namespace

Model* load_model(const char* path) {
  if (!path) return nullptr;
  if (Model* cached = find_model(path)) {
    cached->generation = texture_memory.generation;
    return cached;
  }
  std::unique_ptr<Model> model = read_model(path, 0);
  if (!model) return nullptr;
  model->generation = texture_memory.generation;
  // Distance versions are optional; each one found joins the chain.
  Model* last = model.get();
  for (int digit = 0; digit < LOD_DIGITS; ++digit) {
    std::unique_ptr<Model> lod = read_model(model_lod_path(path, digit), digit);
    if (!lod) continue;
    last->next_lod = std::move(lod);
    last = last->next_lod.get();
  }
  Model* loaded = model.get();
  if (!grow_push(models, std::move(model))) {
    delete_display_lists(*loaded);  // not taken: freed on return
    return nullptr;
  }
  return loaded;
}

void purge_models() {
  std::vector<std::unique_ptr<Model>> kept;
  kept.reserve(models.capacity());
  for (auto& model : models) {
    if (model->generation == 0 || model->generation == texture_memory.generation) {
      kept.push_back(std::move(model));
      continue;
    }
    if (run_settings.debug_level >= 1) voxa_log("deleting model %.900s\n", model->name.c_str());
    delete_display_lists(*model);
  }
  models.swap(kept);
}

void clear_model_cache() {
  for (auto& model : models) delete_display_lists(*model);
  models.clear();
}

const std::vector<std::unique_ptr<Model>>& cached_models() { return models; }
