// Shipped racing lines and what they were trained from: a change to what
// decides a track's lines makes exactly those lines stale, named with what
// changed; what only draws the track changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "shipping/shipped_lines.h"
#include "testkit.h"

namespace {

namespace fs = std::filesystem;

// Positions in SKILLS are the skill indices used in states and files, and stale() prints these
// names.
const std::vector<std::string> TRACKS = {"mesa", "quarry"};
const char* const SKILLS[] = {"lines_novice", "lines_amateur", "lines_expert"};

// Parent folders are created first because the cases write into track folders and into paths that
// did not exist before.
void write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  testkit::write_file(path, text);
}

// Sources, game data and trained lines of two tracks, shipped once.
struct Shipped {
  std::string code = testkit::scratch_dir("code");
  std::string data = testkit::scratch_dir("data");
  std::string shipped = testkit::scratch_dir("shipped");
  // The code folder is the sources' root with src/ as the include folder; src/race/tick.cpp
  // includes grip.h, so a change to grip.h reaches what is digested. The toolchain text is "cc 1".
  lines::TrainerSources sources{code, {"src/"}, {"src/race/tick.cpp"}, {}, "cc 1"};

  Shipped() {
    write(code + "src/physics/grip.h", "#pragma once\nconstexpr double GRIP = 1.2;\n");
    write(code + "src/race/tick.cpp", "#include \"physics/grip.h\"\ndouble g() { return GRIP; }\n");
    write(data + "generic_frame.shp", "1 0 0 0 0.5 1 100 10\n");
    for (const std::string& track : TRACKS) {
      // Of these six files, billboards and lighting only draw the track; the "what is only drawn"
      // case changes them and expects nothing stale.
      for (const char* file : {"terrain.hf", "tileinfo", "timing_gates", "statues", "billboards", "lighting"})
        write(data + track + "/" + file, track + " " + file);
      for (const char* skill : SKILLS) write(data + track + "/" + skill, "ct03 " + track + " " + skill + "\n");
    }
    // Shipped with an empty previous record, no retrained list and toolchain "cc 1", so straight
    // after construction every file is current.
    EXPECT_TRUE(lines::write_shipped_lines(shipped, data, TRACKS, now(), {}, {}, "cc 1"));
  }

  // The inputs are recomputed on each call, so changes to files or to sources after construction
  // are seen.
  lines::LineInputs now() const { return lines::current_line_inputs(sources, data, TRACKS); }

  std::vector<lines::LinesState> states() const {
    lines::ShippedLines record;
    std::string error;
    EXPECT_TRUE(lines::read_shipped_lines(shipped, &record, &error)) << error;
    return lines::check_shipped_lines(shipped, record, now(), TRACKS);
  }

  // "track skill: why" for every stale file.
  std::vector<std::string> stale() const {
    std::vector<std::string> rows;
    for (const lines::LinesState& state : states())
      if (!state.current) rows.push_back(state.track + " " + SKILLS[state.skill] + ": " + state.why);
    return rows;
  }
};

// The expected rows follow the SKILLS order, and the vector comparison needs check_shipped_lines
// to report in that same order.
std::vector<std::string> every_skill(const std::string& track, const std::string& why) {
  std::vector<std::string> rows;
  for (const char* skill : SKILLS) rows.push_back(track + " " + skill + ": " + why);
  return rows;
}

// Mesa's rows come before quarry's, in the same order as TRACKS.
std::vector<std::string> both_tracks(const std::string& why) {
  std::vector<std::string> rows = every_skill("mesa", why);
  for (const std::string& row : every_skill("quarry", why)) rows.push_back(row);
  return rows;
}

// Each case names a change, applies it to freshly shipped data and gives the exact stale rows it
// must cause; an empty list means nothing is stale.
TEST(ShippedLines, OnlyWhatDecidesTheLinesMakesThemStale) {
  struct Case {
    const char* change;
    std::function<void(Shipped&)> make;
    std::vector<std::string> stale;
  };
  const Case cases[] = {
      {"nothing", [](Shipped&) {}, {}},
      {"a ridden file of one track",
       [](Shipped& s) { write(s.data + "mesa/terrain.hf", "a bump more"); },
       every_skill("mesa", "the track changed (mesa/terrain.hf)")},
      {"a riding file that was not there",
       [](Shipped& s) { write(s.data + "quarry/terrain.png", "heights"); },
       every_skill("quarry", "the track changed (quarry/terrain.png)")},
      {"a riding file kept compressed instead",
       [](Shipped& s) { fs::rename(s.data + "mesa/tileinfo", s.data + "mesa/tileinfo.gz"); },
       every_skill("mesa", "the track changed (mesa/tileinfo, mesa/tileinfo.gz)")},
      {"what is only drawn",
       [](Shipped& s) {
         // Billboards, lighting and a sky picture only draw the track, so writing them leaves
         // every file current.
         write(s.data + "mesa/billboards", "more trees");
         write(s.data + "mesa/lighting", "dusk");
         write(s.data + "mesa/sky-n.png", "clouds");
       },
       {}},
      {"a shape", [](Shipped& s) { write(s.data + "generic_frame.shp", "1 0 0 0 0.6 1 100 10\n"); },
       both_tracks("the shapes changed (generic_frame.shp)")},
      {"a new shape", [](Shipped& s) { write(s.data + "mesa/rock.shp", "0\n"); },
       both_tracks("the shapes changed (mesa/rock.shp)")},
      {"the trainer's code",
       [](Shipped& s) { write(s.code + "src/physics/grip.h", "#pragma once\nconstexpr double GRIP = 1.25;\n"); },
       both_tracks("the trainer's code changed (src/physics/grip.h)")},
      {"a comment in the code",
       [](Shipped& s) { write(s.code + "src/physics/grip.h", "#pragma once\n// Dry.\nconstexpr double GRIP = 1.2;\n"); },
       {}},
      {"a header moved, its includer mended",
       [](Shipped& s) {
         // The header's tokens are unchanged and its includer is mended, so the digest, which
         // follows content rather than location, stays the same.
         fs::remove(s.code + "src/physics/grip.h");
         write(s.code + "src/core/grip.h", "#pragma once\nconstexpr double GRIP = 1.2;\n");
         write(s.code + "src/race/tick.cpp", "#include \"core/grip.h\"\ndouble g() { return GRIP; }\n");
       },
       {}},
      {"a compile definition",
       [](Shipped& s) { s.sources.definitions.push_back("definitions bl_physics COMPILE_DEFINITIONS: WET=1"); },
       both_tracks("the trainer's code changed (compile-definitions)")},
      {"a shipped file edited", [](Shipped& s) { write(s.shipped + "quarry/lines_expert", "ct03 0\n"); },
       {"quarry lines_expert: the file is not the one trained"}},
      {"a shipped file lost", [](Shipped& s) { fs::remove(s.shipped + "mesa/lines_novice"); },
       {"mesa lines_novice: the file is missing"}},
  };
  for (const Case& c : cases) {
    // A fresh Shipped for each case keeps changes from carrying into the next case.
    Shipped s;
    c.make(s);
    EXPECT_EQ(s.stale(), c.stale) << c.change;
  }
}

