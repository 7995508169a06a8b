/*
 * Builds the shared pieces that bike and rider models are assembled from: frames for side-view
 * drawing and lofted sections, arch outlines, flat panels with bounding-box UVs, mirrored pairs of
 * sides, and passes that bend a vertex range or refit its UVs. Functions that take `first` work
 * only on vertices appended from that index on, so callers note mesh.vertices.size() before
 * building a part. body_part finishes a part: it merges the meshes at far detail, adds a gloss
 * layer of outward faces at near detail, and shifts everything by -body_centre.
 */
#include "art/model_parts.h"

#include <cmath>

namespace art {

kit::Material paint_material() { return {56, 0, {0.45, 0.45, 0.45}}; }
kit::Material metal_material() { return {40, 0, {0.6, 0.6, 0.6}}; }
kit::Material satin_material() { return {18, 0, {0.25, 0.25, 0.25}}; }
kit::Material rubber_material() { return {6, 0, {0.06, 0.06, 0.06}}; }

Frame side_frame(double x) {
  Frame f;
  f.origin = {x, 0, 0};
  f.x = {0, 0, -1};
  f.y = {0, 1, 0};
  f.z = {1, 0, 0};
  return f;
}

Frame spine_frame(Vec3 at, Vec3 tangent, Vec3 side) {
  Frame f;
  f.origin = at;
  f.z = kit::normalized_or_zero(tangent);
  // Removing side's component along z leaves the direction nearest to side that is perpendicular
  // to the tangent.
  f.x = kit::normalized_or_zero(side - f.z * kit::dot(side, f.z));
  // A normalised result has length 1 or 0, so this test only catches side being parallel to the
  // tangent or zero, where any perpendicular will do.
  if (kit::length(f.x) < 0.5) f.x = kit::any_perpendicular(f.z);
  f.y = kit::cross(f.z, f.x);
  return f;
}

void bend(Mesh& mesh, size_t first, const std::function<Vec3(Vec3)>& offset) {
  for (size_t i = first; i < mesh.vertices.size(); ++i) mesh.vertices[i].position += offset(mesh.vertices[i].position);
  // Normals of the moved part from its own faces.
  std::vector<Vec3> sums(mesh.vertices.size() - first);
  // Face normals are summed without normalising, so larger triangles weigh more. A triangle counts
  // as moved by its first index only.
  for (auto t : mesh.triangles) {
    if (t[0] < static_cast<int>(first)) continue;
    Vec3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position, c = mesh.vertices[t[2]].position;
    Vec3 face = kit::cross(b - a, c - a);
    for (int k = 0; k < 3; ++k) sums[t[k] - first] += face;
  }
  // Vertices that belong to no moved triangle keep their old normal.
  for (size_t i = 0; i < sums.size(); ++i)
    if (kit::length(sums[i]) > 1e-12) mesh.vertices[first + i].normal = kit::normalized_or_zero(sums[i]);
}

// The outer arc runs from angle 0 to pi and the inner arc back from pi to 0, so the outline goes
// round once without crossing itself. It has 2*(steps+1)+4 points, for example 10 when steps is 2.
std::vector<Vec2> arch_section(double w, double h, double thickness, double skirt, int steps) {
  std::vector<Vec2> out;
  out.push_back({w, -skirt});
  for (int i = 0; i <= steps; ++i) {
    double a = kit::PI * i / steps;
    out.push_back({w * std::cos(a), h * std::sin(a)});
  }
  out.push_back({-w, -skirt});
  double wi = w - thickness, hi = h - thickness;
  out.push_back({-wi, -skirt});
  for (int i = steps; i >= 0; --i) {
    double a = kit::PI * i / steps;
    out.push_back({wi * std::cos(a), hi * std::sin(a)});
  }
  out.push_back({wi, -skirt});
  return out;
}

void add_both_sides(Mesh& mesh, const std::function<void(Mesh&)>& build, const UvRect* region) {
  Mesh side;
  build(side);
  mesh.append(side);
  mesh.append(kit::mirrored_x(side, region));
}

namespace {

// The triangles where a highlight shows: not turned in toward the bike's
// middle, nor down at the ground, nor the thin edges of panels.
Mesh outward_faces(const Mesh& mesh) {
  Mesh out;
  out.material = mesh.material;
  out.vertices = mesh.vertices;
  for (auto t : mesh.triangles) {
    Vec3 a = mesh.vertices[t[0]].position, b = mesh.vertices[t[1]].position, c = mesh.vertices[t[2]].position;
    Vec3 face = kit::cross(b - a, c - a), n = kit::normalized_or_zero(face), centre = (a + b + c) / 3;
    // A face is inward when its normal points back across x = 0 by more than half: centre.x 0.5
    // with n.x -1 gives -0.5 < -0.25, so it is dropped. Faces within 0.05 of the centre plane
    // never count as inward.
    bool inward = std::fabs(centre.x) > 0.05 && n.x * centre.x < -0.5 * std::fabs(centre.x);
    double longest = std::max({kit::length(b - a), kit::length(c - b), kit::length(a - c)});
    // The cross product's length is twice the area, so dividing by the longest edge gives the
    // triangle's height. A longest edge of 1 with height 0.04 gives 0.04, so the triangle is
    // dropped.
    bool sliver = kit::length(face) / longest < 0.045;  // narrower than a panel's edge
    if (!inward && !sliver && n.y > -0.7) out.triangles.push_back(t);
  }
  // Keep only the vertices still used.
  std::vector<int> index(out.vertices.size(), -1);
  std::vector<kit::Vertex> used;
  for (auto& t : out.triangles)
    for (int& k : t) {
      if (index[k] < 0) {
        index[k] = static_cast<int>(used.size());
        used.push_back(out.vertices[k]);
      }
      k = index[k];
    }
  out.vertices = std::move(used);
  return out;
}

}  // namespace

std::vector<Mesh> merged(std::vector<Mesh> meshes) {
  Mesh one;
  one.material = meshes.front().material;
  for (const Mesh& mesh : meshes) one.append(mesh);
  return {one};
}

Model body_part(std::vector<Mesh> meshes, Vec3 body_centre, Detail detail, const Mesh* glossy, double gloss) {
  Model model;
  // Merging happens before the gloss layer is pushed, so the layer stays a separate, last mesh.
  model.meshes = detail.far() ? merged(std::move(meshes)) : std::move(meshes);
  if (glossy && detail.near()) {
    Mesh layer = outward_faces(*glossy);
    layer.material = kit::Material::reflective(gloss);
    model.meshes.push_back(layer);
  }
  for (Mesh& mesh : model.meshes) kit::translate(mesh, -body_centre);
  return model;
}

void add_flat(Mesh& mesh, const Frame& frame, const std::vector<Vec2>& outline, UvRect uv) {
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  for (Vec2 p : outline) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  int base = static_cast<int>(mesh.vertices.size());
  for (Vec2 p : outline)
    mesh.add_vertex(frame.at(p.x, p.y), frame.z, uv.u_at((p.x - x0) / std::max(1e-9, x1 - x0)),
                    uv.v_at((y1 - p.y) / std::max(1e-9, y1 - y0)));
  for (auto t : kit::triangulate(outline)) mesh.add_facing_triangle(base + t[0], base + t[1], base + t[2]);
}

void fit_square_uv(Mesh& mesh, size_t first, Vec3 s_axis, Vec3 t_axis) {
  double s0 = 1e30, s1 = -1e30, t0 = 1e30, t1 = -1e30;
  for (size_t i = first; i < mesh.vertices.size(); ++i) {
    double s = kit::dot(mesh.vertices[i].position, s_axis), t = kit::dot(mesh.vertices[i].position, t_axis);
    s0 = std::min(s0, s);
    s1 = std::max(s1, s);
    t0 = std::min(t0, t);
    t1 = std::max(t1, t);
  }
  // Both axes use the larger extent, so the texture keeps its proportions: s spanning 2 and t
  // spanning 1 give u 0..1 and v 0.25..0.75.
  double side = std::max(s1 - s0, t1 - t0);
  double sc = (s0 + s1) / 2, tc = (t0 + t1) / 2;
  for (size_t i = first; i < mesh.vertices.size(); ++i) {
    kit::Vertex& v = mesh.vertices[i];
    v.u = 0.5 + (kit::dot(v.position, s_axis) - sc) / side;
    v.v = 0.5 - (kit::dot(v.position, t_axis) - tc) / side;
  }
}

}  // namespace art
