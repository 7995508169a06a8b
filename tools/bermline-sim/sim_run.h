// One headless race of bermline-sim: set up the data and home folders, run
// the race with the coach on the human's bike, print the standings and the
// speed of the simulation.
#pragma once

#include <cstdio>
#include <string>

struct SimOptions;

// Returns the program's exit status.
int run_sim(const SimOptions& options, std::FILE* out, std::FILE* err);

// Points the game at the data and home folders, opens the log and reads
// the track list; false (after saying why on `err`) when there is no track.
bool prepare_sim(const SimOptions& options, std::FILE* err);

// The race's order as "results.txt" has it: the declared result, or the
// running order before that.
std::string standings_text();
