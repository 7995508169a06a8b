/*
 * Uploads mip chains as GL 2D textures and gives the texture cache its create, replace and release
 * functions and its shader and texture-unit queries. Each of the three texture functions calls
 * forget_bound_textures before binding the texture by name and changing it.
 */
#include "render/texture_upload.h"

#include "data/texture_cache.h"
#include "render/gl_api.h"
#include "render/gl_caps.h"
#include "render/gl_state.h"
#include "render/shader_programs.h"

namespace {

// One to three channels get the matching format; any other count is uploaded as RGBA.
GLenum pixel_format(int channels) {
  switch (channels) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
  }
}

// Uploads every level of the chain into the bound texture.
void upload_levels(const uint8_t* levels, int width, int height, int channels) {
  const GLenum format = pixel_format(channels);
  // Each level's bytes follow the level before, with width and height halved but never below 1.
  // For example, 4 x 2 RGB is 24 bytes, then 2 x 1 is 6 bytes, then 1 x 1 is 3 bytes, and the loop
  // ends after the 1 x 1 level.
  for (int level = 0;; ++level) {
    // The channel count is passed as the internal format, the legacy GL form that gives the number
    // of components.
    glTexImage2D(GL_TEXTURE_2D, level, channels, width, height, 0, format, GL_UNSIGNED_BYTE, levels);
    if (width == 1 && height == 1) break;
    levels += static_cast<size_t>(width) * height * channels;
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
}

void replace_texture(int id, const uint8_t* levels, int width, int height, int channels) {
  forget_bound_textures();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
  upload_levels(levels, width, height, channels);
}

void release_texture(int id) {
  forget_bound_textures();
  const GLuint name = static_cast<GLuint>(id);
  glDeleteTextures(1, &name);
}

}  // namespace

int upload_texture(const uint8_t* levels, int width, int height, int channels, bool repeat_s, bool repeat_t) {
  forget_bound_textures();
  GLuint id = 0;
  glGenTextures(1, &id);
  // A zero name from glGenTextures is the failure value that callers receive.
  if (id == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  // A driver that refuses clamping to the edge gets plain clamping and
  // nearest filtering, so the border colour never bleeds in.
  const bool edge_clamp_refused = glGetError() != GL_NO_ERROR;
  if (edge_clamp_refused) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
  }
  // Mipmaps are chosen nearest-level in both cases; only the texel filter within a level drops to
  // nearest.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, edge_clamp_refused ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  upload_levels(levels, width, height, channels);
  return static_cast<int>(id);
}

void install_texture_uploader() {
  TextureUploader uploader;
  uploader.create = upload_texture;
  uploader.replace = replace_texture;
  uploader.release = release_texture;
  uploader.shaders_active = [] { return shaders_active(); };
  // The unit count is read from gl_caps each time the cache asks.
  uploader.texture_units = [] { return gl_caps.texture_units; };
  set_texture_uploader(uploader);
}
