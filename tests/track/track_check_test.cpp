/*
 * Checks the rules a loadable timing file must keep on a 32 ft field. Starts and gates must lie on
 * the field, gates need a size and direction, lap entries must name real gates, and each lap needs
 * something to race through. Each case runs the raw TimingFile from parse() through
 * loadable_timing, which returns corrected timing and fills a fault list of what was broken and
 * what was done. timing_faults then judges the corrected timing again, and the tests expect it to
 * find nothing but a gate left in no lap.
 */
#include "track/track_check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "testkit.h"

namespace {

constexpr float FIELD = 32.0f;

// Returns the file as read, before loadable_timing corrects anything.
TimingFile parse(std::string text) {
  DataFile* file = df_open_stream(fmemopen(text.data(), text.size(), "rb"));
  TimingFile read = read_timing_gates(file);
  df_close(file);
  return read;
}

// Three gates on a 32 ft field, raced 0 1 2 and then 0 (1) 2.
const char* const STARTS = "startinggate:\n[ 6 0 6 ] 0\n[ 8 0 6 ] 0\n";
const char* const GATES = "checkpoints:\n3 [ 10 0 6 ] [ 1 0 0 ]\n3 [ 26 0 16 ] [ 0 0 1 ]\n3 [ 10 0 26 ] [ -1 0 0 ]\n";
const char* const LAPS = "firstlap:\n0 1 2\nnormallap:\n0 100001 2\n";

// Joins faults in the loader's report form, "fault - action" per line, so a whole list compares as
// one string.
std::string faults_text(const std::vector<TimingFault>& faults) {
  std::string text;
  for (const TimingFault& f : faults) text += f.fault + " - " + f.action + "\n";
  return text;
}

// Each rule broken once: what the loader reports, and the timing it keeps,
// which then has nothing more to report.
TEST(TrackCheck, TheLoaderCorrectsAndReportsEveryRuleBroken) {
  struct Case {
    const char* what;
    std::string file;
    std::string faults;
    size_t starts, gates;
    std::vector<int32_t> laps;
  };
  // Starts are named from 1 and gates from 0. When a gate is left out its entries go and later
  // gates move down one: dropping gate 0 turns 0 1 2 / 0 100001 2 into {0, 1, 100000, 1}. A normal
  // lap with no real entry, or laps with no gates, clears both gates and laps but keeps the
  // starts.
  const Case cases[] = {
      {"a loadable track", std::string(STARTS) + GATES + LAPS, "", 2, 3, {0, 1, 2, 0, 100001, 2}},
      {"a start off the field", std::string("startinggate:\n[ 6 0 6 ] 0\n[ -2 0 6 ] 0\n") + GATES + LAPS,
       "Start position 2 is outside the field - left out\n", 1, 3, {0, 1, 2, 0, 100001, 2}},
      {"a gate off the field",
       std::string(STARTS) + "checkpoints:\n3 [ 10 0 6 ] [ 1 0 0 ]\n3 [ 26 0 40 ] [ 0 0 1 ]\n3 [ 10 0 26 ] [ -1 0 0 ]\n" + LAPS,
       "Gate 1 is outside the field - left out\n", 2, 2, {0, 1, 0, 1}},
      {"a gate without a size",
       std::string(STARTS) + "checkpoints:\n0 [ 10 0 6 ] [ 1 0 0 ]\n3 [ 26 0 16 ] [ 0 0 1 ]\n3 [ 10 0 26 ] [ -1 0 0 ]\n" + LAPS,
       "Gate 0 has no size or direction - left out\n", 2, 2, {0, 1, 100000, 1}},
      {"entries naming no gate", std::string(STARTS) + GATES + "firstlap:\n-3 1 9\nnormallap:\n0 100001 2\n",
       "The laps name gates that do not exist - moved to the nearest gate\n", 2, 3, {0, 1, 2, 0, 100001, 2}},
      {"a gate in no lap", std::string(STARTS) + GATES + "firstlap:\n0 2\nnormallap:\n0 2\n",
       "Gate 1 is in no lap - kept, never raced through\n", 2, 3, {0, 2, 0, 2}},
      {"a lap with nothing to race through", std::string(STARTS) + GATES + "firstlap:\n0 1 2\nnormallap:\n100001\n",
       "The later laps have no gate to race through - the track is raced without gates\n", 2, 0, {}},
      {"laps and no gates", std::string(STARTS) + "checkpoints:\n" + LAPS,
       "The laps name gates that do not exist - moved to the nearest gate\n", 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TimingFault> faults;
    const TrackTiming timing = loadable_timing(parse(c.file), FIELD, &faults);
    EXPECT_EQ(faults_text(faults), c.faults);
    EXPECT_EQ(timing.start_positions.size(), c.starts);
    EXPECT_EQ(timing.gates.size(), c.gates);
    EXPECT_EQ(timing.lap_sequence, c.laps);
    // The two lap counts add up to the entries kept, even after entries are removed.
    EXPECT_EQ(timing.first_lap_count + timing.normal_lap_count, static_cast<int>(c.laps.size()));
    // The same rules judge the timing as the editor holds it: what the file
    // broke is found again, and what the loader kept breaks nothing more
    // than a gate kept in no lap.
    const std::vector<TimingFault> again = timing_faults(timing, FIELD);
    // A gate in no lap is reported but kept, so judging again finds it; in every other case the
    // corrected timing has nothing left to report.
    const bool unused_gate = c.faults.find("in no lap") != std::string::npos;
    EXPECT_EQ(again.empty(), !unused_gate) << faults_text(again);
  }
}

TEST(TrackCheck, TheFirstFaultIsTheOneToFix) {
  TrackTiming timing = loadable_timing(parse(std::string(STARTS) + GATES + LAPS), FIELD, nullptr);
  ASSERT_TRUE(timing_faults(timing, FIELD).empty());
  // x -1 is just past the field's low edge; z 99 is far past its far edge.
  timing.gates[2].centre[0] = -1.0f;
  timing.start_positions[0].z = 99.0f;
  const std::vector<TimingFault> faults = timing_faults(timing, FIELD);
  ASSERT_EQ(faults.size(), 2u) << faults_text(faults);
  // Starts are judged before gates, whatever order the changes were made in, and these faults
  // carry no action text.
  EXPECT_EQ(faults[0].fault, "Start position 1 is outside the field");
  EXPECT_EQ(faults[1].fault, "Gate 2 is outside the field");
  // The field's edges still count as on it.
  timing = loadable_timing(parse(std::string("startinggate:\n[ 0 0 32 ] 0\n") + GATES + LAPS), FIELD, nullptr);
  EXPECT_TRUE(timing_faults(timing, FIELD).empty());
}

}  // namespace
