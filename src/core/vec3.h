// A small 3-vector and its arithmetic, shared by the physics, the cameras,
// the editor and the data kit. Lengths are in feet, y is up.
#pragma once

#include <cmath>

struct Vec3 {
  double x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  // Three numbers in a row, as ODE hands out its vectors.
  constexpr explicit Vec3(const double* v) : x(v[0]), y(v[1]), z(v[2]) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
};

constexpr Vec3 operator*(double s, const Vec3& v) { return v * s; }
constexpr double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr double length_squared(const Vec3& v) { return dot(v, v); }
inline double length(const Vec3& v) { return std::sqrt(dot(v, v)); }
// The unit vector along v, or v itself when it has no length.
inline Vec3 normalized(const Vec3& v) {
  double l = length(v);
  return l > 0 ? v / l : v;
}
constexpr Vec3 lerp(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }
// The unit vector along v, or the zero vector when v is too short to have
// a direction (built geometry, where a nearly degenerate edge has none).
inline Vec3 normalized_or_zero(const Vec3& v, double shortest = 1e-12) {
  double l = length(v);
  return l > shortest ? v / l : Vec3{};
}
