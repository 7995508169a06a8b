// bermline-sim --connect: a headless client of a game server. The coach
// (or, with --robot, a robot) rides the local rider in the server's race,
// paced by the server's clock; at the end of the race the standings as this
// client saw them are printed.
#pragma once

#include <cstdio>

struct SimOptions;

int run_net_sim(const SimOptions& options, std::FILE* out, std::FILE* err);
