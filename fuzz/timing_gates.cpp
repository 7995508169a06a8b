// The timing_gates reader and the rules of a loadable track over
// arbitrary bytes; what the track keeps must come back unchanged through
// the writer, with nothing left to correct.
#include <cstdint>
#include <vector>

#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_check.h"
#include "track_fuzz_setup.h"

namespace {

// The same field size goes to the loader and to the fault check, so both judge the gates against
// one field.
constexpr float FIELD = 1000.0f;

// A null file leaves the track's timing as it was; otherwise the read gates are made loadable
// against FIELD and replace it, and the file is closed here.
void load(DataFile* file) {
  if (!file) return;
  track().timing = loadable_timing(read_timing_gates(file), FIELD, nullptr);
  df_close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  use_empty_data_folders();
  DataFile* file = open_input(data, size);
  if (!file) return 0;
  load(file);
  // Loading must already have corrected every fault timing_faults can find.
  if (!timing_faults(track().timing, FIELD).empty()) __builtin_trap();
  int gates = static_cast<int>(track().timing.gates.size());
  if (track().timing.start_positions.size() > MAX_START_POSITIONS || gates > MAX_TIMING_GATES) __builtin_trap();
  // The sequence holds the first lap's entries and then the normal laps'; with any gate, each part
  // needs at least one real entry.
  if (static_cast<int>(track().timing.lap_sequence.size()) != track().timing.first_lap_count + track().timing.normal_lap_count) __builtin_trap();
  if (gates > 0 && (track().timing.first_lap_real_count == 0 || track().timing.normal_lap_real_count == 0)) __builtin_trap();
  for (int32_t entry : track().timing.lap_sequence)
    if (entry < 0 || entry % GATE_NO_SEGMENT >= gates) __builtin_trap();
  // Positions 0, 7, ... 595 are sampled: the gate is never negative and, when gates exist, below
  // their count.
  for (int p = 0; p < 600; p += 7)
    if (sequence_gate(p) < 0 || (gates > 0 && sequence_gate(p) >= gates)) __builtin_trap();
  std::vector<int32_t> sequence = track().timing.lap_sequence;
  // Written out and read back, the sequence must come back identical.
  std::string text = timing_gates_file_text();
  load(open_input(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (track().timing.lap_sequence != sequence) __builtin_trap();
  return 0;
}
