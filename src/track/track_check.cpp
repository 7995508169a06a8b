/*
 * Turns a timing file into the timing a track keeps, and checks an existing timing by that same
 * path. loadable_timing filters the start positions, then the gates, then moves each lap entry
 * into the file's gate range, renumbers it to the surviving gates, and finally drops all gates
 * when either lap has nothing to race through. timing_faults splits a kept timing back into a file
 * with timing_file_of and runs it through loadable_timing, so the editor and the loader judge by
 * one set of rules.
 */
#include "track/track_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace {

// Bounds are inclusive: with field 1024, (0, 1024) is on the field and (-0.1, 5) is not; a NaN
// coordinate fails every comparison and so counts as off the field.
bool on_field(float x, float z, float field) { return x >= 0.0f && z >= 0.0f && x <= field && z <= field; }

std::string numbered(const char* format, size_t number) {
  char text[96];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// Lets every check report without testing for a list; with a null list the faults are dropped and
// only the corrections happen.
struct Faults {
  std::vector<TimingFault>* list;
  void add(std::string fault, const char* action) const {
    if (list) list->push_back({std::move(fault), action});
  }
};

int real_entries(const std::vector<int32_t>& lap) {
  int count = 0;
  for (int32_t entry : lap) count += entry < GATE_NO_SEGMENT;
  return count;
}

// Lap entries naming no gate move to the nearest one (`named_missing` is
// set); a lap longer than the limit loses its tail.
std::vector<int32_t> existing_entries(const std::vector<int32_t>& lap, int gates, bool* named_missing, const Faults& out) {
  std::vector<int32_t> kept;
  for (int32_t entry : lap) {
    if (kept.size() >= static_cast<size_t>(MAX_LAP_ENTRIES)) {
      out.add("A lap has too many gates", "the rest are left out");
      break;
    }
    // Worked example with 5 gates: 100007 keeps its flag, and 7 is past the end so it becomes 4,
    // giving 100004; -3 becomes plain gate 0.
    const int32_t flag = entry >= GATE_NO_SEGMENT ? GATE_NO_SEGMENT : 0;
    int32_t gate = entry < 0 ? 0 : entry % GATE_NO_SEGMENT;
    if (entry < 0 || gate >= gates) {
      *named_missing = true;
      // With no gates in the file there is nothing to move to, so the entry is dropped.
      if (gates == 0) continue;
      gate = entry < 0 ? 0 : gates - 1;
    }
    kept.push_back((entry < 0 ? 0 : flag) + gate);
  }
  return kept;
}

// The entries of the gates kept, renumbered (`index`: old gate -> new, -1
// for a gate left out).
std::vector<int32_t> renumbered(const std::vector<int32_t>& lap, const std::vector<int>& index) {
  // Needs every entry % GATE_NO_SEGMENT to index `index`, which existing_entries ensures when
  // given the same gate count. Example: index {0, -1, 1} turns {2, 100001, 0} into {1, 0}.
  std::vector<int32_t> kept;
  for (int32_t entry : lap) {
    const int32_t flag = entry >= GATE_NO_SEGMENT ? GATE_NO_SEGMENT : 0;
    const int gate = index[static_cast<size_t>(entry % GATE_NO_SEGMENT)];
    if (gate >= 0) kept.push_back(flag + gate);
  }
  return kept;
}

}  // namespace

