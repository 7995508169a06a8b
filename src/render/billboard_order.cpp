#include "render/billboard_order.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double KEY_SCALE = 1024.0;         // 1/1024 ft resolution
constexpr double KEY_OFFSET = 16777216.0;    // 2^24: keeps keys of nearby negative distances positive
constexpr double KEY_LIMIT = 4294967295.0;   // the largest 32-bit key

// The 2-D cross product in the x-z plane, negative when q lies clockwise of
// p seen from above.
double cross_xz(double px, double pz, double qx, double qz) { return px * qz - pz * qx; }

}  // namespace

uint32_t billboard_sort_key(double along_back) {
  const double k = std::floor(along_back * KEY_SCALE + KEY_OFFSET);
  // Far beyond any field the keys saturate instead of wrapping round.
  if (!(k > 0)) return 0;
  if (k >= KEY_LIMIT) return static_cast<uint32_t>(KEY_LIMIT);
  return static_cast<uint32_t>(k);
}

uint32_t billboard_key(const Billboard& b, int index, const Vec3& back) {
  double along = back.x * b.x + back.y * b.y + back.z * b.z;
  if (index < ROOST_BILLBOARDS) along += static_cast<double>(b.aspect) * b.height;
  return billboard_sort_key(along);
}

uint32_t camera_sort_key(const Vec3& camera, const Vec3& back) { return billboard_sort_key(dot(back, camera)); }

void radix_sort_billboards(int* list, int* scratch, int count, const Billboard* billboards) {
  int* from = list;
  int* to = scratch;
  for (int shift = 0; shift < 32; shift += 8) {
    int next[256] = {};
    for (int i = 0; i < count; ++i) ++next[(billboards[from[i]].sort_key >> shift) & 0xFFu];
    int start = 0;
    for (int& bucket : next) {
      const int size = bucket;
      bucket = start;
      start += size;
    }
    for (int i = 0; i < count; ++i) to[next[(billboards[from[i]].sort_key >> shift) & 0xFFu]++] = from[i];
    std::swap(from, to);
  }
  // An even number of passes ends back in `list`.
}

Vec3 horizontal_right(const Vec3& right) { return normalized(Vec3(right.x, 0, right.z)); }

bool billboard_extents_overlap(const Billboard& a, const Billboard& b, const Vec3& camera, const Vec3& flat_right) {
  const double half_a = 0.5 * static_cast<double>(a.aspect) * a.height;
  const double half_b = 0.5 * static_cast<double>(b.aspect) * b.height;
  const double ax = a.x - camera.x, az = a.z - camera.z;
  const double bx = b.x - camera.x, bz = b.z - camera.z;
  // Right end of a against left end of b, and right end of b against left end of a.
  const double first = cross_xz(ax + flat_right.x * half_a, az + flat_right.z * half_a, bx - flat_right.x * half_b,
                                bz - flat_right.z * half_b);
  const double second = cross_xz(bx + flat_right.x * half_b, bz + flat_right.z * half_b, ax - flat_right.x * half_a,
                                 az - flat_right.z * half_a);
  return first < 0 && second < 0;
}

void reduce_texture_changes(int* list, int count, const Billboard* billboards, const Vec3& camera,
                            const Vec3& flat_right, int lookahead) {
  if (lookahead <= 1) return;
  for (int i = 0; i + 2 < count; ++i) {
    const int texture = billboards[list[i]].texture;
    const int last = std::min(count - 1, i + lookahead - 1);
    int j = i + 1;
    while (j <= last && billboards[list[j]].texture != texture) ++j;
    // Already next, or none within the window.
    if (j == i + 1 || j > last) continue;
    const Billboard& moving = billboards[list[j]];
    bool blocked = false;
    for (int k = i + 1; k < j && !blocked; ++k)
      blocked = billboard_extents_overlap(moving, billboards[list[k]], camera, flat_right);
    if (blocked) continue;
    const int entry = list[j];
    std::copy_backward(list + i + 1, list + j, list + j + 1);
    list[i + 1] = entry;
  }
}

int order_billboards(TrackScenery& scenery, const Vec3& camera, const Vec3& right, const Vec3& back, int lookahead) {
  std::vector<Billboard>& billboards = scenery.billboards;
  std::vector<int>& list = scenery.billboard_draw_list;
  const size_t n = billboards.size();
  // Every billboard creation adds its two entries; this only catches tables
  // filled some other way, and then only once.
  if (list.size() < 2 * n) list.resize(2 * n);

  const uint32_t camera_key = camera_sort_key(camera, back);
  int count = 0;
  for (size_t i = 0; i < n; ++i) {
    Billboard& b = billboards[i];
    if (b.texture == 0 || b.a == 0) continue;
    b.sort_key = billboard_key(b, static_cast<int>(i), back);
    if (b.sort_key < camera_key) list[static_cast<size_t>(count++)] = static_cast<int>(i);
  }
  radix_sort_billboards(list.data(), list.data() + n, count, billboards.data());
  reduce_texture_changes(list.data(), count, billboards.data(), camera, horizontal_right(right), lookahead);
  return count;
}
