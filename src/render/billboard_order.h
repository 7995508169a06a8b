// The order billboards are drawn in: back to front along the camera's view
// axis, through 32-bit sort keys and an allocation-free radix sort, then
// reordered within a small window so that billboards sharing a texture are
// drawn together where no on-screen overlap forbids it.
#pragma once

#include <cstdint>

#include "core/vec3.h"
#include "track/scenery.h"

// The sort key of a distance along the camera's back axis: larger keys lie
// nearer the camera. floor(distance * 1024 + 2^24), kept within 32 bits.
uint32_t billboard_sort_key(double along_back);

// A billboard's key for a camera looking along -back. Roost billboards
// (the first ROOST_BILLBOARDS of the table) count their width as well, so
// a particle sorts by its near side.
uint32_t billboard_key(const Billboard& b, int index, const Vec3& back);

// The key of the camera itself; only billboards with a smaller key lie in
// front of it.
uint32_t camera_sort_key(const Vec3& camera, const Vec3& back);

// Sorts `count` billboard indices ascending by their billboards' sort keys,
// stable, least significant byte first: four passes of 256 buckets. Uses
// `scratch` (room for `count` indices) and leaves the result in `list`.
void radix_sort_billboards(int* list, int* scratch, int count, const Billboard* billboards);

// The camera's right vector laid flat in the x-z plane (unit length; zero
// when the right vector points straight up or down). Billboards stand
// upright across it.
Vec3 horizontal_right(const Vec3& right);

// Whether two billboards' horizontal extents (centre -/+ r * width / 2)
// cover the same direction as seen from the camera.
bool billboard_extents_overlap(const Billboard& a, const Billboard& b, const Vec3& camera, const Vec3& flat_right);

// Within a window of `lookahead` places, brings the nearest billboard with
// the same texture as the one at place i up to place i + 1 unless it
// overlaps, on screen, one of the billboards it would pass. A lookahead of
// 1 or less keeps the sorted order.
void reduce_texture_changes(int* list, int count, const Billboard* billboards, const Vec3& camera,
                            const Vec3& flat_right, int lookahead);

// Fills the sort keys of the billboards that can be drawn (a texture and
// non-zero alpha), builds the draw list of those in front of the camera in
// the first half of `scenery.billboard_draw_list`, sorted back to front and
// reordered by `reduce_texture_changes`. Returns the number of entries.
// Allocates nothing once the list has its two entries per billboard.
int order_billboards(TrackScenery& scenery, const Vec3& camera, const Vec3& right, const Vec3& back, int lookahead);
