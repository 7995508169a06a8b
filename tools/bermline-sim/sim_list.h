// bermline-sim --list / --lan: the live servers a list server names (or
// that answer on the local network), one line each, then "servers=N".
#pragma once

#include <cstdio>

struct SimOptions;

int run_server_list(const SimOptions& options, std::FILE* out, std::FILE* err);
