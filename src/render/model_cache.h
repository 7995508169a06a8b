// The model cache: every ".jm" model is read once by name and shared by all
// who draw it, with its distance versions ("_lod0" ... "_lod9" beside the
// file) chained behind it. Models not asked for since the last race start
// are dropped by a generation stamp, as textures are.
//
// Rigid meshes are compiled into display lists when an OpenGL context
// exists; headless (tools, tests) the cache works the same without them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/model_file.h"

struct Model {
  std::string name;     // the path as first requested
  int generation = 0;   // texture_memory.generation when last requested; 0 = kept for good
  std::vector<Mesh> meshes;  // in file order
  bool reflective = false;   // some mesh is reflective
  int lod_index = 0;         // 0 for the base model, the file's digit for a distance version
  std::unique_ptr<Model> next_lod;  // the next coarser version, or null
};

// The cached model for a path, reading it (and its distance versions) on
// first use; null when the file does not read. A path that differs from a
// cached one only in letter case gets the cached model, after a warning in
// the log. Either way the model is stamped with the current generation.
Model* load_model(const char* path);

// At a race start: drops every model stamped with an earlier non-zero
// generation, with its distance versions and display lists.
void purge_models();

// Drops every model (tests, and shut-down while a context still exists).
void clear_model_cache();

// Read access for tests and statistics.
const std::vector<std::unique_ptr<Model>>& cached_models();
