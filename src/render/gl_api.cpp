/*
 * Holds the one table of extension entry points and fills it through SDL's GL lookup. Each member
 * is set from the name of its ARB or EXT variant. The table is filled only when fetch_gl_functions
 * runs, which detect_gl_caps calls after reading the extension list. A name the lookup cannot
 * resolve leaves its member null, and detect_gl_caps then turns the matching capability off.
 */
#include "render/gl_api.h"

#include <SDL_video.h>

// Members start null from the struct's defaults until fetch_gl_functions runs.
GlFunctions gl;

namespace {

// F is deduced from the member passed in, so the untyped pointer from the lookup is cast to
// exactly that member's function pointer type.
template <typename F>
void fetch(F& entry, const char* name) {
  entry = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

}  // namespace

void fetch_gl_functions() {
  // Only the ARB and EXT names are looked up, so each member's signature follows those extension
  // typedefs.
  fetch(gl.ActiveTexture, "glActiveTextureARB");
  fetch(gl.ClientActiveTexture, "glClientActiveTextureARB");
  fetch(gl.MultiTexCoord2f, "glMultiTexCoord2fARB");
  fetch(gl.MultiTexCoord3fv, "glMultiTexCoord3fvARB");
  fetch(gl.GenFramebuffers, "glGenFramebuffersEXT");
  fetch(gl.DeleteFramebuffers, "glDeleteFramebuffersEXT");
  fetch(gl.BindFramebuffer, "glBindFramebufferEXT");
  fetch(gl.FramebufferTexture2D, "glFramebufferTexture2DEXT");
  fetch(gl.CheckFramebufferStatus, "glCheckFramebufferStatusEXT");
  fetch(gl.GenRenderbuffers, "glGenRenderbuffersEXT");
  fetch(gl.DeleteRenderbuffers, "glDeleteRenderbuffersEXT");
  fetch(gl.BindRenderbuffer, "glBindRenderbufferEXT");
  fetch(gl.RenderbufferStorage, "glRenderbufferStorageEXT");
  fetch(gl.FramebufferRenderbuffer, "glFramebufferRenderbufferEXT");
  fetch(gl.GenerateMipmap, "glGenerateMipmapEXT");
  fetch(gl.CreateShaderObject, "glCreateShaderObjectARB");
  fetch(gl.ShaderSource, "glShaderSourceARB");
  fetch(gl.CompileShader, "glCompileShaderARB");
  fetch(gl.CreateProgramObject, "glCreateProgramObjectARB");
  fetch(gl.AttachObject, "glAttachObjectARB");
  fetch(gl.DetachObject, "glDetachObjectARB");
  fetch(gl.LinkProgram, "glLinkProgramARB");
  fetch(gl.UseProgramObject, "glUseProgramObjectARB");
  fetch(gl.DeleteObject, "glDeleteObjectARB");
  fetch(gl.GetObjectParameteriv, "glGetObjectParameterivARB");
  fetch(gl.GetInfoLog, "glGetInfoLogARB");
  fetch(gl.GetUniformLocation, "glGetUniformLocationARB");
  fetch(gl.Uniform1i, "glUniform1iARB");
  fetch(gl.UniformMatrix3fv, "glUniformMatrix3fvARB");
}
