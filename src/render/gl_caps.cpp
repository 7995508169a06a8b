/*
 * Detects what the driver offers and keeps it in the global gl_caps. detect_gl_caps reads the
 * driver's identification strings and checks the used extensions by whole-word match. It asks for
 * the texture unit count, then fetches the entry points. Any feature whose required entry points
 * came back null is switched off again, so a flag set here means both listed and callable.
 */
#include "render/gl_caps.h"

#include <cstring>

#include "platform/base/log.h"
#include "render/gl_api.h"

GlCaps gl_caps;

// strstr finds each candidate, which must start the list or follow a space, and end at a space or
// the terminator. For GL_EXT_texture in "GL_EXT_texture3D GL_EXT_texture", the first hit is
// rejected by the '3' and the second accepted. An empty name is refused up front, since strstr
// would match it anywhere.
bool has_extension(const char* list, const char* name) {
  if (!list || !name || !*name) return false;
  const size_t n = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    const bool starts_word = at == list || at[-1] == ' ';
    const bool ends_word = at[n] == ' ' || at[n] == '\0';
    if (starts_word && ends_word) return true;
  }
  return false;
}

namespace {

std::string driver_string(GLenum name) {
  const GLubyte* text = glGetString(name);
  // A null string becomes "NULL", the same as GlCaps' defaults.
  return text ? reinterpret_cast<const char*>(text) : "NULL";
}

}  // namespace

void detect_gl_caps() {
  GlCaps& c = gl_caps;
  c.context = true;
  c.vendor = driver_string(GL_VENDOR);
  c.renderer = driver_string(GL_RENDERER);
  c.version = driver_string(GL_VERSION);
  c.extensions = driver_string(GL_EXTENSIONS);
  const char* list = c.extensions.c_str();
  c.generate_mipmap = has_extension(list, "GL_SGIS_generate_mipmap");
  c.framebuffer_object = has_extension(list, "GL_EXT_framebuffer_object");
  c.multitexture = has_extension(list, "GL_ARB_multitexture");
  c.fragment_shader = has_extension(list, "GL_ARB_fragment_shader");
  c.vertex_shader = has_extension(list, "GL_ARB_vertex_shader");
  // One unit unless multitexture is listed, in which case the driver's count replaces it.
  c.texture_units = 1;
  if (c.multitexture) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    c.texture_units = units;
    voxa_log("%d texture units\n", c.texture_units);
  }
  // Fetching comes after the extension checks so the null tests below can override flags set from
  // the list.
  fetch_gl_functions();
  // An extension whose entry points the driver does not hand out is not used.
  if (!gl.ActiveTexture || !gl.ClientActiveTexture) c.multitexture = false, c.texture_units = 1;
  // Framebuffer use also requires GenerateMipmap, so a driver lacking only that entry point loses
  // framebuffer objects too.
  if (!gl.GenFramebuffers || !gl.BindFramebuffer || !gl.FramebufferTexture2D || !gl.CheckFramebufferStatus ||
      !gl.GenerateMipmap)
    c.framebuffer_object = false;
  if (!gl.CreateShaderObject || !gl.CreateProgramObject || !gl.UseProgramObject || !gl.GetUniformLocation)
    c.fragment_shader = c.vertex_shader = false;
}
