/*
 * Checks the benchmark's frame-time report and how camera views rotate by frame number.
 * benchmark_report turns the seconds stored for each view in a BenchmarkTimes into one text line
 * per view that drew frames. Each line gives the frame count and the median, 95th percentile and
 * worst time in milliseconds, to two decimals. benchmark_view_of_frame picks which view a given
 * frame shows.
 */
#include "app/benchmark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

TEST(BenchmarkReport, OneLinePerViewThatDrewFrames) {
  BenchmarkTimes times;
  // The rider view: 1 .. 21 ms in a shuffled order.
  for (int ms = 1; ms <= 21; ++ms) times.seconds[BENCHMARK_RIDER].push_back(ms / 1000.0);
  // A fixed-seed shuffle shows that the report sorts the times itself. Sorted, 1..21 ms give a
  // median of 11 and a worst of 21, and the expected 95th percentile is the 20th of the 21 times.
  std::shuffle(times.seconds[BENCHMARK_RIDER].begin(), times.seconds[BENCHMARK_RIDER].end(), std::mt19937(7));
  // The chase view drew nothing; the free view one slow frame.
  times.seconds[BENCHMARK_FREE] = {0.0123456};

  // The chase view was left empty and gets no line. The lines follow view order, rider before
  // free, and 0.0123456 s prints as 12.35 ms.
  const std::vector<std::string> lines = benchmark_report(times);
  const std::vector<std::string> expected = {
      "benchmark rider frames=21 median_ms=11.00 p95_ms=20.00 worst_ms=21.00",
      "benchmark free frames=1 median_ms=12.35 p95_ms=12.35 worst_ms=12.35",
  };
  EXPECT_EQ(lines, expected);
}

TEST(BenchmarkReport, PercentilesOfAHundredFramesAndNoFrames) {
  BenchmarkTimes times;
  // 96 quick frames and 4 slow ones: the 95th percentile is still quick.
  for (int k = 0; k < 96; ++k) times.seconds[BENCHMARK_CHASE].push_back(k < 51 ? 0.004 : 0.006);
  // Sorted, indices 0..50 hold 4 ms, 51..95 hold 6 ms and 96..99 hold 50, 60, 70 and 80 ms. So the
  // median is 4, the 95th percentile falls in the 6 ms run and the worst is 80. Reversing puts the
  // slow frames first.
  for (int k = 0; k < 4; ++k) times.seconds[BENCHMARK_CHASE].push_back(0.050 + k * 0.01);
  std::reverse(times.seconds[BENCHMARK_CHASE].begin(), times.seconds[BENCHMARK_CHASE].end());
  const std::vector<std::string> lines = benchmark_report(times);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "benchmark chase frames=100 median_ms=4.00 p95_ms=6.00 worst_ms=80.00");

  BenchmarkTimes none;
  EXPECT_TRUE(benchmark_report(none).empty());
}

TEST(BenchmarkView, TheViewsTakeTurnsOfTwoSecondsEach) {
  // One turn is two seconds of frames. Frame 7*turn+5 lies in the eighth turn, and 7 mod 3 = 1
  // selects the chase view.
  const long turn = static_cast<long>(2 * BENCHMARK_FPS);
  struct Case {
    long frame;
    BenchmarkView view;
  };
  const Case cases[] = {
      {0, BENCHMARK_RIDER},         {turn - 1, BENCHMARK_RIDER},  {turn, BENCHMARK_CHASE},
      {2 * turn - 1, BENCHMARK_CHASE}, {2 * turn, BENCHMARK_FREE}, {3 * turn - 1, BENCHMARK_FREE},
      {3 * turn, BENCHMARK_RIDER},  {7 * turn + 5, BENCHMARK_CHASE},
  };
  for (const Case& c : cases) EXPECT_EQ(benchmark_view_of_frame(c.frame), c.view) << "frame " << c.frame;
  // Over three turns every view keeps the screen equally long.
  int frames[BENCHMARK_VIEWS] = {};
  for (long frame = 0; frame < 3 * turn; ++frame) ++frames[benchmark_view_of_frame(frame)];
  for (int view = 0; view < BENCHMARK_VIEWS; ++view) EXPECT_EQ(frames[view], turn) << view;
}

}  // namespace
