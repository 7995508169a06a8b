/*
 * Checks how timing-gate text is read, normalised, accepted or rejected, queried and written back.
 * Each test passes text through read(), which parses an in-memory stream and stores
 * loadable_timing's result in the shared track().timing. So sequence_gate, laps_completed_at,
 * lap_finish_position and the writer all act on whatever the last read left there. Lap entries of
 * 100000 and above name gate (entry - 100000) but are left out of a lap's real count.
 */
#include "track/timing_gates.h"

#include <cstdio>

#include "data/data_file.h"
#include "testkit.h"
#include "track/track.h"
#include "track/track_check.h"
#include "track_fixture.h"

namespace {

// Loads a file's timing as the track loader does, on a field wide enough
// for every place below.
void read(std::string text) {
  // fmemopen reads straight from the string's buffer; text is held by value here, so the buffer
  // outlives df_close below.
  DataFile* file = df_open_stream(fmemopen(text.data(), text.size(), "rb"));
  // A field of 1000 keeps every place used in these tests on it, so nothing is dropped for its
  // position.
  track().timing = loadable_timing(read_timing_gates(file), 1000.0f, nullptr);
  df_close(file);
}

// Five gates around a 100 by 50 loop, each line a number, a centre and a direction, each facing on
// to the next.
const char* FIVE_GATES =
    "checkpoints:\n"
    "10 [ 0 0 0 ] [ 1 0 0 ]\n"
    "10 [ 50 0 0 ] [ 1 0 0 ]\n"
    "10 [ 100 0 0 ] [ 0 0 1 ]\n"
    "10 [ 100 0 50 ] [ -1 0 0 ]\n"
    "10 [ 0 0 50 ] [ 0 0 -1 ]\n";

TEST(TimingGates, SectionsAndSequencePositions) {
  // The first lap holds 3 entries (0 1 2) and every later lap 2 (1 2), so positions 0..2 are lap
  // one and each pair after them is one more lap.
  read(std::string("startinggate:\n[ 1 2 3 ] 0.5\n [4 5 6] -1\n") + FIVE_GATES + "firstlap:\n0 1 2\nnormallap:\n1 2\n");
  ASSERT_EQ(track().timing.start_positions.size(), 2u);
  EXPECT_FLOAT_EQ(track().timing.start_positions[1].z, 6.0f);
  EXPECT_FLOAT_EQ(track().timing.start_positions[1].heading, -1.0f);
  ASSERT_EQ(track().timing.gates.size(), 5u);
  EXPECT_FLOAT_EQ(track().timing.gates[3].centre[2], 50.0f);
  EXPECT_FLOAT_EQ(track().timing.gates[3].direction[0], -1.0f);
  EXPECT_EQ(track().timing.first_lap_count, 3);
  EXPECT_EQ(track().timing.normal_lap_count, 2);
  // Position 5 is entry F + (5 - 3) mod 2: gate 1.
  EXPECT_EQ(sequence_gate(5), 1);
  // Position 6: entry 3 + (6 - 3) mod 2 = 4, which is gate 2.
  EXPECT_EQ(sequence_gate(2), 2);
  EXPECT_EQ(sequence_gate(6), 2);
  // Counts laps whose last position lies before p: lap one ends at 2 and later laps at 4, 6, ...,
  // so p = 5 has passed two.
  EXPECT_EQ(laps_completed_at(2), 0);
  EXPECT_EQ(laps_completed_at(3), 1);
  EXPECT_EQ(laps_completed_at(4), 1);
  EXPECT_EQ(laps_completed_at(5), 2);
  // Lap 1 ends at the first lap's last position, 2; lap 3 ends two normal laps later, at 2 + 2 * 2
  // = 6.
  EXPECT_EQ(lap_finish_position(1), 2);
  EXPECT_EQ(lap_finish_position(3), 6);
}

TEST(TimingGates, EntriesAreNormalised) {
  // With five gates, plain entries are clamped to 0..4 and the others to 100000..100004: -5
  // becomes 0, 7 becomes 4, 100007 becomes 100004.
  read(std::string(FIVE_GATES) + "firstlap:\n-5 100007 3\nnormallap:\n100002 7 1\n");
  EXPECT_EQ(track().timing.lap_sequence, (std::vector<int32_t>{0, 100004, 3, 100002, 4, 1}));
  // Only entries below 100000 are real: 0 and 3 in the first lap, 4 and 1 in the normal lap.
  EXPECT_EQ(track().timing.first_lap_real_count, 2);
  EXPECT_EQ(track().timing.normal_lap_real_count, 2);
  // sequence_entry returns the stored entry; sequence_gate removes the 100000 to give the gate.
  EXPECT_EQ(sequence_entry(1), 100004);
  EXPECT_EQ(sequence_gate(1), 4);
}

TEST(TimingGates, AcceptanceRule) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // Rejected: a lap whose entries are all 100000 or above, a missing lap section, no checkpoints
  // section, or an empty one. Only the last case, with a real entry in both laps, is accepted.
  const Case cases[] = {
      {std::string(FIVE_GATES) + "firstlap:\n100000 100001\nnormallap:\n1\n", false},
      {std::string(FIVE_GATES) + "firstlap:\n1\nnormallap:\n100001\n", false},
      {std::string(FIVE_GATES) + "firstlap:\n1\n", false},
      {std::string(FIVE_GATES) + "normallap:\n1\n", false},
      {"startinggate:\n[1 2 3] 0\nfirstlap:\n0\nnormallap:\n0\n", false},
      {"checkpoints:\nfirstlap:\n0\nnormallap:\n0\n", false},
      {std::string(FIVE_GATES) + "normallap:\n1 2\n", false},
      {std::string(FIVE_GATES) + "firstlap:\n100001 2\nnormallap:\n1 100003\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    read("startinggate:\n[ 7 8 9 ] 1\n" + c.text);
    // A rejected file leaves no gates, no sequence and a first lap count of 0, while its start
    // positions survive.
    EXPECT_EQ(!track().timing.gates.empty(), c.accepted);
    EXPECT_EQ(!track().timing.lap_sequence.empty(), c.accepted);
    EXPECT_EQ(track().timing.first_lap_count > 0, c.accepted);
    EXPECT_EQ(track().timing.start_positions.size(), 1u);  // kept either way
    if (!c.accepted) {
      // With an empty sequence these position queries return 0.
      EXPECT_EQ(sequence_gate(4), 0);
      EXPECT_EQ(laps_completed_at(4), 0);
    }
  }
}

TEST(TimingGates, LimitsOnEveryList) {
  std::string text = "startinggate:\n";
  // Every list is over its cap: 45 starts against 40, 260 gates against 256, 300 first-lap entries
  // against 256.
  for (int k = 0; k < 45; ++k) text += "[ " + std::to_string(k) + " 0 0 ] 0\n";
  text += "checkpoints:\n";
  for (int k = 0; k < 260; ++k) text += "5 [ " + std::to_string(k) + " 0 0 ] [ 1 0 0 ]\n";
  text += "firstlap:\n";
  for (int k = 0; k < 300; ++k) text += "1 ";
  text += "\nnormallap:\n2\n";
  read(text);
  // The surplus is skipped, and the sections after it still count.
  EXPECT_EQ(track().timing.start_positions.size(), 40u);
  // The last kept start has x 39, so the first 40 in file order are the ones kept.
  EXPECT_FLOAT_EQ(track().timing.start_positions.back().x, 39.0f);
  EXPECT_EQ(track().timing.gates.size(), 256u);
  EXPECT_EQ(track().timing.first_lap_count, 256);
  EXPECT_EQ(track().timing.normal_lap_count, 1);
}

TEST(TimingGates, NumbersTooLargeForAFloatEndTheirSection) {
  // 1e39 is beyond the largest float, so that line ends the start positions; reading then meets "[
  // 4 5 6 ]" where a section word belongs and goes no further.
  read("startinggate:\n[ 1 2 3 ] 0\n[ 1e39 0 0 ] 0\n[ 4 5 6 ] 0\n" + std::string(FIVE_GATES) +
       "firstlap:\n0\nnormallap:\n1\n");
  EXPECT_EQ(track().timing.start_positions.size(), 1u);
  EXPECT_EQ(track().timing.gates.size(), 0u);  // "[ 4 5 6 ]" is no section word
  // With the bad line directly before checkpoints:, the next section is found and all five gates
  // load.
  read("startinggate:\n[ 1 2 3 ] 0\n[ 1e39 0 0 ] 0\n" + std::string(FIVE_GATES) + "firstlap:\n0\nnormallap:\n1\n");
  EXPECT_EQ(track().timing.start_positions.size(), 1u);
  EXPECT_EQ(track().timing.gates.size(), 5u);
  // An overflowing direction ends the checkpoints after one gate; the laps name only gate 0, so
  // they are still accepted.
  read("checkpoints:\n5 [ 0 0 0 ] [ 1 0 0 ]\n5 [ 0 0 0 ] [ 1 0 -1e40 ]\nfirstlap:\n0\nnormallap:\n0\n");
  EXPECT_EQ(track().timing.gates.size(), 1u);
}

TEST(TimingGates, GateTestIsTheExitHalfDisc) {
  // Centre (10, 0, 10), direction (0, 5, 2), size 4; only x and z are passed to in_gate.
  TimingGate gate = {{10, 0, 10}, {0, 5, 2}, 4};
  struct Case {
    float x, z;
    bool inside;
  };
  // The cases expect points within 4 in x and z and not behind the direction to be inside, edges
  // included: (14, 10) and (6, 10) lie exactly 4 away, (13, 13) lies sqrt(18) ≈ 4.24 away, and
  // (10, 9.5) is 0.5 behind.
  const Case cases[] = {{10, 10, true},  {10, 13.9f, true}, {13, 13, false}, {12, 11, true},
                        {10, 9.5f, false}, {14, 10, true},  {6, 10, true},      {10, 14.1f, false}};
  for (const Case& c : cases) EXPECT_EQ(in_gate(gate, c.x, c.z), c.inside) << c.x << "," << c.z;
}

TEST(TimingGates, WriterRoundTrips) {
  testkit::DataFolders folders;
  std::string original = std::string("startinggate:\n[ 1 2 3 ] 0.5\n") + FIVE_GATES + "firstlap:\n0 100001 2\nnormallap:\n1 2\n";
  read(original);
  std::string written = timing_gates_file_text();
  // Numbers are printed with six decimals and no spaces inside the brackets; the 52 characters are
  // exactly the header and the first start line.
  EXPECT_EQ(written.substr(0, 52), "startinggate:\n[1.000000 2.000000 3.000000] 0.500000\n");
  // Every lap entry is followed by a space, the last on its line included.
  EXPECT_NE(written.find("firstlap:\n0 100001 2 \nnormallap:\n1 2 \n"), std::string::npos);
  // The saved copy lands in the home folder's saved set for oval and holds exactly the written
  // text.
  ASSERT_TRUE(SaveTimingGates("@oval"));
  EXPECT_EQ(testkit::read_file(fixture::saved_file(folders.home, "oval", "timing_gates")), written);
  std::vector<int32_t> sequence = track().timing.lap_sequence;
  // Reading the written text back gives the same sequence and writes identical text again.
  read(written);
  EXPECT_EQ(track().timing.lap_sequence, sequence);
  EXPECT_EQ(track().timing.gates.size(), 5u);
  EXPECT_EQ(timing_gates_file_text(), written);
}

TEST(TimingGates, WriterFailureIsPosted) {
  testkit::DataFolders folders;
  read(std::string(FIVE_GATES) + "firstlap:\n0\nnormallap:\n1\n");
  // A plain file named oval sits where the home copy folder has to be made.
  testkit::write_file(folders.home + "oval", "a file where the folder should be");
  EXPECT_FALSE(SaveTimingGates("@oval"));
}

}  // namespace