// Dunes is not in the record, so its three files are stale; quarry is not among the current
// tracks, so it gets no states: 2 tracks × 3 skills = 6.
TEST(ShippedLines, ANewTrackIsStaleAndAGoneOneIsDropped) {
  Shipped s;
  write(s.data + "dunes/terrain.hf", "sand");
  for (const char* skill : SKILLS) write(s.data + std::string("dunes/") + skill, "ct03 dunes\n");
  lines::ShippedLines record;
  std::string error;
  ASSERT_TRUE(lines::read_shipped_lines(s.shipped, &record, &error));
  const std::vector<std::string> now_tracks = {"dunes", "mesa"};
  const lines::LineInputs now = lines::current_line_inputs(s.sources, s.data, now_tracks);
  const std::vector<lines::LinesState> states = lines::check_shipped_lines(s.shipped, record, now, now_tracks);
  ASSERT_EQ(states.size(), 6u);
  for (const lines::LinesState& state : states)
    EXPECT_EQ(state.current, state.track == "mesa") << state.track << " " << SKILLS[state.skill] << ": " << state.why;

  const std::string report = lines::stale_lines_report(states);
  // The report groups the stale skills of one track on a single line with the reason, and it must
  // name the retrain command.
  EXPECT_NE(report.find("dunes lines_novice, lines_amateur, lines_expert: never trained"), std::string::npos) << report;
  EXPECT_NE(report.find(lines::RETRAIN_COMMAND), std::string::npos) << report;

  // Shipping them again: dunes comes in, quarry goes, all are current.
  const std::vector<std::string> retrained = {"dunes/lines_novice", "dunes/lines_amateur", "dunes/lines_expert"};
  // Passing the old record and listing only the dunes files as retrained means the dunes files
  // take "cc 2" while mesa's keep "cc 1".
  ASSERT_TRUE(lines::write_shipped_lines(s.shipped, s.data, now_tracks, now, record, retrained, "cc 2"));
  // A track missing from the tracks passed in has its folder removed from the shipped tree.
  EXPECT_FALSE(fs::exists(s.shipped + "quarry"));
  EXPECT_EQ(testkit::read_file(s.shipped + "dunes/lines_expert"), "ct03 dunes\n");
  ASSERT_TRUE(lines::read_shipped_lines(s.shipped, &record, &error));
  for (const lines::LinesState& state : lines::check_shipped_lines(s.shipped, record, now, now_tracks))
    EXPECT_TRUE(state.current) << state.track << " " << SKILLS[state.skill] << ": " << state.why;
  // Each file keeps the toolchain that trained it.
  for (const lines::ShippedFile& file : record.files)
    EXPECT_EQ(file.toolchain, file.track == "dunes" ? "cc 2" : "cc 1") << file.track << " " << SKILLS[file.skill];
  EXPECT_EQ(lines::stale_lines_report(lines::check_shipped_lines(s.shipped, record, now, now_tracks)), "");
}

TEST(ShippedLines, ADamagedRecordSaysWhereAndCountsAsNone) {
  Shipped s;
  std::string text = testkit::read_file(s.shipped + lines::TRAINED_FROM);
  // The marker goes at the start of the first row beginning "code "; if there were none, find
  // gives npos and the + 1 makes 0, so the text is still damaged.
  const size_t second_row = text.find("\ncode ") + 1;
  text.insert(second_row, "<<<<<<< HEAD\n");
  testkit::write_file(s.shipped + lines::TRAINED_FROM, text);
  lines::ShippedLines record;
  std::string error;
  EXPECT_FALSE(lines::read_shipped_lines(s.shipped, &record, &error));
  // The error must name the record file followed by a colon, and the record is left with no files.
  EXPECT_NE(error.find(std::string(lines::TRAINED_FROM) + ":"), std::string::npos) << error;
  EXPECT_TRUE(record.files.empty());
  // No record at all is no lines at all.
  EXPECT_TRUE(lines::read_shipped_lines(testkit::scratch_dir("none"), &record, &error));
  EXPECT_TRUE(record.files.empty());
}

}  // namespace
