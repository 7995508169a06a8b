/*
 * Builds GLSL programs with the ARB shader object calls and switches between them. program_texts
 * assembles each program's sources from shared pieces, indexed by the PROGRAM_ values, with the
 * fixed pipeline's entry left empty. build_shader_programs compiles and links every other entry,
 * ties the samplers to texture units 0, 1 and 2, and deletes them all on any failure. UseProgram
 * records the bound program in current to skip redundant switches and counts each switch.
 * SetEnvMatrix passes the camera to the two environment programs and leaves the fixed pipeline
 * bound.
 */
#include "render/shader_programs.h"

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "render/gl_api.h"
#include "render/render_stats.h"

namespace {

// ---- shader texts ------------------------------------------------------------
// Every vertex shader keeps the fixed-function transform. "light" is the
// direction of light 0 (a directional sun), "viewer" the eye-space point.

// The vertex shaders differ only in what they hand on: texture
// coordinates or the vertex colour, a tangent, and whether the eye-space
// point is divided by w.
std::string vertex_shader(bool tex_coords, bool colour, bool tangent, bool divide) {
  // The tangent is read from the second texture coordinate set, so a mesh drawn with a
  // normal-mapped program has to supply it there.
  std::string text = "varying vec3 normal;\nvarying vec3 viewer;\n";
  if (tangent) text += "varying vec3 tangent;\n";
  text += "void main() {\n  gl_Position = ftransform();\n";
  if (tex_coords) text += "  gl_TexCoord[0] = gl_MultiTexCoord0;\n";
  if (colour) text += "  gl_FrontColor = gl_Color;\n";
  text += "  normal = gl_NormalMatrix * gl_Normal;\n";
  if (tangent) text += "  tangent = gl_NormalMatrix * gl_MultiTexCoord1.xyz;\n";
  // norm_env is the only program built without the division by w.
  text += divide ? "  vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n  viewer = eye.xyz / eye.w;\n"
                 : "  viewer = (gl_ModelViewMatrix * gl_Vertex).xyz;\n";
  return text + "}\n";
}

// The pieces the fragment shaders share: the normal from a normal map, the
// light of light 0 on a surface, fog, and the sphere-angle environment
// lookup.
const char* const SURFACE_NORMAL = R"(
vec3 mapped_normal(vec3 n, vec3 t, vec3 texel) {
  t = normalize(t - n * dot(n, t));
  vec3 b = cross(n, t);
  return normalize(mat3(t, b, n) * (texel * 2.0 - 1.0));
}
)";

// Ambient comes from the light and the global model, and diffuse from the cosine to the sun, both
// times the texture; specular is added only on the lit side, where nl is not negative, and ambient
// alpha is capped at 1.
const char* const LIGHTING = R"(
uniform sampler2D tex;
vec4 surface_light(vec3 n, vec3 viewer, vec3 specular, float exponent) {
  vec3 l = normalize(gl_LightSource[0].position.xyz);
  float nl = dot(n, l);
  vec4 ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient +
                 gl_LightModel.ambient * gl_FrontMaterial.ambient;
  ambient.a = min(ambient.a, 1.0);
  vec4 diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
  vec4 colour = (ambient + diffuse * max(nl, 0.0)) * texture2D(tex, gl_TexCoord[0].st);
  float r = nl < 0.0 ? 0.0 : max(dot(reflect(normalize(viewer), n), l), 0.0);
  colour.rgb += specular * gl_LightSource[0].specular.rgb * pow(r, exponent);
  return colour;
}
vec4 fogged(vec4 colour) {
  float z = gl_FragCoord.z / gl_FragCoord.w;
  float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);
  return vec4(mix(gl_Fog.color.rgb, colour.rgb, f), colour.a);
}
)";

// The reflected view direction, turned from eye to world space by envmat, picks the texel, and the
// result is tinted by the vertex colour, which the env vertex shaders pass on.
const char* const ENVIRONMENT = R"(
uniform sampler2D tex;
uniform mat3 envmat;
vec4 reflection(vec3 viewer, vec3 n) {
  vec3 v = normalize(envmat * reflect(viewer, n));
  vec2 st = normalize(v.xz) * acos(clamp(v.y, -1.0, 1.0)) * 0.15915494309189535 + 0.5;
  return texture2D(tex, st) * gl_Color;
}
)";

const char* const LIT_FRAGMENT = R"(
varying vec3 normal;
varying vec3 viewer;
void main() {
  vec3 n = normalize(normal);
  gl_FragColor = fogged(surface_light(n, viewer, gl_FrontMaterial.specular.rgb, gl_FrontMaterial.shininess));
}
)";

