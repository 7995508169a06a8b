// What makes a track loadable, in one place: the track loader corrects a
// timing_gates file that breaks a rule and reports every fault it finds,
// the track editor refuses an edit that would give the loader a fault to
// report. The rules:
//  - at most 40 start positions, each on the field;
//  - at most 256 gates, each on the field, with a size and a direction;
//  - at most 256 entries a lap, each naming a gate that exists;
//  - every gate is in a lap (one that is not stays, never raced through);
//  - with any gate at all, each lap has a gate to race through (an entry
//    below GATE_NO_SEGMENT).
#pragma once

#include <string>
#include <vector>

#include "track/timing_gates.h"

// One rule broken: what is wrong (the editor's message) and what the
// loader did about it.
struct TimingFault {
  std::string fault;
  std::string action;
};

// The timing the loader keeps from a file on a field of `field` feet:
// start positions and gates off the field or without a size left out,
// lap entries naming no gate moved to the nearest one (below 0: gate 0,
// past the end: the last), entries of gates left out dropped and the rest
// renumbered, and without a gate to race through in either lap no gates at
// all. `faults` (may be null) gets every fault found, in that order.
TrackTiming loadable_timing(const TimingFile& file, float field, std::vector<TimingFault>* faults);

// The same timing as a file holds it.
TimingFile timing_file_of(const TrackTiming& timing);

// The faults the loader would find in a timing, the first first; empty
// when it loads as it stands.
std::vector<TimingFault> timing_faults(const TrackTiming& timing, float field);
