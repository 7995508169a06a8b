// The renderer's start-up on a real OpenGL context: what the driver offers,
// the shader programs, and textures on the card.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/run_settings.h"
#include "data/data_dirs.h"
#include "data/image_write.h"
#include "data/texture_cache.h"
#include "race/race_hooks.h"
#include "render/gl_caps.h"
#include "render/render_setup.h"
#include "render/shader_programs.h"
#include "render_kit.h"
#include "testkit.h"
#include "track/terrain.h"

namespace {

using render_kit::choose;

// A fresh start for each test: its own data folders, settings reset with shaders, framebuffer
// objects and ground mipmaps chosen Yes, a 64 x 64 window, and the renderer set up on an empty
// `gl_caps`. TearDown undoes this and clears every hook the start-up may have installed, so no
// test sees the state of another.
struct RendererSetup : ::testing::Test {
  std::unique_ptr<testkit::DataFolders> folders;
  // Catches what is logged while the test runs, so tests can look for the start-up's and the
  // shader builder's messages.
  display_kit::CapturedLog log;
  Window* window = nullptr;

  void SetUp() override {
    folders = std::make_unique<testkit::DataFolders>();
    run_settings = RunSettings();
    reset_settings();
    // Chosen before the start-up so that each feature is on unless the driver lacks it; the test
    // that turns features off relies on starting from all of them on.
    choose(settings.use_shader, true);
    choose(settings.use_fbo, true);
    choose(settings.ground_mipmaps, true);
    window = render_kit::open_window(64, 64);
    ASSERT_NE(window, nullptr);
    // Sets a known texture generation before the start-up loads anything, so the textures of this
    // test belong to it and the bump in TearDown leaves them all unused for the clean-up.
    texture_memory.generation = 1000;
    // Emptied so that `set_up_renderer` detects everything from scratch instead of keeping what an
    // earlier test found.
    gl_caps = GlCaps{};
    set_up_renderer();
  }
  void TearDown() override {
    if (window) {
      // Programs are deleted while the window's context still exists, since OpenGL objects can
      // only be deleted with a current context.
      delete_shader_programs();
      // Moving to a new generation makes every texture of this test unused, so `clean_up_textures`
      // frees them before the window goes.
      ++texture_memory.generation;
      clean_up_textures();
      destroy_gl_window(window);
    }
    gl_caps = GlCaps{};
    set_texture_uploader(TextureUploader{});
    set_terrain_renderer_hooks({});
    set_race_display_hooks({});
    folders.reset();
  }
  // The start-up again with other choices.
  void set_up_again() {
    // Old programs go first and `gl_caps` is emptied so that the second start-up reads the changed
    // settings and builds anew rather than keeping the first run's results.
    delete_shader_programs();
    gl_caps = GlCaps{};
    set_up_renderer();
  }
  // Asks the driver itself rather than the renderer's own record, which `current_program()` gives;
  // 0 is the fixed pipeline, and -1 stays if the query writes nothing.
  static GLint current_gl_program() {
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
  }
};

TEST_F(RendererSetup, DetectsWhatTheDriverOffers) {
  const GlCaps& c = gl_caps;
  EXPECT_TRUE(c.context);
  // Each driver string must be stored exactly as the driver reports it.
  EXPECT_EQ(c.vendor, reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
  EXPECT_EQ(c.renderer, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  EXPECT_EQ(c.version, reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  EXPECT_EQ(c.extensions, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
  const char* list = c.extensions.c_str();
  // Every feature flag must agree with the extension list stored above, so a flag set without its
  // extension, or missed despite it, fails here.
  EXPECT_EQ(c.generate_mipmap, has_extension(list, "GL_SGIS_generate_mipmap"));
  EXPECT_EQ(c.framebuffer_object, has_extension(list, "GL_EXT_framebuffer_object"));
  EXPECT_EQ(c.multitexture, has_extension(list, "GL_ARB_multitexture"));
  EXPECT_EQ(c.vertex_shader, has_extension(list, "GL_ARB_vertex_shader"));
  EXPECT_EQ(c.fragment_shader, has_extension(list, "GL_ARB_fragment_shader"));
  if (c.renderer.find("llvmpipe") != std::string::npos) {
    // The software driver of the test runs offers everything asked for.
    EXPECT_TRUE(c.generate_mipmap && c.framebuffer_object && c.multitexture && c.vertex_shader && c.fragment_shader);
  }
  // The checks below need multitexturing, so the test stops here without it.
  ASSERT_TRUE(c.multitexture) << c.renderer;
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  EXPECT_GE(units, 2);
  EXPECT_EQ(c.texture_units, units);
  // With, say, 8 units the log must hold "8 texture units".
  EXPECT_TRUE(log.has(std::to_string(units) + " texture units"));
  // The extension entry points came with them.
  EXPECT_NE(gl.ActiveTexture, nullptr);
  EXPECT_NE(gl.GenFramebuffers, nullptr);
  EXPECT_NE(gl.GenerateMipmap, nullptr);
  EXPECT_NE(gl.CreateShaderObject, nullptr);
  EXPECT_NE(gl.UniformMatrix3fv, nullptr);
}

TEST_F(RendererSetup, ThePlayersChoicesTurnFeaturesOff) {
  // All three features must be on first, or turning them off would prove nothing.
  ASSERT_TRUE(gl_caps.framebuffer_object && gl_caps.generate_mipmap && shaders_active());
  choose(settings.use_fbo, false);
  choose(settings.ground_mipmaps, false);
  choose(settings.use_shader, false);
  set_up_again();
  EXPECT_FALSE(gl_caps.framebuffer_object);
  EXPECT_FALSE(gl_caps.generate_mipmap);
  EXPECT_FALSE(gl_caps.vertex_shader);
  EXPECT_FALSE(gl_caps.fragment_shader);
  EXPECT_FALSE(gl_caps.shaders_built);
  EXPECT_FALSE(shaders_active());
  // Multitexturing has no setting of its own, so the player's choices leave it as detected.
  EXPECT_TRUE(gl_caps.multitexture) << "what has no setting stays";
}

TEST_F(RendererSetup, TheFiveProgramsBuildAndUseProgramSwitchesBetweenThem) {
  ASSERT_TRUE(gl_caps.shaders_built);
  EXPECT_TRUE(shaders_active());
  // Building the programs leaves both the renderer's record and the driver on the fixed pipeline.
  EXPECT_EQ(current_program(), PROGRAM_FIXED);
  EXPECT_EQ(current_gl_program(), 0);

  auto get_uniform = reinterpret_cast<void(APIENTRY*)(GLhandleARB, GLint, GLint*)>(
      SDL_GL_GetProcAddress("glGetUniformivARB"));
  ASSERT_NE(get_uniform, nullptr);
  // Gives -1 when the program has no such uniform, so a missing sampler fails the check instead of
  // reading as unit 0.
  auto sampler = [&](GLint program, const char* name) {
    const GLint location = gl.GetUniformLocation(static_cast<GLhandleARB>(program), name);
    GLint unit = -1;
    if (location >= 0) get_uniform(static_cast<GLhandleARB>(program), location, &unit);
    return unit;
  };
  std::set<GLint> programs;
  // Every program from `PROGRAM_LIT` on must be a real driver program with `tex` on unit 0; those
  // from `PROGRAM_NORM_LIT` on also take `nmap` on unit 1.
  for (int index = PROGRAM_LIT; index < PROGRAM_COUNT; ++index) {
    SCOPED_TRACE(shader_program_name(index));
    UseProgram(index);
    EXPECT_EQ(current_program(), index);
    const GLint program = current_gl_program();
    EXPECT_NE(program, 0);
    programs.insert(program);
    EXPECT_EQ(sampler(program, "tex"), 0);
    if (index >= PROGRAM_NORM_LIT) {
      EXPECT_EQ(sampler(program, "nmap"), 1);
    }
  }
  // A set of handles: two indices sharing one driver program would leave fewer than five.
  EXPECT_EQ(programs.size(), 5u) << "five different programs";
  UseProgram(PROGRAM_NORM_SPEC_LIT);
  EXPECT_EQ(sampler(current_gl_program(), "smap"), 2);
  UseProgram(PROGRAM_FIXED);
  EXPECT_EQ(current_gl_program(), 0) << "back to the fixed pipeline";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererSetup, TheEnvironmentMatrixGoesUpRowByRow) {
  ASSERT_TRUE(gl_caps.shaders_built);
  auto get_uniform = reinterpret_cast<void(APIENTRY*)(GLhandleARB, GLint, GLfloat*)>(
      SDL_GL_GetProcAddress("glGetUniformfvARB"));
  ASSERT_NE(get_uniform, nullptr);
  const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Set while the fixed pipeline is current, yet the matrix must still reach both environment
  // programs, and setting it must not switch programs.
  SetEnvMatrix(m);
  EXPECT_EQ(current_program(), PROGRAM_FIXED);
  EXPECT_EQ(current_gl_program(), 0);
  for (int index : {PROGRAM_ENV, PROGRAM_NORM_ENV}) {
    UseProgram(index);
    const GLint program = current_gl_program();
    const GLint location = gl.GetUniformLocation(static_cast<GLhandleARB>(program), "envmat");
    ASSERT_GE(location, 0) << shader_program_name(index);
    float got[9] = {};
    get_uniform(static_cast<GLhandleARB>(program), location, got);
    // OpenGL hands the matrix back column by column.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c * 3 + r], m[r * 3 + c]) << shader_program_name(index) << " " << r << c;
  }
  UseProgram(PROGRAM_FIXED);
}

// ---- a shader the driver refuses --------------------------------------------

// The shader-object entry points, watched: a text can be swapped for a
// broken one, and every object made and deleted is noted.
struct ShaderWatch {
  // Held in static fields because the watching functions are plain function pointers in the `gl`
  // table and cannot carry state of their own.
  static inline const char* target = nullptr;      // the text to replace
  static inline const char* replacement = nullptr;
  static inline std::vector<std::string> sources;  // every text handed over
  static inline std::set<GLhandleARB> made, deleted;
  static inline GlFunctions real;

  // Swaps by pointer, not by text: only the exact string the target points to is replaced.
  // `sources` records what actually reaches the driver, after the swap.
  static void APIENTRY source(GLhandleARB shader, GLsizei count, const GLcharARB** text, const GLint* length) {
    const GLcharARB* swapped = replacement;
    if (count == 1 && text[0] == target) text = &swapped;
    sources.emplace_back(text[0]);
    real.ShaderSource(shader, count, text, length);
  }
  static GLhandleARB APIENTRY create_shader(GLenum type) {
    const GLhandleARB h = real.CreateShaderObject(type);
    made.insert(h);
    return h;
  }
  static GLhandleARB APIENTRY create_program() {
    const GLhandleARB h = real.CreateProgramObject();
    made.insert(h);
    return h;
  }
  static void APIENTRY delete_object(GLhandleARB h) {
    deleted.insert(h);
    real.DeleteObject(h);
  }
  static void install(const char* broken_text, const char* replaced) {
    // The real table is copied before any entry is replaced, so each watcher forwards to the
    // driver rather than to itself; `remove` puts back the whole copy.
    real = gl;
    target = broken_text;
    replacement = replaced;
    sources.clear();
    made.clear();
    deleted.clear();
    gl.ShaderSource = source;
    gl.CreateShaderObject = create_shader;
    gl.CreateProgramObject = create_program;
    gl.DeleteObject = delete_object;
  }
  static void remove() { gl = real; }
};

TEST_F(RendererSetup, AShaderTheDriverRefusesLeavesNoProgramsAndTheFixedPipeline) {
  ASSERT_TRUE(gl_caps.shaders_built);
  using IsObject = GLboolean(APIENTRY*)(GLuint);
  const auto is_program = reinterpret_cast<IsObject>(SDL_GL_GetProcAddress("glIsProgram"));
  const auto is_shader = reinterpret_cast<IsObject>(SDL_GL_GetProcAddress("glIsShader"));
  ASSERT_TRUE(is_program && is_shader);
  struct Case {
    int index;
    bool vertex;          // which text is swapped
    const char* broken;
    const char* status;   // what the log names
  };
  // The three cases fail at three stages: compiling a vertex shader, compiling a fragment shader,
  // and linking.
  const Case cases[] = {
      {PROGRAM_LIT, true, "void main() { gl_Position = no_such_thing; }", "vertex shader status"},
      {PROGRAM_NORM_LIT, false, "void main() { gl_FragColor = vec4(1.0) * ; }", "fragment shader status"},
      // Compiles, but a program without a fragment main does not link.
      {PROGRAM_NORM_SPEC_LIT, false, "vec4 not_main() { return vec4(1.0); }", "link status"},
  };
  for (const Case& k : cases) {
    const std::string name = shader_program_name(k.index);
    SCOPED_TRACE(name);
    // Each case starts with no programs and on the fixed pipeline, so `build_shader_programs` runs
    // from its first program.
    delete_shader_programs();
    UseProgram(PROGRAM_FIXED);
    // The target is the program's own source pointer, so that the pointer comparison in `source`
    // matches it.
    ShaderWatch::install(k.vertex ? shader_vertex_source(k.index) : shader_fragment_source(k.index), k.broken);
    const bool built = build_shader_programs();
    // Removed right away so the checks below talk to the real driver.
    ShaderWatch::remove();

    EXPECT_FALSE(built);
    EXPECT_TRUE(log.has(std::string(k.status) + " for " + name + ":")) << "the driver's log is logged";
    // Every shader and program made was deleted, and the driver agrees.
    EXPECT_FALSE(ShaderWatch::made.empty());
    for (GLhandleARB h : ShaderWatch::made) {
      EXPECT_TRUE(ShaderWatch::deleted.count(h)) << "object " << h << " left behind";
      // The driver's own answer confirms each object is really gone, not just noted as deleted.
      EXPECT_FALSE(is_program(h) || is_shader(h)) << "object " << h << " still exists";
    }
    // Nothing after the failing program was tried.
    for (int later = k.index + 1; later < PROGRAM_COUNT; ++later)
      for (const std::string& text : ShaderWatch::sources) EXPECT_NE(text, shader_fragment_source(later)) << later;
    EXPECT_EQ(current_program(), PROGRAM_FIXED);
    EXPECT_EQ(current_gl_program(), 0);
    // Switching now only keeps the books; the driver stays on the fixed pipeline.
    UseProgram(PROGRAM_LIT);
    EXPECT_EQ(current_gl_program(), 0);
    UseProgram(PROGRAM_FIXED);
    // Errors left by the failed build are drained so they do not show up in the next case's
    // checks.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  // The proper texts build again afterwards.
  EXPECT_TRUE(build_shader_programs());
  UseProgram(PROGRAM_LIT);
  EXPECT_NE(current_gl_program(), 0);
  UseProgram(PROGRAM_FIXED);
}

// ---- textures on the card ---------------------------------------------------

TEST_F(RendererSetup, LoadedTexturesLiveOnTheCardUntilTheCleanUp) {
  // A 4 x 4 picture in four coloured quarters.
  std::vector<uint8_t> rgba;
  // Quarter index from the pixel's half: x = 3, y = 1 gives 0 * 2 + 1 = 1, the green quarter.
  // Quarters 0, 1 and 2 are red, green and blue, quarter 3 black, all opaque.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t quarter = static_cast<uint8_t>((y / 2) * 2 + x / 2);
      const uint8_t p[4] = {uint8_t(quarter == 0 ? 255 : 0), uint8_t(quarter == 1 ? 255 : 0),
                            uint8_t(quarter == 2 ? 255 : 0), 255};
      rgba.insert(rgba.end(), p, p + 4);
    }
  std::string png;
  ASSERT_TRUE(encode_png(rgba.data(), 4, 4, 4, &png));
  testkit::write_file(folders->data + "quarters.png", png);
  testkit::write_file(folders->data + "kept.png", png);
  // The data layer is reset so that it finds the two files written after it was set up.
  reset_data_layer();

  const int id = LoadTexture("@quarters.png");
  ASSERT_GT(id, 0);
  const GLuint name = static_cast<GLuint>(id);
  EXPECT_TRUE(glIsTexture(name)) << "a texture of the card";
  glBindTexture(GL_TEXTURE_2D, name);
  // Level 1 of a 4 x 4 texture is 2 x 2. With the pack alignment of 1, the rows are read back
  // tightly packed.
  std::vector<uint8_t> level0(4 * 4 * 4), level1(2 * 2 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
  EXPECT_EQ(level0, rgba);
  // Each quarter is one pixel of the next level down.
  const std::vector<uint8_t> quarters = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255};
  // Each quarter is a single colour, so averaging its 2 x 2 pixels gives that colour unchanged.
  EXPECT_EQ(level1, quarters);
  GLint smallest = 0;
  // 4, then 2, then 1: level 2 is the last level of the chain.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &smallest);
  EXPECT_EQ(smallest, 1) << "the chain goes down to 1 x 1";
  EXPECT_EQ(LoadTexture("@quarters.png"), id) << "cached by name";

  // The next race uses only the other picture: the clean-up frees this one.
  ++texture_memory.generation;
  // Loaded only in the new generation, so the clean-up keeps it and frees `quarters.png`, which
  // was last used in the old one.
  const int kept = LoadTexture("@kept.png");
  ASSERT_GT(kept, 0);
  clean_up_textures();
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_TRUE(glIsTexture(static_cast<GLuint>(kept)));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
