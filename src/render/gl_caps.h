// What the OpenGL driver offers, asked once after the context exists: its
// identification strings, the extensions the renderer uses, the number of
// texture units, and the render choices of the settings applied on top
// (a feature is used only when the driver has it and the player wants it).
#pragma once

#include <string>

struct GlCaps {
  std::string vendor = "NULL", renderer = "NULL", version = "NULL", extensions = "NULL";
  bool generate_mipmap = false;     // GL_SGIS_generate_mipmap (and "ground_mipmaps")
  bool framebuffer_object = false;  // GL_EXT_framebuffer_object (and "use_fbo")
  bool multitexture = false;        // GL_ARB_multitexture
  bool fragment_shader = false;     // GL_ARB_fragment_shader (and "use_shader")
  bool vertex_shader = false;       // GL_ARB_vertex_shader (and "use_shader")
  int texture_units = 1;
  bool shaders_built = false;       // the five shader programs compiled and linked
  bool context = false;             // an OpenGL context exists (false headless)
};

extern GlCaps gl_caps;

// Whether `name` appears in a space-separated extension list as a whole
// word: at the start or after a space, and followed by a space or the end.
bool has_extension(const char* list, const char* name);

// Fills gl_caps from the current context, logs the texture units and
// fetches the extension entry points.
void detect_gl_caps();

// Shader programs are in use (built, with both shader extensions).
inline bool shaders_active() { return gl_caps.shaders_built && gl_caps.vertex_shader && gl_caps.fragment_shader; }
