#include "render/gl_caps.h"

#include <gtest/gtest.h>

#include "render/render_stats.h"
#include "render/shader_programs.h"

namespace {

TEST(HasExtension, MatchesWholeNamesOnly) {
  const char* const name = "GL_ARB_multitexture";
  struct Case {
    const char* list;
    bool found;
  };
  const Case cases[] = {
      {"GL_ARB_multitexture", true},
      {"GL_ARB_multitexture GL_EXT_fog_coord", true},                 // at the start
      {"GL_EXT_fog_coord GL_ARB_multitexture", true},                 // at the end
      {"GL_EXT_fog_coord GL_ARB_multitexture GL_EXT_abgr", true},     // in the middle
      {"GL_ARB_multitexture_extra GL_EXT_fog_coord", false},          // begins a longer name
      {"GL_EXT_fog_coord GL_ARB_multitexture_extra", false},          // begins the last name
      {"GL_EXT_fog_coord GL_ARB_multitexturex GL_EXT_abgr", false},   // begins a middle name
      {"XGL_ARB_multitexture GL_EXT_abgr", false},                    // ends a longer name
      {"GL_ARB_multitexture_extra GL_ARB_multitexture", true},        // the real one after the longer
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_extension(c.list, name), c.found) << "\"" << c.list << "\"";
}

TEST(HasExtension, MissingListOrNameFindsNothing) {
  EXPECT_FALSE(has_extension(nullptr, "GL_ARB_multitexture"));
  EXPECT_FALSE(has_extension("GL_ARB_multitexture", nullptr));
  EXPECT_FALSE(has_extension("GL_ARB_multitexture GL_EXT_abgr", ""));
}

// Without a context UseProgram only keeps the bookkeeping: which program
// is current and how many real switches were made.
TEST(UseProgram, CountsRealSwitchesOnly) {
  UseProgram(PROGRAM_FIXED);
  begin_render_stats_frame();
  ASSERT_EQ(current_program(), PROGRAM_FIXED);
  const int before = program_changes();

  UseProgram(PROGRAM_FIXED);      // already current
  UseProgram(PROGRAM_COUNT);      // index 6: no such program
  UseProgram(-1);
  EXPECT_EQ(current_program(), PROGRAM_FIXED);
  EXPECT_EQ(program_changes(), before);
  EXPECT_EQ(render_stats.frame.shader_changes, 0);

  UseProgram(PROGRAM_NORM_SPEC_LIT);
  UseProgram(PROGRAM_NORM_SPEC_LIT);
  EXPECT_EQ(current_program(), PROGRAM_NORM_SPEC_LIT);
  UseProgram(PROGRAM_LIT);
  UseProgram(PROGRAM_FIXED);
  EXPECT_EQ(current_program(), PROGRAM_FIXED);
  EXPECT_EQ(program_changes(), before + 3);
  EXPECT_EQ(render_stats.frame.shader_changes, 3);

  // A new frame starts its count from 0 and keeps the old one as the maximum.
  begin_render_stats_frame();
  EXPECT_EQ(render_stats.frame.shader_changes, 0);
  EXPECT_GE(render_stats.maximum.shader_changes, 3);
}

TEST(UseProgram, EnvironmentMatrixEndsOnTheFixedPipeline) {
  UseProgram(PROGRAM_FIXED);
  const int before = program_changes();
  const float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  SetEnvMatrix(m);
  EXPECT_EQ(current_program(), PROGRAM_FIXED);
  EXPECT_EQ(program_changes(), before + 3) << "to env, to norm_env, back to the fixed pipeline";
}

}  // namespace
