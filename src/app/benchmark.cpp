#include "app/benchmark.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "core/race_clock.h"
#include "platform/base/log.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"

namespace {

constexpr long FRAMES_PER_VIEW = 60;  // two seconds of game time
const char* const VIEW_NAMES[BENCHMARK_VIEWS] = {"rider", "chase", "free"};
constexpr double FREE_CAMERA_DISTANCE = 35, FREE_CAMERA_PITCH = -0.35;

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double percentile(const std::vector<double>& sorted, double share) {
  const size_t index = static_cast<size_t>(std::ceil(share * sorted.size())) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

// The race's leader, or the first slot with a bike.
int leading_slot() {
  const RaceResults& results = race.results;
  for (int k = 0; k < results.standings_count; ++k)
    if (rider_snapshot(results.standings[k].slot).present) return results.standings[k].slot;
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    if (rider_snapshot(slot).present) return slot;
  return 0;
}

// The free camera hangs behind and above the followed bike, looking at it.
void place_free_camera(GameLoop& loop, int slot) {
  const RiderSnapshot& bike = rider_snapshot(slot);
  FreeCamera& camera = loop.view.free;
  Vec3 travel{bike.velocity.x, 0, bike.velocity.z};
  if (length_squared(travel) < 1) travel = {0, 0, 1};
  camera.yaw = std::atan2(travel.x, travel.z);
  camera.pitch = FREE_CAMERA_PITCH;
  camera.yaw_rate = camera.pitch_rate = 0;
  camera.position = bike.position[BODY_FRAME] - free_camera_direction(camera) * FREE_CAMERA_DISTANCE;
}

void set_view(GameLoop& loop, BenchmarkView view) {
  const int slot = leading_slot();
  loop.view.viewed_slot = slot;
  static constexpr int MODES[BENCHMARK_VIEWS] = {VIEW_RIDER, VIEW_CHASE, VIEW_FREE};
  loop.view.view_mode = MODES[view];
  if (view == BENCHMARK_FREE) place_free_camera(loop, slot);
}

// The demo has played out: no playback rider got a whole frame this tick.
bool demo_finished() {
  if (!race.playback.input) return race_clock > 0;
  if (race_clock <= 1) return false;
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    if (race.slot_control[slot] == CONTROL_EXTERNAL && race.slot_bike[slot] && race.playback.visibility[slot] > 0)
      return false;
  return true;
}

}  // namespace

BenchmarkView benchmark_view_of_frame(long frame) {
  return static_cast<BenchmarkView>((frame / FRAMES_PER_VIEW) % BENCHMARK_VIEWS);
}

std::vector<std::string> benchmark_report(BenchmarkTimes& times) {
  std::vector<std::string> lines;
  for (int view = 0; view < BENCHMARK_VIEWS; ++view) {
    std::vector<double>& t = times.seconds[view];
    if (t.empty()) continue;
    std::sort(t.begin(), t.end());
    char line[160];
    std::snprintf(line, sizeof line, "benchmark %s frames=%zu median_ms=%.2f p95_ms=%.2f worst_ms=%.2f",
                  VIEW_NAMES[view], t.size(), percentile(t, 0.5) * 1000, percentile(t, 0.95) * 1000,
                  t.back() * 1000);
    lines.push_back(line);
  }
  return lines;
}

int run_benchmark(GameLoop& loop) {
  BenchmarkTimes times;
  loop.menu.open = false;
  for (long frame = 0;; ++frame) {
    const BenchmarkView view = benchmark_view_of_frame(frame);
    set_view(loop, view);
    const double start = now_seconds();
    const bool going = main_loop_pass(loop);
    times.seconds[view].push_back(now_seconds() - start);
    if (!going || demo_finished()) break;
  }
  for (const std::string& line : benchmark_report(times)) {
    std::printf("%s\n", line.c_str());
    voxa_log("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return 0;
}
