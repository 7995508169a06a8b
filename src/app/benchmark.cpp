/*
 * Drives the main loop one pass at a time, switching among the rider, chase and free views every
 * 60 frames and timing each whole frame. The drawing and sound hook tables are swapped for
 * wrappers that add the scene, heads-up display and sound time into file-level totals, which are
 * reset before each frame and folded into that view's ViewTotals after it, along with the race
 * tick time, scene phase times and render counts. Once the demo or live race is over, the saved
 * hooks are put back and the report lines go to stdout and the log: one per view with percentiles,
 * one for all frames, then a detail line per view.
 */
#include "app/benchmark.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <SDL_opengl.h>

#include "app/command_line.h"
#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "core/race_clock.h"
#include "core/units.h"
#include "platform/base/log.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "render/render_stats.h"
#include "render/scene.h"

namespace {

constexpr long FRAMES_PER_VIEW = 60;  // two seconds of game time
constexpr int RACE_SECONDS = 40;      // a live race is timed this long after the gate drops
// Indexed by BenchmarkView, in the same order as MODES in set_view.
const char* const VIEW_NAMES[BENCHMARK_VIEWS] = {"rider", "chase", "free"};
constexpr double FREE_CAMERA_DISTANCE = 35, FREE_CAMERA_PITCH = -0.35;

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Nearest rank on a sorted, non-empty vector: with 40 frames and share 0.5, ceil(20) - 1 gives
// index 19. Both callers skip empty vectors, for which the index would wrap.
double percentile(const std::vector<double>& sorted, double share) {
  const size_t index = static_cast<size_t>(std::ceil(share * sorted.size())) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

// The race's leader, or the first slot with a bike.
int leading_slot() {
  const RaceResults& results = race.results;
  // Standings first, skipping slots with no bike present; then the lowest present slot, and 0 if
  // none.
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
  // Only the horizontal velocity sets the heading; below a speed of 1 it falls back to +z, so a
  // standing bike still gets a yaw.
  Vec3 travel{bike.velocity.x, 0, bike.velocity.z};
  if (length_squared(travel) < 1) travel = {0, 0, 1};
  camera.yaw = std::atan2(travel.x, travel.z);
  camera.pitch = FREE_CAMERA_PITCH;
  camera.yaw_rate = camera.pitch_rate = 0;
  // Backing off 35 along the camera's own looking direction leaves the bike straight ahead of it.
  camera.position = bike.position[BODY_FRAME] - free_camera_direction(camera) * FREE_CAMERA_DISTANCE;
}

void set_view(GameLoop& loop, BenchmarkView view) {
  // Run every frame, so the view follows a change of leader and the free camera is placed afresh
  // each frame.
  const int slot = leading_slot();
  loop.view.viewed_slot = slot;
  static constexpr int MODES[BENCHMARK_VIEWS] = {VIEW_RIDER, VIEW_CHASE, VIEW_FREE};
  loop.view.view_mode = MODES[view];
  if (view == BENCHMARK_FREE) place_free_camera(loop, slot);
}

// The demo has played out: no playback rider got a whole frame this tick.
// A live race ends its benchmark some time after the drop.
bool benchmark_finished(const GameLoop& loop) {
  // A live race ends with final results or RACE_SECONDS' worth of ticks after the gate drop.
  if (loop.line->benchmark_race)
    return race.results.results_final || race_clock >= race.gate_drop_tick + static_cast<int32_t>(RACE_SECONDS / dt);
  // Without playback input, any tick past 0 ends it.
  if (!race.playback.input) return race_clock > 0;
  // Not before the second tick; after that it ends once no externally controlled slot with a bike
  // is still visible.
  if (race_clock <= 1) return false;
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    if (race.slot_control[slot] == CONTROL_EXTERNAL && race.slot_bike[slot] && race.playback.visibility[slot] > 0)
      return false;
  return true;
}

// Per view: the scene's share of the frames, its phases and its counts.
struct ViewTotals {
  long frames = 0;
  double scene_seconds = 0;
  double hud_seconds = 0;
  double race_seconds = 0, sound_seconds = 0;
  double phase_seconds[SCENE_PHASES] = {};
  // Filled in the order of add_counts and printed in that order by detail_report.
  double counts[6] = {};
};

// The scene and the heads-up display are timed by wrapping the drawing
// table's entries.
DrawHooks drawing;
// The saved sound table; the wrappers call through it and run_benchmark restores it.
SoundHooks sounding;
// Zeroed before each frame, then added into that frame's view totals.
double scene_seconds = 0, hud_seconds = 0, sound_seconds = 0;

void timed_draw(double* seconds, void (*draw)()) {
  const double start = now_seconds();
  draw();
  // With phase timing on, glFinish waits until the card has done the drawing, so the time includes
  // its work and not only the submission.
  if (scene_phase_times.on) glFinish();
  *seconds += now_seconds() - start;
}

void timed_scene(void (*draw)()) { timed_draw(&scene_seconds, draw); }

void time_scene_draws() {
  drawing = draw_hooks();
  DrawHooks timed = drawing;
  // timed_draw takes a plain function pointer, so the inner lambda cannot capture; the arguments
  // pass through statics instead.
  timed.rider_view = [](int slot) {
    static int s;
    s = slot;
    timed_scene([] { drawing.rider_view(s); });
  };
  timed.scene_from = [](const Vec3& eye, const Vec3& target) {
    static Vec3 e, t;
    e = eye, t = target;
    timed_scene([] { drawing.scene_from(e, t); });
  };
  timed.hud = [](int slot) {
    static int s;
    s = slot;
    timed_draw(&hud_seconds, [] { drawing.hud(s); });
  };
  // The overlay board counts as heads-up display time.
  timed.overlay_board = [](int slot, double frame_seconds) {
    static int s;
    static double f;
    s = slot, f = frame_seconds;
    timed_draw(&hud_seconds, [] { drawing.overlay_board(s, f); });
  };
  set_draw_hooks(timed);
}

// The engine sound's work per frame (the mixing itself runs on the sound
// output's own thread).
void time_sound_updates() {
  sounding = sound_hooks();
  SoundHooks timed = sounding;
  // Engine and mixer updates both add into the same sound total.
  timed.update_engine = [](int slot, double volume) {
    const double start = now_seconds();
    sounding.update_engine(slot, volume);
    sound_seconds += now_seconds() - start;
  };
  timed.update_mixer = [] {
    const double start = now_seconds();
    sounding.update_mixer();
    sound_seconds += now_seconds() - start;
  };
  set_sound_hooks(timed);
}

void add_counts(ViewTotals& totals) {
  const RenderCounts& c = render_stats.frame;
  const int values[6] = {c.ground_polygons, c.model_polygons, c.billboards, c.decals, c.texture_changes, c.shader_changes};
  for (int k = 0; k < 6; ++k) totals.counts[k] += values[k];
}

std::vector<std::string> detail_report(const ViewTotals* totals) {
  std::vector<std::string> lines;
  for (int view = 0; view < BENCHMARK_VIEWS; ++view) {
    const ViewTotals& t = totals[view];
    // Views that got no frames print no line.
    if (t.frames == 0) continue;
    const double n = static_cast<double>(t.frames);
    char line[400];
    int used = std::snprintf(line, sizeof line,
                             "benchmark-detail %s race_ms=%.2f scene_ms=%.2f hud_us=%.0f sound_us=%.0f ground_polygons=%.0f model_polygons=%.0f billboards=%.0f "
                             "decals=%.0f texture_changes=%.0f shader_changes=%.0f",
                             VIEW_NAMES[view], t.race_seconds / n * 1000, t.scene_seconds / n * 1000, t.hud_seconds / n * 1e6,
                             t.sound_seconds / n * 1e6, t.counts[0] / n, t.counts[1] / n,
                             t.counts[2] / n, t.counts[3] / n, t.counts[4] / n, t.counts[5] / n);
    // Each phase appends to the line; the loop stops once snprintf reports an error or output that
    // no longer fits.
    if (scene_phase_times.on)
      for (int p = 0; p < SCENE_PHASES && used > 0 && used < static_cast<int>(sizeof line); ++p)
        used += std::snprintf(line + used, sizeof line - static_cast<size_t>(used), " %s_ms=%.2f", scene_phase_name(p),
                              t.phase_seconds[p] / n * 1000);
    lines.push_back(line);
  }
  return lines;
}

// Every frame of every view, with the race's, the drawing's and the
// sound's share of the frame beside each other.
std::string overall_report(const BenchmarkTimes& times, const ViewTotals* totals) {
  std::vector<double> all;
  ViewTotals sum;
  for (int view = 0; view < BENCHMARK_VIEWS; ++view) {
    all.insert(all.end(), times.seconds[view].begin(), times.seconds[view].end());
    sum.frames += totals[view].frames;
    sum.race_seconds += totals[view].race_seconds;
    sum.scene_seconds += totals[view].scene_seconds;
    sum.hud_seconds += totals[view].hud_seconds;
    sum.sound_seconds += totals[view].sound_seconds;
  }
  if (all.empty()) return "benchmark-detail all frames=0";
  std::sort(all.begin(), all.end());
  // Averages divide by all frames of all views; other_ms is what is left of the frame time after
  // race, scene, heads-up display and sound.
  double frames_seconds = 0;
  for (double t : all) frames_seconds += t;
  const double n = static_cast<double>(all.size());
  char line[300];
  std::snprintf(line, sizeof line,
                "benchmark-detail all frames=%zu median_ms=%.2f p95_ms=%.2f mean_ms=%.2f race_ms=%.2f draw_ms=%.2f sound_ms=%.2f "
                "other_ms=%.2f",
                all.size(), percentile(all, 0.5) * 1000, percentile(all, 0.95) * 1000, frames_seconds / n * 1000,
                sum.race_seconds / n * 1000, (sum.scene_seconds + sum.hud_seconds) / n * 1000, sum.sound_seconds / n * 1000,
                (frames_seconds - sum.race_seconds - sum.scene_seconds - sum.hud_seconds - sum.sound_seconds) / n * 1000);
  return line;
}

}  // namespace

BenchmarkView benchmark_view_of_frame(long frame) {
  // Frame 185 gives 185 / 60 = 3, and 3 % 3 = 0: the rider view again.
  return static_cast<BenchmarkView>((frame / FRAMES_PER_VIEW) % BENCHMARK_VIEWS);
}

std::vector<std::string> benchmark_report(BenchmarkTimes& times) {
  std::vector<std::string> lines;
  for (int view = 0; view < BENCHMARK_VIEWS; ++view) {
    std::vector<double>& t = times.seconds[view];
    if (t.empty()) continue;
    // Sorts the caller's vectors in place; overall_report works on its own copy, so the order of
    // the two calls doesn't matter.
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
  ViewTotals totals[BENCHMARK_VIEWS];
  // BL_BENCHMARK_PHASES=1: the scene waits for the card after each phase,
  // to show where the drawing time goes (it slows the frames down).
  const char* phases = std::getenv("BL_BENCHMARK_PHASES");
  // Any value that is neither empty nor starts with '0' turns phase timing on.
  scene_phase_times.on = phases && *phases && *phases != '0';
  time_scene_draws();
  time_sound_updates();
  loop.menu.open = false;
  for (long frame = 0;; ++frame) {
    const BenchmarkView view = benchmark_view_of_frame(frame);
    set_view(loop, view);
    // The phase times and race_tick_seconds are running totals; the difference after the pass is
    // this frame's share.
    ScenePhaseTimes before = scene_phase_times;
    scene_seconds = hud_seconds = sound_seconds = 0;
    const double raced_before = loop.race_tick_seconds;
    const double start = now_seconds();
    // The frame time spans the whole pass: race, drawing, sound and the rest.
    const bool going = main_loop_pass(loop);
    times.seconds[view].push_back(now_seconds() - start);
    ViewTotals& t = totals[view];
    ++t.frames;
    t.scene_seconds += scene_seconds;
    t.hud_seconds += hud_seconds;
    t.sound_seconds += sound_seconds;
    t.race_seconds += loop.race_tick_seconds - raced_before;
    for (int p = 0; p < SCENE_PHASES; ++p) t.phase_seconds[p] += scene_phase_times.seconds[p] - before.seconds[p];
    add_counts(t);
    // The frame that ends the run, by quitting or by finishing, is still counted.
    if (!going || benchmark_finished(loop)) break;
  }
  // Restored before reporting, so the loop goes on without the wrappers.
  set_draw_hooks(drawing);
  set_sound_hooks(sounding);
  const std::string overall = overall_report(times, totals);
  std::vector<std::string> lines = benchmark_report(times);
  lines.push_back(overall);
  for (const std::string& line : detail_report(totals)) lines.push_back(line);
  for (const std::string& line : lines) {
    std::printf("%s\n", line.c_str());
    voxa_log("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return 0;
}
