/*
 * Reads the timing_gates text into a TimingFile and writes track().timing back out in the same
 * format. It also places the start-gate statues and answers lap questions over track().timing's
 * lap_sequence. The sequence holds first_lap_count entries for the first lap, followed by
 * normal_lap_count entries that repeat for every later lap. Writing and every lap query read only
 * track().timing, so a TimingFile has no effect here until its contents are stored there.
 */
#include "track/timing_gates.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "data/data_file.h"
#include "data/scanner.h"
#include "track/scenery.h"
#include "track/text_scan.h"
#include "track/track_files.h"
#include "track/track.h"

namespace {

// Reads at most 80 characters and skips whitespace on both sides; on failure the word is left
// empty.
bool read_word(DataFile* file, char word[81]) {
  word[0] = 0;
  return df_scanf(file, " %80s ", word) == 1;
}

// Reads integers up to the first thing that is not one; those past MAX_LAP_ENTRIES are consumed
// but dropped.
std::vector<int32_t> read_lap(DataFile* file) {
  std::vector<int32_t> entries;
  int value;
  while (df_scanf(file, "%d", &value) == 1)
    if (entries.size() < MAX_LAP_ENTRIES) entries.push_back(value);
  return entries;
}

}  // namespace

void clear_timing_gates() { track().timing = TrackTiming{}; }

// Sections must come in a fixed order: an optional startinggate, then checkpoints, firstlap and
// normallap. Any other word ends the read with what has been gathered so far. Each list stops at
// the first entry that fails to parse or is not finite, and entries past its limit are dropped.
TimingFile read_timing_gates(DataFile* file) {
  TimingFile read;
  char word[81];
  if (!read_word(file, word)) return read;
  if (std::strcmp(word, "startinggate:") == 0) {
    StartPosition p;
    while (df_scanf(file, " [ %f %f %f ] %f ", &p.x, &p.y, &p.z, &p.heading) == 4 && all_finite({p.x, p.y, p.z, p.heading}))
      if (read.start_positions.size() < MAX_START_POSITIONS) read.start_positions.push_back(p);
    if (!read_word(file, word)) return read;
  }
  if (std::strcmp(word, "checkpoints:") != 0) return read;
  TimingGate g;
  while (df_scanf(file, "%f [ %f %f %f ] [ %f %f %f ] ", &g.radius, &g.centre[0], &g.centre[1], &g.centre[2],
                  &g.direction[0], &g.direction[1], &g.direction[2]) == 7 &&
         all_finite({g.radius, g.centre[0], g.centre[1], g.centre[2], g.direction[0], g.direction[1], g.direction[2]}))
    if (read.gates.size() < MAX_TIMING_GATES) read.gates.push_back(g);
  // If firstlap is absent, the word just read is tested for normallap instead.
  if (read_word(file, word) && std::strcmp(word, "firstlap:") == 0) {
    read.first_lap = read_lap(file);
    read_word(file, word);
  }
  if (std::strcmp(word, "normallap:") == 0) read.normal_lap = read_lap(file);
  return read;
}

// The list is rebuilt from the start positions. Each statue stands 3 units back from its position,
// against the direction (sin heading, cos heading).
void place_starting_gates() {
  track().timing.start_gate_statues.clear();
  for (const StartPosition& p : track().timing.start_positions) {
    float x = p.x - 3.0f * std::sin(p.heading), z = p.z - 3.0f * std::cos(p.heading);
    // The gate stands on the ground at its place: the position's y is the
    // height of the ground there, not a lift above it.
    track().timing.start_gate_statues.push_back(CreateStatue(x, 0.0f, z, p.heading, "@startgate.jm", "@startgate.ppm", "@startgate.shp"));
  }
}

// Mirrors the format that read_timing_gates accepts, leaving out any section that is empty.
std::string timing_gates_file_text() {
  std::string text;
  char line[512];
  if (!track().timing.start_positions.empty()) {
    text += "startinggate:\n";
    for (const StartPosition& p : track().timing.start_positions) {
      std::snprintf(line, sizeof line, "[%f %f %f] %f\n", p.x, p.y, p.z, p.heading);
      text += line;
    }
  }
  if (!track().timing.gates.empty()) {
    text += "checkpoints:\n";
    for (const TimingGate& g : track().timing.gates) {
      std::snprintf(line, sizeof line, "%f [%f %f %f] [%f %f %f]\n", g.radius, g.centre[0], g.centre[1], g.centre[2],
                    g.direction[0], g.direction[1], g.direction[2]);
      text += line;
    }
  }
  auto write_lap = [&](const char* title, int from, int count) {
    if (count <= 0) return;
    text += title;
    for (int k = from; k < from + count; ++k) text += std::to_string(track().timing.lap_sequence[static_cast<size_t>(k)]) + " ";
    text += "\n";
  };
  write_lap("firstlap:\n", 0, track().timing.first_lap_count);
  write_lap("normallap:\n", track().timing.first_lap_count, track().timing.normal_lap_count);
  return text;
}

// Like SaveTerrain, drops the folder's first character. An empty folder fails with the same
// message.
bool SaveTimingGates(const std::string& folder) {
  std::string failed;
  if (!folder.empty() && save_track_files(folder.substr(1), {{"timing_gates", timing_gates_file_text()}}, &failed))
    return true;
  post_message("Can't open 'timing_gates'\n");
  return false;
}

// Height is ignored. The point must lie within radius + margin of the centre and on the side the
// direction faces. With a margin, up to margin behind the centre also counts, scaled by the
// direction's length because the dot product is not normalised.
bool in_gate(const TimingGate& gate, float x, float z, float margin) {
  float dx = x - gate.centre[0], dz = z - gate.centre[2];
  const float radius = gate.radius + margin;
  const float behind = margin > 0.0f ? -margin * std::hypot(gate.direction[0], gate.direction[2]) : 0.0f;
  return dx * dx + dz * dz <= radius * radius && dx * gate.direction[0] + dz * gate.direction[2] >= behind;
}

// Later laps wrap: with 2 first-lap and 3 normal-lap entries, position 6 reads index 2 + (6 - 2) %
// 3 = 3.
int32_t sequence_entry(int position) {
  if (track().timing.lap_sequence.empty() || position < 0) return 0;
  if (position < track().timing.first_lap_count) return track().timing.lap_sequence[static_cast<size_t>(position)];
  return track().timing.lap_sequence[static_cast<size_t>(track().timing.first_lap_count + (position - track().timing.first_lap_count) % track().timing.normal_lap_count)];
}

int sequence_gate(int position) { return sequence_entry(position) % GATE_NO_SEGMENT; }

// With 2 first-lap and 3 normal-lap entries, positions 2 to 4 give 1 and positions 5 to 7 give 2.
int laps_completed_at(int position) {
  if (track().timing.lap_sequence.empty() || position < track().timing.first_lap_count) return 0;
  return (position - track().timing.first_lap_count) / track().timing.normal_lap_count + 1;
}

// The last position at which laps_completed_at still returns lap - 1: with 2 first-lap and 3
// normal-lap entries, lap 1 gives 1 and lap 2 gives 4.
int lap_finish_position(int lap) {
  if (track().timing.lap_sequence.empty() || lap < 1) return 0;
  return track().timing.first_lap_count - 1 + (lap - 1) * track().timing.normal_lap_count;
}
