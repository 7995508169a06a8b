// Shared helpers for the bike and rider models: detail levels, materials,
// side-view placement and the cross sections bodywork is lofted from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

#include "kit/mesh.h"
#include "kit/primitives.h"

namespace art {

using kit::Frame;
using kit::Mesh;
using kit::Model;
using kit::UvRect;
using kit::Vec2;
using kit::Vec3;

// The distance versions written beside each model: "_lod4" is used from
// 16 feet, "_lod5" from 32, "_lod6" from 64 and "_lod7" from 128 at the
// default model detail. A whole bike with its rider costs at most half as
// many triangles in each version as in the one before.
inline constexpr int LOD_DIGITS[] = {4, 5, 6, 7};
inline constexpr int DETAIL_LEVELS = 1 + static_cast<int>(std::size(LOD_DIGITS));

// 0: the full model; 1.. : the distance versions in LOD_DIGITS' order.
struct Detail {
  int level = 0;
  // One of a count per level, the full model's first.
  template <size_t N>
  int of(const int (&counts)[N]) const {
    static_assert(static_cast<int>(N) == DETAIL_LEVELS, "one count per level");
    return counts[level];
  }
  bool full() const { return level == 0; }
  // Within 32 feet: the highlight layer and the small parts.
  bool near() const { return level <= 1; }
  // From 32 feet: outlines only, small parts left out, one mesh per model.
  bool far() const { return level >= 2; }
  // From 64 feet: only what makes the silhouette.
  bool distant() const { return level >= 3; }
};

// Materials: shiny paint and plastic, metal, satin hardware, rubber and
// cloth.
kit::Material paint_material();
kit::Material metal_material();
kit::Material satin_material();
kit::Material rubber_material();

// A frame for drawing in side view at lateral position x: its 2D x runs
// toward the front of the bike (-z), 2D y is up, and extrusions go along x.
// Seen from the right side the front face reads left to right.
Frame side_frame(double x);

// A frame at `at` whose z axis follows `tangent`, whose x axis is as close
// to `side` as possible, and whose y axis completes them (sections of
// lofts along a spine).
Frame spine_frame(Vec3 at, Vec3 tangent, Vec3 side = {1, 0, 0});

// Moves every vertex from `first` on by `offset(position)` and then
// recomputes the normals of the moved part (bending flat panels).
void bend(Mesh& mesh, size_t first, const std::function<Vec3(Vec3)>& offset);

// A closed arch-shaped section (fenders, guards): the outer arc from
// (w, 0) over (0, h) to (-w, 0), skirts hanging `skirt` below, and the
// inner arc `thickness` inside.
std::vector<Vec2> arch_section(double half_width, double height, double thickness, double skirt, int steps);

// Adds the mesh built by `build` twice: as it is (the right side) and
// mirrored to the left, the texture mirrored within `region` (if given).
void add_both_sides(Mesh& mesh, const std::function<void(Mesh&)>& build, const UvRect* region = nullptr);

// A part model from meshes built in bike space, moved into its body's
// coordinates. Near versions also get the environment-mapped gloss over
// the outward faces of `glossy` (the highlight layer comes last, as the
// renderer wants); far ones draw everything as one mesh in the first
// mesh's material.
Model body_part(std::vector<Mesh> meshes, Vec3 body_centre, Detail detail, const Mesh* glossy = nullptr,
                double gloss = 0);

// `count` of `items` spread evenly from the first to the last (all of
// them when there are no more): coarser paths and lofts.
template <typename T>
std::vector<T> pick_evenly(const std::vector<T>& items, int count) {
  if (count >= static_cast<int>(items.size()) || count < 2) return items;
  std::vector<T> out;
  for (int i = 0; i < count; ++i) out.push_back(items[(items.size() - 1) * i / (count - 1)]);
  return out;
}

// The meshes as one, in the first one's material (empty ones dropped).
std::vector<Mesh> merged(std::vector<Mesh> meshes);

// A flat polygon seen from the side its frame's z axis points to only: the
// far versions' stand-in for thin panels. The face maps the outline's
// bounding box onto `uv`, as add_extrusion's faces do.
void add_flat(Mesh& mesh, const Frame& frame, const std::vector<Vec2>& outline, UvRect uv);

// Maps a flat face's bounding box (in the plane spanned by `s_axis` and
// `t_axis`) onto the unit square without distortion, centred: the number
// plates show the square number texture at its own proportions.
void fit_square_uv(Mesh& mesh, size_t first, Vec3 s_axis, Vec3 t_axis);

}  // namespace art
