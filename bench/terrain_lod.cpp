// The terrain's level of detail on a 1025 x 1025 field (spacing 2): one
// frame's refinement and walk for a camera riding around the field (fan
// vertices a frame as a counter), one budgeted error update as the main loop
// runs it every frame, one complete error pass, and the update of the
// ground a brush of the track editor changed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/mt19937.h"
#include "render/terrain_lod.h"
#include "track/terrain.h"

namespace {

Terrain hilly_field() {
  Terrain t;
  t.grid_shift = 9;
  t.grid_size = 1025;
  t.spacing = 2.0f;
  t.tile_size = 4.0f;
  t.extent = 2048.0f;
  Mt19937 random(5);
  t.heights.resize(1025u * 1025u);
  for (int j = 0; j < 1025; ++j) {
    for (int i = 0; i < 1025; ++i) {
      // Rolling hills, a few jumps and a little roughness everywhere.
      float h = 15.0f * std::sin(i * 0.011f) * std::cos(j * 0.007f);
      h += 3.0f * std::max(0.0f, 1.0f - std::fabs(std::sin(i * 0.05f + j * 0.02f)) * 4.0f);
      h += 0.05f * static_cast<float>(mt_next(random) % 1000) / 1000.0f;
      t.heights[static_cast<size_t>(i + 1025 * j)] = h;
    }
  }
  t.min_height = -16.0f;
  t.max_height = 19.0f;
  return t;
}

const Terrain& field() {
  static const Terrain t = hilly_field();
  return t;
}

void count_fan(void* context, const TerrainFanVertex*, int count) { *static_cast<long*>(context) += count; }

void BM_TerrainLodFrame(benchmark::State& state) {
  const Terrain& t = field();
  TerrainLod lod;
  prepare_terrain_lod(lod, t, 0.0025);
  long vertices = 0;
  TerrainFanSink sink;
  sink.context = &vertices;
  sink.fan = count_fan;
  int frame = 0;
  for (auto _ : state) {
    // A lap around the middle of the field, looking along the way.
    const float angle = static_cast<float>(frame++ % 256) * 0.0245f;
    LodView view;
    view.position[0] = 1024.0f + 700.0f * std::cos(angle);
    view.position[2] = 1024.0f + 700.0f * std::sin(angle);
    view.position[1] = 20.0f;
    view.direction[0] = -std::sin(angle);
    view.direction[1] = -0.2f;
    view.direction[2] = std::cos(angle);
    refine_terrain_lod(lod, t, view.position[0], view.position[2]);
    benchmark::DoNotOptimize(walk_terrain_lod(lod, t, view, sink));
  }
  state.counters["fan_vertices"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerrainLodFrame)->Unit(benchmark::kMicrosecond);

void BM_TerrainLodBudgetedUpdate(benchmark::State& state) {
  const Terrain& t = field();
  TerrainLod lod;
  prepare_terrain_lod(lod, t, 0.0025);
  long passes = 0;
  for (auto _ : state) passes += UpdateTerrainLod(lod, t, LOD_FRAME_BUDGET) ? 1 : 0;
  state.counters["updates_per_pass"] =
      passes > 0 ? static_cast<double>(state.iterations()) / static_cast<double>(passes) : 0.0;
}
BENCHMARK(BM_TerrainLodBudgetedUpdate)->Unit(benchmark::kMicrosecond);

void BM_TerrainLodCompletePass(benchmark::State& state) {
  const Terrain& t = field();
  TerrainLod lod;
  prepare_terrain_lod(lod, t, 0.0025);
  for (auto _ : state) benchmark::DoNotOptimize(UpdateTerrainLod(lod, t, -1));
}
BENCHMARK(BM_TerrainLodCompletePass)->Unit(benchmark::kMillisecond);

// What the track editor asks after one frame of a brush stroke: the ground
// under a brush of 2 * radius + 1 vertices across changed (a little higher
// each frame, the brush moving along), the detail worked out again there.
void BM_TerrainLodEditedRegion(benchmark::State& state) {
  Terrain t = field();
  TerrainLod lod;
  prepare_terrain_lod(lod, t, 0.0025);
  const int radius = static_cast<int>(state.range(0));
  int frame = 0;
  for (auto _ : state) {
    const int ci = 100 + (frame * 3) % 800, cj = 300 + (frame * 7) % 400;
    ++frame;
    for (int j = cj - radius; j <= cj + radius; ++j)
      for (int i = ci - radius; i <= ci + radius; ++i) t.heights[static_cast<size_t>(i + 1025 * j)] += 0.05f;
    UpdateTerrainLodRegion(lod, t, ci - radius, cj - radius, ci + radius, cj + radius);
  }
}
BENCHMARK(BM_TerrainLodEditedRegion)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