TrackTiming loadable_timing(const TimingFile& file, float field, std::vector<TimingFault>* faults) {
  const Faults out{faults};
  TrackTiming timing;
  for (size_t k = 0; k < file.start_positions.size(); ++k) {
    const StartPosition& p = file.start_positions[k];
    // Only kept positions count toward the cap, so positions off the field do not use it up.
    if (timing.start_positions.size() >= static_cast<size_t>(MAX_START_POSITIONS)) {
      out.add("Too many start positions", "the rest are left out");
      break;
    }
    if (!on_field(p.x, p.z, field)) {
      out.add(numbered("Start position %zu is outside the field", k + 1), "left out");
      continue;
    }
    timing.start_positions.push_back(p);
  }

  // Gates: the ones that can be passed, numbered anew.
  const int file_gates = static_cast<int>(std::min(file.gates.size(), static_cast<size_t>(MAX_TIMING_GATES)));
  if (file.gates.size() > static_cast<size_t>(MAX_TIMING_GATES)) out.add("Too many gates", "the rest are left out");
  // Lap entries are checked against the file's numbering and only then renumbered, so an entry of
  // a gate that was left out disappears instead of moving to a neighbour.
  std::vector<int> index(static_cast<size_t>(file_gates), -1);
  std::vector<TimingGate> passable;
  for (int k = 0; k < file_gates; ++k) {
    const TimingGate& g = file.gates[static_cast<size_t>(k)];
    if (!on_field(g.centre[0], g.centre[2], field)) {
      out.add(numbered("Gate %zu is outside the field", static_cast<size_t>(k)), "left out");
      continue;
    }
    if (!(g.radius > 0.0f) || !std::isfinite(g.direction[0]) || !std::isfinite(g.direction[2])) {
      out.add(numbered("Gate %zu has no size or direction", static_cast<size_t>(k)), "left out");
      continue;
    }
    index[static_cast<size_t>(k)] = static_cast<int>(passable.size());
    passable.push_back(g);
  }
  // One flag serves both laps, so the fault below is posted once, after any too-many-gates faults.
  bool named_missing = false;
  const std::vector<int32_t> first_named = existing_entries(file.first_lap, file_gates, &named_missing, out);
  const std::vector<int32_t> normal_named = existing_entries(file.normal_lap, file_gates, &named_missing, out);
  if (named_missing) out.add("The laps name gates that do not exist", "moved to the nearest gate");
  const std::vector<int32_t> first = renumbered(first_named, index), normal = renumbered(normal_named, index);

  // A file with only start positions lands here: no fault, and the positions are kept without
  // gates.
  if (passable.empty() && first.empty() && normal.empty()) return timing;
  const int first_real = real_entries(first), normal_real = real_entries(normal);
  // Example: first lap {100000, 100001} and later lap {0} give first_real 0, so the first lap is
  // named and the gates go, while the start positions stay.
  if (first_real == 0 || normal_real == 0) {
    out.add(first_real == 0 ? "The first lap has no gate to race through" : "The later laps have no gate to race through",
            "the track is raced without gates");
    return timing;
  }
  // A gate no lap names is never raced through; it stays, to be found.
  std::vector<bool> used(passable.size(), false);
  for (const std::vector<int32_t>* lap : {&first, &normal})
    for (int32_t entry : *lap) used[static_cast<size_t>(entry % GATE_NO_SEGMENT)] = true;
  for (int k = 0; k < file_gates; ++k)
    if (index[static_cast<size_t>(k)] >= 0 && !used[static_cast<size_t>(index[static_cast<size_t>(k)])])
      out.add(numbered("Gate %zu is in no lap", static_cast<size_t>(k)), "kept, never raced through");
  timing.gates = std::move(passable);
  timing.lap_sequence = first;
  timing.lap_sequence.insert(timing.lap_sequence.end(), normal.begin(), normal.end());
  timing.first_lap_count = static_cast<int>(first.size());
  timing.normal_lap_count = static_cast<int>(normal.size());
  timing.first_lap_real_count = first_real;
  timing.normal_lap_real_count = normal_real;
  return timing;
}

TimingFile timing_file_of(const TrackTiming& timing) {
  TimingFile file;
  file.start_positions = timing.start_positions;
  file.gates = timing.gates;
  // Clamped to 0..size, so a negative or oversized first_lap_count gives an empty first or later
  // lap rather than reading past the sequence.
  const size_t middle = std::min(static_cast<size_t>(std::max(timing.first_lap_count, 0)), timing.lap_sequence.size());
  file.first_lap.assign(timing.lap_sequence.begin(), timing.lap_sequence.begin() + static_cast<std::ptrdiff_t>(middle));
  file.normal_lap.assign(timing.lap_sequence.begin() + static_cast<std::ptrdiff_t>(middle), timing.lap_sequence.end());
  return file;
}

// The returned timing is thrown away; only the faults found on the way are kept.
std::vector<TimingFault> timing_faults(const TrackTiming& timing, float field) {
  std::vector<TimingFault> faults;
  loadable_timing(timing_file_of(timing), field, &faults);
  return faults;
}
