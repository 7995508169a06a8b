// The five shader programs of lit, environment-mapped, normal-mapped and
// specular-mapped surfaces, and the cached choice of the current one. Slot
// 0 is the fixed-function pipeline; every renderer switches through
// UseProgram, which skips a switch to the program already current and
// counts the others for the render statistics.
#pragma once

enum ShaderProgram {
  PROGRAM_FIXED = 0,
  PROGRAM_LIT = 1,
  PROGRAM_ENV = 2,
  PROGRAM_NORM_LIT = 3,
  PROGRAM_NORM_ENV = 4,
  PROGRAM_NORM_SPEC_LIT = 5,
  PROGRAM_COUNT = 6,
};

// Compiles and links "lit", "env", "norm_lit", "norm_env" and
// "norm_spec_lit" in that order, logging each information log; the first
// failure deletes every program and returns false. On success the sampler
// uniforms are set and program 0 is current.
bool build_shader_programs();

// Detaches and deletes every shader and program object.
void delete_shader_programs();

// Makes program `index` current; an index above 5 or the current one
// changes nothing.
void UseProgram(int index);
int current_program();
// Program switches made since start-up.
int program_changes();

// Sets "envmat" in "env" and "norm_env" to m, read row by row, then goes
// back to program 0.
void SetEnvMatrix(const float m[9]);

// The GLSL text of one slot's vertex and fragment shaders (tests compile
// them on their own).
const char* shader_vertex_source(int index);
const char* shader_fragment_source(int index);
const char* shader_program_name(int index);
