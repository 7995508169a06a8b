// bermline-sim --series: a points series raced headless, event by event,
// with the coach riding the player's gate.
#pragma once

#include <cstdio>
#include <string>

struct SeriesTable;
struct SimOptions;

// Runs every event still to race of the series and prints each event's
// lineup and result and the championship table. Returns the exit status.
int run_series(const SimOptions& options, std::FILE* out, std::FILE* err);

// The championship table as text, one row per rider.
std::string series_table_text(const SeriesTable& table);
