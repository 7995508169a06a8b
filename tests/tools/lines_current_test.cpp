// The racing lines shipped in data/lines are trained from the code and the
// data there are now, and the inputs they are judged by are all a race
// reads besides what it draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "autopilot/autopilot.h"
#include "autopilot/coach.h"
#include "core/race_clock.h"
#include "core/settings.h"
#include "core/units.h"
#include "data/data_dirs.h"
#include "data/data_file.h"
#include "race/race_core.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/race_setup.h"
#include "shipping/shipped_lines.h"
#include "testkit.h"
#include "track/track_list.h"
#include "tracks_shipped.h"

namespace {

namespace fs = std::filesystem;

// A failed read of the trainer sources is reported but does not stop the test; the inputs are then
// computed from whatever sources holds.
lines::LineInputs inputs_now() {
  lines::TrainerSources sources;
  std::string error;
  EXPECT_TRUE(lines::read_trainer_sources(BL_TRAINER_SOURCES, &sources, &error)) << error;
  return lines::current_line_inputs(sources, testkit::game_dir(), shipped::folders());
}

// Compares the shipped record with the inputs as they are now and prints the stale report when any
// file is out of date.
TEST(ShippedLines, AreTrainedFromTheCodeAndDataThereAreNow) {
  lines::ShippedLines shipped;
  std::string error;
  ASSERT_TRUE(lines::read_shipped_lines(BL_SHIPPED_LINES, &shipped, &error)) << error;
  const std::vector<lines::LinesState> states =
      lines::check_shipped_lines(BL_SHIPPED_LINES, shipped, inputs_now(), shipped::folders());
  // One state is expected per shipped track folder and skill.
  EXPECT_EQ(states.size(), shipped::folders().size() * lines::SKILLS);
  const std::string report = lines::stale_lines_report(states);
  EXPECT_TRUE(report.empty()) << report;
}

// A function-local static lets the captureless hook lambda gather paths across every race in the
// test.
std::set<std::string>& files_read() {
  static std::set<std::string> files;
  return files;
}

// The length check comes first, so text.size() - tail.size() can never wrap around.
bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Pictures and models only reach the texture and model caches.
bool drawn_by_kind(std::string name) {
  // A ".gz" suffix is stripped so a compressed file is judged by its inner extension; for example
  // "sky.png.gz" becomes "sky.png" and counts as drawn.
  if (ends_with(name, ".gz")) name.resize(name.size() - 3);
  for (const char* kind : {".png", ".ppm", ".pgm", ".seq", ".jm"})
    if (ends_with(name, kind)) return true;
  return false;
}

// Records every data file opened while short races run on each shipped track. Each one under the
// game folder must then be a line input, a drawn-only or lines file of its track, or a picture or
// model.
TEST(LineInputs, ARaceReadsNothingElseButWhatItDraws) {
  DataFileHooks hooks;
  hooks.opened_for_reading = [](const char* path) { files_read().insert(path); };
  set_data_file_hooks(hooks);
  const std::string home = testkit::scratch_dir("home");
  // The game and user homes are pointed at the test folders, and the two resets make the data
  // layer and the settings start from them.
  setenv("BL_HOME", testkit::game_dir().c_str(), 1);
  setenv("BL_USER_HOME", home.c_str(), 1);
  reset_data_layer();
  reset_settings();
  ASSERT_TRUE(build_track_list());
  install_autopilot();
  start_race_core();
  // A coach and robots ride a little way on every track, as in training.
  for (const std::string& track : shipped::folders()) {
    // Slot 0 is the human and slots 1 and 5 are robots; the human's rider from slot 0 is passed on
    // to set_lineup.
    int32_t lineup[RACE_SLOTS] = {SLOT_HUMAN, SLOT_ROBOT, 0, 0, 0, SLOT_ROBOT};
    RaceSetup setup = player_race_setup(settings, track, 1);
    setup.set_lineup(lineup, setup.slots[0].rider);
    ASSERT_NE(start_race(setup), 0) << track;
    // The loop runs 20 / dt ticks, each driving the coaches and then advancing the race.
    for (int tick = 0; tick < 20 / dt; ++tick) {
      drive_coaches();
      race_tick();
    }
  }
  stop_race_core();
  // Both hooks are cleared, so nothing outside this test records file reads.
  set_autopilot_hooks({});
  set_data_file_hooks({});

  const lines::LineInputs inputs = inputs_now();
  std::set<std::string> known;
  for (const lines::InputEntry& entry : inputs.shapes) known.insert(entry.name);
  for (const auto& [track, files] : inputs.tracks) {
    for (const lines::InputEntry& entry : files) known.insert(entry.name);
    // A track's drawn-only files and its per-skill lines files are known too, although they are
    // not inputs.
    for (const char* file : lines::DRAWN_ONLY_TRACK_FILES) known.insert(track + "/" + file);
    for (int skill = 0; skill < lines::SKILLS; ++skill) known.insert(track + "/" + lines_file_name(skill));
  }
  const std::string root = testkit::game_dir();
  int data_files = 0;
  for (const std::string& path : files_read()) {
    // rfind with position 0 is a prefix test; paths outside the game folder are skipped.
    if (path.rfind(root, 0) != 0) continue;  // the scratch home
    const std::string name = fs::path(path).lexically_relative(root).generic_string();
    ++data_files;
    EXPECT_TRUE(known.count(name) || drawn_by_kind(name))
        << name << " is read by a race but is neither an input of the racing lines nor only drawn: "
        << "say which in tools/bermline-data/shipping/line_inputs.h";
  }
  // Guards against a hook that never fired, which would make the check above pass vacuously.
  EXPECT_GT(data_files, 0);
}

}  // namespace
