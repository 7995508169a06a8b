/*
 * Tests parse_command_line and its helper match_option on argument lists. They check the status
 * returned, what lands in the global run_settings and settings and in a CommandLine, and what is
 * printed on standard error. Here a status of -1 goes with a successful parse, 1 with a refused
 * argument, and 0 with --open-home, which ends parsing at once. match_option moves an ArgCursor
 * through argv and takes a value either from the next argument or after an equals sign. It treats
 * "--" as the end of options.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_settings.h"
#include "core/settings.h"
#include "track/track.h"

namespace {

// Result of one parse: the status, the filled CommandLine and all text written to stderr.
struct Parsed {
  int status;
  CommandLine line;
  std::string err;
};

// Both setting globals are reset first so each parse starts from defaults, and the program name is
// put in front as argv[0]. The pointers into args stay valid because args is not changed after
// they are taken. The trailing null is not counted in argc.
Parsed parse(std::vector<std::string> args) {
  run_settings = RunSettings();
  reset_settings();
  args.insert(args.begin(), "bermline");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed parsed;
  // Stderr is captured around the call so tests can compare the exact messages.
  testing::internal::CaptureStderr();
  parsed.status = parse_command_line(static_cast<int>(args.size()), argv.data(), &parsed.line);
  parsed.err = testing::internal::GetCapturedStderr();
  return parsed;
}

}  // namespace

TEST(MatchOption, ValueFormsAndEndOfOptions) {
  std::vector<std::string> args = {"--lock-fps", "30", "--lock-fps=20", "--", "--lock-fps", "--fugly"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The cursor starts at the first of six arguments, and each match moves it past what it used.
  // That is two for "--lock-fps 30", one for "--lock-fps=20" and one for "--", which leaves 2.
  ArgCursor cursor{argv.data(), static_cast<int>(argv.size()), false};
  const char* value = nullptr;
  ASSERT_EQ(match_option(&cursor, "--lock-fps", &value), 1);
  EXPECT_STREQ(value, "30");
  ASSERT_EQ(match_option(&cursor, "--lock-fps", &value), 1);
  EXPECT_STREQ(value, "20");
  EXPECT_EQ(match_option(&cursor, "--lock-fps", &value), 0);  // takes the "--"
  EXPECT_TRUE(cursor.end_of_options);
  EXPECT_EQ(cursor.left, 2);
  // Once end_of_options is set nothing matches any more, even a name given without a value
  // pointer.
  EXPECT_EQ(match_option(&cursor, "--lock-fps", &value), 0);
  EXPECT_EQ(match_option(&cursor, "--fugly", nullptr), 0);
}

TEST(MatchOption, PrefixWithoutEqualsIsNoMatchAndLastArgumentHasNoValue) {
  std::vector<std::string> args = {"--lock-fpsx", "--lock-fps"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ArgCursor cursor{argv.data(), 2, false};
  const char* value = "unchanged";
  // An argument that only starts with the option name does not match. It leaves value as it was
  // and does not advance the cursor, so the test steps past it by hand.
  EXPECT_EQ(match_option(&cursor, "--lock-fps", &value), 0);
  ++cursor.next;
  --cursor.left;
  // As the last argument the option still matches, but with a null value and nothing left to read.
  ASSERT_EQ(match_option(&cursor, "--lock-fps", &value), 1);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(cursor.left, 0);
}

TEST(CommandLine, BadValuesPrintTheirMessageAndExitOne) {
  // Each of these options needs a number. A non-numeric value and a missing one both give status
  // 1.
  const char* options[] = {"--texture-detail", "--ground-texture-detail", "--roostfrequency", "--erode",
                           "--detail", "--max-detail-distance", "--lod-scale", "--lod-bias",
                           "--lock-fps", "--fake-lag", "--fake-loss", "--chase-center"};
  for (const char* option : options) {
    Parsed bad = parse({option, "abc"});
    EXPECT_EQ(bad.status, 1) << option;
    EXPECT_EQ(bad.err, std::string("Bad arg for ") + option + "\n");
    Parsed last = parse({option});
    EXPECT_EQ(last.status, 1) << option << " as the last argument";
  }
}

TEST(CommandLine, ValuesAreClampedAndStored) {
  // Out-of-range values are pulled into range. Texture detail 9 becomes 4 for both the model and
  // ground reductions, and roost frequency 5000 becomes 1000. Erosion -2 becomes 0, a 2500 ms fake
  // lag becomes 1 s, 150 percent loss becomes 100 and a LOD scale of 0 becomes 1e-6.
  Parsed p = parse({"--texture-detail", "9", "--roostfrequency=5000", "--erode", "-2", "--fake-lag",
                    "2500", "--fake-loss", "150", "--lod-scale", "0", "--max-detail-distance", "40",
                    "--chase-center", "1,2.5,-3", "--lock-fps=30"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_EQ(run_settings.model_texture_reduction, 4);
  EXPECT_EQ(run_settings.ground_texture_reduction, 4);
  EXPECT_EQ(run_settings.roost_frequency, 1000);
  EXPECT_EQ(run_settings.erosion, 0.0);
  EXPECT_DOUBLE_EQ(run_settings.fake_lag_seconds, 1.0);
  EXPECT_EQ(run_settings.fake_loss_percent, 100);
  EXPECT_DOUBLE_EQ(run_settings.model_lod_scale, 1e-6);
  EXPECT_DOUBLE_EQ(run_settings.detail_fade_distance, 45.0);
  EXPECT_FLOAT_EQ(p.line.chase_center[1], 2.5f);
  EXPECT_FLOAT_EQ(p.line.chase_center[2], -3.0f);
  EXPECT_FLOAT_EQ(p.line.lock_fps, 30.0f);

  // Ground texture detail on its own clamps -3 up to 0. A lag inside the range, 250 ms, is stored
  // as 0.25 s.
  Parsed ground = parse({"--ground-texture-detail", "-3", "--fake-lag", "250"});
  EXPECT_EQ(run_settings.ground_texture_reduction, 0);
  EXPECT_DOUBLE_EQ(run_settings.fake_lag_seconds, 0.25);
  EXPECT_EQ(ground.status, -1);
}

TEST(CommandLine, SwitchesAndLenientValues) {
  // Width parses leniently: "wide" leaves the default 640 and raises no error. --bikes only prints
  // that it has no effect, and the parse still succeeds.
  Parsed p = parse({"--debug", "--nolearn", "--practice", "--warp", "--editor", "--hidden-hud",
                    "--width", "wide", "--height=900", "--rotate-lineup", "3", "--depth", "32",
                    "--draw-fps", "1", "--track", "sandpit", "--connect", "bermline:host:19800",
                    "--password", "secret", "--bikes", "x"});
  ASSERT_EQ(p.status, -1) << p.err;
  EXPECT_EQ(p.err, "--bikes doesn't do anything anymore\n");
  EXPECT_EQ(run_settings.debug_level, 1);
  EXPECT_FALSE(run_settings.learning);
  EXPECT_TRUE(run_settings.practice);
  EXPECT_TRUE(p.line.warp);
  EXPECT_TRUE(run_settings.editor);
  EXPECT_FALSE(p.line.show_hud);
  EXPECT_EQ(settings.xres.integer, 640);  // unparsable width leaves it
  EXPECT_EQ(settings.yres.integer, 900);
  EXPECT_EQ(run_settings.rotate_lineup, 3);
  EXPECT_EQ(run_settings.colour_depth, 32);
  EXPECT_EQ(settings.draw_fps.integer, 1);
  EXPECT_EQ(run_settings.track, "sandpit");
  // The "bermline:" scheme is stripped from the address, so the next test gets the same result
  // with and without it.
  EXPECT_EQ(run_settings.server_address, "host:19800");
  EXPECT_EQ(run_settings.server_password, "secret");
  EXPECT_EQ(p.line.audio_frames_per_tick, 690);
}

TEST(CommandLine, ConnectWithAndWithoutSchemeAgree) {
  parse({"--connect", "bermline:race.example"});
  std::string with = run_settings.server_address;
  parse({"--connect=race.example"});
  EXPECT_EQ(with, run_settings.server_address);
}

TEST(CommandLine, PositionalArguments) {
  // One bare argument is taken as the file to open; a second one is refused.
  Parsed one = parse({"race.bldemo"});
  EXPECT_EQ(one.status, -1);
  EXPECT_EQ(one.line.file_argument, "race.bldemo");

  Parsed two = parse({"a.bldemo", "b.bldemo"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, "Too many files!\n");

  Parsed bad = parse({"--wat"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "bad option '--wat'\n");

  // After "--" even an argument starting with a dash is a file, and options before it still apply.
  Parsed after_dashes = parse({"--debug", "--", "-x.bldemo"});
  EXPECT_EQ(after_dashes.status, -1) << after_dashes.err;
  EXPECT_EQ(after_dashes.line.file_argument, "-x.bldemo");
  EXPECT_EQ(run_settings.debug_level, 1);

  // An option after "--" is taken as the file name and is not applied, so the debug level stays 0.
  Parsed options_after_dashes = parse({"--", "--debug"});
  EXPECT_EQ(options_after_dashes.line.file_argument, "--debug");
  EXPECT_EQ(run_settings.debug_level, 0);

  Parsed lone_dashes = parse({"--"});
  EXPECT_EQ(lone_dashes.status, -1);
  EXPECT_FALSE(lone_dashes.line.has_file_argument);
}

TEST(CommandLine, OpenHomeStopsParsing) {
  // --open-home returns 0 before the unknown option after it is read, so nothing is printed.
  Parsed p = parse({"--open-home", "--wat"});
  EXPECT_EQ(p.status, 0);
  EXPECT_TRUE(p.line.open_home);
  EXPECT_EQ(p.err, "");
}

TEST(BenchmarkCommandLine, PlaysTheDemoSilentlyAtThirtyFramesASecond) {
  // The demo may come as the next argument or after an equals sign. Either way it becomes the file
  // argument, sound is turned off and the frame rate is locked to 30.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--benchmark", "race.bldemo"}, std::vector<std::string>{"--benchmark=race.bldemo"}}) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, -1) << args[0];
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(p.line.benchmark);
    EXPECT_TRUE(p.line.has_file_argument);
    EXPECT_EQ(p.line.file_argument, "race.bldemo");
    EXPECT_TRUE(p.line.no_sound);
    EXPECT_FLOAT_EQ(p.line.lock_fps, 30.0f);
  }
  const Parsed plain = parse({"race.bldemo"});
  EXPECT_FALSE(plain.line.benchmark) << "a demo alone is played, not measured";
  EXPECT_FALSE(plain.line.no_sound);
}

TEST(BenchmarkCommandLine, ALiveRaceIsTimedWithItsSound) {
  // --benchmark-race times a live race on the chosen track. It takes no demo file, keeps the sound
  // and is still locked to 30 frames a second.
  const Parsed p = parse({"--track", "dunecreek", "--benchmark-race"});
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.err, "");
  EXPECT_TRUE(p.line.benchmark);
  EXPECT_TRUE(p.line.benchmark_race);
  EXPECT_FALSE(p.line.has_file_argument);
  EXPECT_FALSE(p.line.no_sound);
  EXPECT_FLOAT_EQ(p.line.lock_fps, 30.0f);
  EXPECT_FALSE(parse({"--benchmark", "race.bldemo"}).line.benchmark_race);
}

TEST(BenchmarkCommandLine, MissingDemoAndSecondFileAreRefused) {
  // An empty value after the equals sign is refused the same way as a missing one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--benchmark"}, std::vector<std::string>{"--benchmark="}}) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 1) << args[0];
    EXPECT_EQ(p.err, "Bad arg for --benchmark\n") << args[0];
  }
  // A second file is refused whether it comes before or after the benchmark's demo.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--benchmark", "a.bldemo", "b.bldemo"},
                                               std::vector<std::string>{"b.bldemo", "--benchmark", "a.bldemo"}}) {
    const Parsed p = parse(args);
    EXPECT_EQ(p.status, 1) << args[0];
    EXPECT_EQ(p.err, "Too many files!\n") << args[0];
  }
}
