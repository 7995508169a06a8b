// The benchmark a player or a driver developer runs: a recorded race
// played back with every frame standing for 1/30 s of game time, drawn as
// fast as the machine can with no sound and no menu, the views taking
// turns, and at the end one line per view with the frame count and the
// median, 95th-percentile and worst frame times. "--benchmark-race" times
// a live race of robots in every gate instead, with its engine sound.
// Detail lines follow: per view the race ticks', the scene's, the heads-up
// display's and the sound's time per frame, and over all frames the
// percentiles and the mean frame split into those parts.
#pragma once

#include <string>
#include <vector>

struct GameLoop;

enum BenchmarkView { BENCHMARK_RIDER, BENCHMARK_CHASE, BENCHMARK_FREE, BENCHMARK_VIEWS };

struct BenchmarkTimes {
  std::vector<double> seconds[BENCHMARK_VIEWS];
};

// The view a frame is drawn in: each view keeps the screen for two seconds
// of game time in turn.
BenchmarkView benchmark_view_of_frame(long frame);

// "benchmark VIEW frames=N median_ms=X p95_ms=Y worst_ms=Z" for every view
// that drew frames (the times are sorted in place).
std::vector<std::string> benchmark_report(BenchmarkTimes& times);

// Runs the loop until the demo has played out, or the live race has run
// its time after the drop (or the window closes),
// timing every pass; prints and logs the report. Returns the exit status.
int run_benchmark(GameLoop& loop);