// The tangent is first made perpendicular to the normal; a texel of (0.5, 0.5, 1) maps to (0, 0,
// 1) and leaves the interpolated normal unchanged.
const char* const NORM_LIT_FRAGMENT = R"(
uniform sampler2D nmap;
varying vec3 normal;
varying vec3 tangent;
varying vec3 viewer;
void main() {
  vec3 n = mapped_normal(normalize(normal), tangent, texture2D(nmap, gl_TexCoord[0].st).rgb);
  gl_FragColor = fogged(surface_light(n, viewer, gl_FrontMaterial.specular.rgb, gl_FrontMaterial.shininess));
}
)";

// The specular map's alpha sets the exponent: alpha 0.5 gives 64.125, while full alpha gives
// 128.125, which is at least 127.875, so the material's shininess is used instead.
const char* const NORM_SPEC_LIT_FRAGMENT = R"(
uniform sampler2D nmap;
uniform sampler2D smap;
varying vec3 normal;
varying vec3 tangent;
varying vec3 viewer;
void main() {
  vec3 n = mapped_normal(normalize(normal), tangent, texture2D(nmap, gl_TexCoord[0].st).rgb);
  vec4 s = texture2D(smap, gl_TexCoord[0].st);
  float e = s.a * 128.0 + 0.125;
  if (e >= 127.875) e = gl_FrontMaterial.shininess;
  gl_FragColor = fogged(surface_light(n, viewer, s.rgb, e));
}
)";

const char* const ENV_FRAGMENT = R"(
varying vec3 normal;
varying vec3 viewer;
void main() {
  gl_FragColor = reflection(viewer, normalize(normal));
}
)";

const char* const NORM_ENV_FRAGMENT = R"(
uniform sampler2D nmap;
varying vec3 normal;
varying vec3 tangent;
varying vec3 viewer;
void main() {
  vec3 n = mapped_normal(normalize(normal), tangent, texture2D(nmap, gl_TexCoord[0].st).rgb);
  gl_FragColor = reflection(viewer, n);
}
)";

struct ProgramText {
  const char* name;
  std::string vertex;
  std::string fragment;
};

const std::vector<ProgramText>& program_texts() {
  // Entry i is program i, with "fixed" first and no text.
  static const std::vector<ProgramText> texts = {
      {"fixed", "", ""},
      {"lit", vertex_shader(true, false, false, true), std::string(LIGHTING) + LIT_FRAGMENT},
      {"env", vertex_shader(false, true, false, true), std::string(ENVIRONMENT) + ENV_FRAGMENT},
      {"norm_lit", vertex_shader(true, false, true, true), std::string(SURFACE_NORMAL) + LIGHTING + NORM_LIT_FRAGMENT},
      {"norm_env", vertex_shader(true, true, true, false),
       std::string(SURFACE_NORMAL) + ENVIRONMENT + NORM_ENV_FRAGMENT},
      {"norm_spec_lit", vertex_shader(true, false, true, true),
       std::string(SURFACE_NORMAL) + LIGHTING + NORM_SPEC_LIT_FRAGMENT},
  };
  return texts;
}

struct ProgramSlot {
  // All three handles stay 0 in a slot that was never built, and delete_shader_programs tests each
  // one before deleting.
  GLhandleARB program = 0, vertex = 0, fragment = 0;
};

ProgramSlot slots[PROGRAM_COUNT];
// The program last bound through activate or the build and delete calls; set_sampler binds
// programs without updating it.
int current = PROGRAM_FIXED;
// A running total, unlike the per-frame count in render_stats.
int changes = 0;
// "envmat" in "env" and "norm_env": -1 until first looked up.
GLint env_matrix_location[2] = {-1, -1};

// Logs an object's information log under `status` when it has one.
void log_info(GLhandleARB object, const char* status, const char* name) {
  GLint length = 0;
  gl.GetObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
  // A length of 0 or 1 holds no text beyond the terminator.
  if (length <= 1) return;
  std::string text(static_cast<size_t>(length), '\0');
  GLsizei written = 0;
  gl.GetInfoLog(object, length, &written, text.data());
  // Trims to the characters actually written, dropping the terminator.
  text.resize(static_cast<size_t>(written));
  voxa_log("%s for %s:\n%s\n", status, name, text.c_str());
}

