// OpenGL as the renderer uses it: the 1.x entry points from the system's
// headers, and the extension entry points (multitexture, shader objects,
// frame-buffer objects) fetched once the context exists. An entry point the
// driver does not offer stays null, and its capability flag stays off.
#pragma once

#include <SDL_opengl.h>

struct GlFunctions {
  // GL_ARB_multitexture
  PFNGLACTIVETEXTUREARBPROC ActiveTexture = nullptr;
  PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
  PFNGLMULTITEXCOORD2FARBPROC MultiTexCoord2f = nullptr;
  PFNGLMULTITEXCOORD3FVARBPROC MultiTexCoord3fv = nullptr;
  // GL_EXT_framebuffer_object
  PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSEXTPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFEREXTPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2D = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSEXTPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFEREXTPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbuffer = nullptr;
  PFNGLGENERATEMIPMAPEXTPROC GenerateMipmap = nullptr;
  // GL_ARB_shader_objects, vertex and fragment shaders
  PFNGLCREATESHADEROBJECTARBPROC CreateShaderObject = nullptr;
  PFNGLSHADERSOURCEARBPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERARBPROC CompileShader = nullptr;
  PFNGLCREATEPROGRAMOBJECTARBPROC CreateProgramObject = nullptr;
  PFNGLATTACHOBJECTARBPROC AttachObject = nullptr;
  PFNGLDETACHOBJECTARBPROC DetachObject = nullptr;
  PFNGLLINKPROGRAMARBPROC LinkProgram = nullptr;
  PFNGLUSEPROGRAMOBJECTARBPROC UseProgramObject = nullptr;
  PFNGLDELETEOBJECTARBPROC DeleteObject = nullptr;
  PFNGLGETOBJECTPARAMETERIVARBPROC GetObjectParameteriv = nullptr;
  PFNGLGETINFOLOGARBPROC GetInfoLog = nullptr;
  PFNGLGETUNIFORMLOCATIONARBPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IARBPROC Uniform1i = nullptr;
  PFNGLUNIFORMMATRIX3FVARBPROC UniformMatrix3fv = nullptr;
};

extern GlFunctions gl;

// Fetches every entry point above through the window layer's lookup.
void fetch_gl_functions();
