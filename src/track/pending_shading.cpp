/*
 * Holds vertices whose shading must follow height changes in a fixed-size open-addressing hash, so
 * that many changes re-light each vertex once. Each entry keeps, from when it was added, its
 * stored shading's distance from the computed light. SettleShading re-lights every entry, adds
 * that distance back with dithered rounding and empties the table.
 */
#include "track/pending_shading.h"

#include <algorithm>
#include <cmath>

#include "core/race_clock.h"

namespace {

constexpr int CAPACITY = 4096;         // vertices pending at once
constexpr int TABLE_SIZE = 2 * CAPACITY;  // a power of two, at most half full

// Multiplies and keeps the top 13 bits, giving a slot in 0..8191, the table's size.
int hash_slot(int32_t vertex) { return static_cast<int>((static_cast<uint32_t>(vertex) * 2654435761u) >> 19); }

// Spreads rounding over ticks and vertices so that repeated small changes
// of the shading do not vanish.
float dither_threshold(int i, int j) {
  uint32_t g = static_cast<uint32_t>(race_clock), k = 29773421u;
  uint32_t mixed = g * k + static_cast<uint32_t>(j) * k + static_cast<uint32_t>(i) * k + 12345u;
  return static_cast<float>((mixed >> 16) & 0xFFF) / 4095.0f;
}

}  // namespace

void prepare_pending_shading(PendingShading& p) {
  static_assert((TABLE_SIZE >> 13) == 1, "hash_slot yields 13 bits");
  // Allocates only the first time; later calls keep the pending entries.
  if (static_cast<int>(p.table.size()) == TABLE_SIZE) return;
  p.vertex.assign(CAPACITY, 0);
  p.slot.assign(CAPACITY, 0);
  p.offset.assign(3 * CAPACITY, 0.0f);
  p.table.assign(TABLE_SIZE, -1);
  p.count = 0;
}

void make_room_for_pending_shading(Terrain& t, int vertices) {
  prepare_pending_shading(t.pending_shading);
  // E.g. 4090 pending and 10 wanted exceeds 4096, so everything settles first.
  if (t.pending_shading.count + vertices > CAPACITY) SettleShading(t);
}

int pending_shading_entry(Terrain& t, int i, int j) {
  PendingShading& p = t.pending_shading;
  const auto vertex = static_cast<int32_t>(terrain_vertex_index(t, i, j));
  int slot = hash_slot(vertex);
  // Linear probing; with room made first the table is at most half full, so an empty slot ends the
  // search.
  for (; p.table[static_cast<size_t>(slot)] >= 0; slot = (slot + 1) & (TABLE_SIZE - 1))
    if (p.vertex[static_cast<size_t>(p.table[static_cast<size_t>(slot)])] == vertex) return p.table[static_cast<size_t>(slot)];
  const int entry = p.count++;
  p.table[static_cast<size_t>(slot)] = entry;
  p.vertex[static_cast<size_t>(entry)] = vertex;
  p.slot[static_cast<size_t>(entry)] = slot;
  uint8_t light[3];
  ShadeVertex(t, i, j, light);
  const uint8_t* stored = &t.shading[static_cast<size_t>(vertex) * 3];
  for (int c = 0; c < 3; ++c) p.offset[static_cast<size_t>(3 * entry + c)] = static_cast<float>(stored[c]) - light[c];
  return entry;
}

void SettleShading(Terrain& t) {
  PendingShading& p = t.pending_shading;
  for (int entry = 0; entry < p.count; ++entry) {
    const auto vertex = static_cast<size_t>(p.vertex[static_cast<size_t>(entry)]);
    const int i = static_cast<int>(vertex % static_cast<size_t>(t.grid_size));
    const int j = static_cast<int>(vertex / static_cast<size_t>(t.grid_size));
    uint8_t light[3];
    ShadeVertex(t, i, j, light);
    const float threshold = dither_threshold(i, j);
    uint8_t* stored = &t.shading[vertex * 3];
    for (int c = 0; c < 3; ++c) {
      const float wanted = light[c] + p.offset[static_cast<size_t>(3 * entry + c)];
      const float whole = std::floor(wanted);
      // Rounds up when the fraction beats the threshold: light 100 and offset -2.4 want 97.6,
      // which becomes 98 at threshold 0.5 but 97 at 0.7.
      const int value = static_cast<int>(whole) + (wanted - whole > threshold ? 1 : 0);
      stored[c] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
    // Clearing slots one by one is sound only because every entry goes; removing just one would
    // break the probe chains of others.
    p.table[static_cast<size_t>(p.slot[static_cast<size_t>(entry)])] = -1;
    MarkShadingChanged(t, i, j, i, j);
  }
  p.count = 0;
}