bool compile(GLhandleARB shader, const char* source, const char* status, const char* name) {
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  // The log is written whether or not compilation succeeds, so warnings appear too.
  log_info(shader, status, name);
  GLint ok = 0;
  gl.GetObjectParameteriv(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
  return ok != 0;
}

bool build_program(int index) {
  const ProgramText& text = program_texts()[static_cast<size_t>(index)];
  ProgramSlot& slot = slots[index];
  slot.vertex = gl.CreateShaderObject(GL_VERTEX_SHADER_ARB);
  slot.fragment = gl.CreateShaderObject(GL_FRAGMENT_SHADER_ARB);
  // A failed compile returns with the slot's shader objects still created; build_shader_programs
  // then deletes them.
  if (!compile(slot.vertex, text.vertex.c_str(), "vertex shader status", text.name)) return false;
  if (!compile(slot.fragment, text.fragment.c_str(), "fragment shader status", text.name)) return false;
  slot.program = gl.CreateProgramObject();
  gl.AttachObject(slot.program, slot.vertex);
  gl.AttachObject(slot.program, slot.fragment);
  gl.LinkProgram(slot.program);
  log_info(slot.program, "link status", text.name);
  GLint ok = 0;
  gl.GetObjectParameteriv(slot.program, GL_OBJECT_LINK_STATUS_ARB, &ok);
  return ok != 0;
}

void set_sampler(int index, const char* name, int unit) {
  // Uniform1i sets a uniform of the bound program, so the program is bound first.
  gl.UseProgramObject(slots[index].program);
  const GLint location = gl.GetUniformLocation(slots[index].program, name);
  if (location >= 0) gl.Uniform1i(location, unit);
}

void activate(int index) {
  // Without shader support the pointer is null and only the bookkeeping changes.
  if (gl.UseProgramObject) gl.UseProgramObject(slots[index].program);
  current = index;
  ++changes;
  ++render_stats.frame.shader_changes;
}

}  // namespace

bool build_shader_programs() {
  // Starts past the fixed entry, which has no shader text.
  for (int index = PROGRAM_LIT; index < PROGRAM_COUNT; ++index) {
    if (!build_program(index)) {
      delete_shader_programs();
      return false;
    }
  }
  set_sampler(PROGRAM_LIT, "tex", 0);
  set_sampler(PROGRAM_ENV, "tex", 0);
  for (int index : {PROGRAM_NORM_LIT, PROGRAM_NORM_ENV, PROGRAM_NORM_SPEC_LIT}) {
    set_sampler(index, "tex", 0);
    set_sampler(index, "nmap", 1);
  }
  set_sampler(PROGRAM_NORM_SPEC_LIT, "smap", 2);
  // Unbinds whatever set_sampler left bound and brings current back in line with it.
  gl.UseProgramObject(0);
  current = PROGRAM_FIXED;
  return true;
}

void delete_shader_programs() {
  for (ProgramSlot& slot : slots) {
    if (slot.program) {
      // Shaders are detached before the program is deleted; a slot without a program handle only
      // has its shaders deleted.
      if (slot.vertex) gl.DetachObject(slot.program, slot.vertex);
      if (slot.fragment) gl.DetachObject(slot.program, slot.fragment);
      gl.DeleteObject(slot.program);
    }
    if (slot.vertex) gl.DeleteObject(slot.vertex);
    if (slot.fragment) gl.DeleteObject(slot.fragment);
    slot = ProgramSlot{};
  }
  env_matrix_location[0] = env_matrix_location[1] = -1;
  if (current != PROGRAM_FIXED && gl.UseProgramObject) gl.UseProgramObject(0);
  current = PROGRAM_FIXED;
}

void UseProgram(int index) {
  // Asking for the program already bound costs nothing and counts no change.
  if (index < 0 || index >= PROGRAM_COUNT || index == current) return;
  activate(index);
}

int current_program() { return current; }
int program_changes() { return changes; }

void SetEnvMatrix(const float m[9]) {
  const int programs[2] = {PROGRAM_ENV, PROGRAM_NORM_ENV};
  for (int k = 0; k < 2; ++k) {
    // Each environment program is bound before its upload, because uniforms go to the bound
    // program; a slot that was never built is skipped after the switch.
    UseProgram(programs[k]);
    if (!slots[programs[k]].program) continue;
    if (env_matrix_location[k] < 0) env_matrix_location[k] = gl.GetUniformLocation(slots[programs[k]].program, "envmat");
    // Row by row: the matrix goes up transposed.
    if (env_matrix_location[k] >= 0) gl.UniformMatrix3fv(env_matrix_location[k], 1, GL_TRUE, m);
  }
  // Ends on the fixed pipeline, whichever program was bound before.
  UseProgram(PROGRAM_FIXED);
}

const char* shader_vertex_source(int index) { return program_texts()[static_cast<size_t>(index)].vertex.c_str(); }
const char* shader_fragment_source(int index) { return program_texts()[static_cast<size_t>(index)].fragment.c_str(); }
const char* shader_program_name(int index) { return program_texts()[static_cast<size_t>(index)].name; }
