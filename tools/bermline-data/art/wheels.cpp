#include "art/wheels.h"

#include <algorithm>
#include <cmath>

#include "art/bike_geometry.h"
#include "kit/noise.h"
#include "kit/paint.h"
#include "kit/typeface.h"

namespace art {

namespace {

constexpr int SIZE = 512;

// The wheel texture's layout.
const UvRect TYRE = kit::pixel_rect(SIZE, 0, 0, 512, 192);  // u round the wheel, v across from the left bead to the right
const UvRect KNOB = kit::pixel_rect(SIZE, 0, 192, 128, 256);
const UvRect RIM = kit::pixel_rect(SIZE, 128, 192, 512, 256);
const UvRect HUB = kit::pixel_rect(SIZE, 0, 256, 256, 320);
const UvRect SPOKE = kit::pixel_rect(SIZE, 256, 256, 384, 320);
const UvRect AXLE = kit::pixel_rect(SIZE, 384, 256, 512, 320);
const UvRect DISC = kit::pixel_rect(SIZE, 0, 320, 192, 512);      // a disc seen face on
const UvRect SPROCKET = kit::pixel_rect(SIZE, 192, 320, 384, 512);
// Rim, spokes and hub seen face on: the distance versions' wheels between
// the tyre's sidewalls, on a hexagon round the bead (a square's corners
// would reach past the tyre). The hexagon's corners lie a little inside
// the region's edges, so the bead circle has this radius in the picture
// (a fraction of the region's half width).
const UvRect WHEEL_FACE = kit::pixel_rect(SIZE, 384, 384, 512, 512);
constexpr double FACE_CORNER = 0.96;
const double FACE_BEAD = FACE_CORNER * std::cos(kit::PI / 6);

// Across the tyre: the sidewalls (lettered) reach from the beads to these
// fractions of v, the tread lies between them.
constexpr double TREAD_V0 = 0.28, TREAD_V1 = 0.72;
// Knob rows round the tyre, on the tyre and in the tread picture alike:
// rows alternate between a pair of shoulder knobs and one centre knob.
constexpr int KNOB_ROWS = 24;
constexpr double SHOULDER_KNOB = 0.55;  // across the tread, as a fraction of the half width
constexpr double KNOB_HALF_WIDTH = 0.22, KNOB_HALF_LENGTH = 0.05;  // fraction of the tyre's width; feet

// A wheel's proportions: the tyre's outside touches the ground at the rim
// radius plus the tyre radius of the physics.
struct WheelSize {
  double outer;   // over the knobs
  double bead;    // where tyre meets rim
  double width;   // tyre width
};

const WheelSize FRONT{FRONT_RIM_RADIUS + TYRE_RADIUS, 0.875, 0.27};
const WheelSize REAR{REAR_RIM_RADIUS + TYRE_RADIUS, 0.79, 0.37};

// Lathe frame: profile radius in the wheel plane, height along the axle.
Frame wheel_frame(double x = 0) {
  Frame f;
  f.origin = {x, 0, 0};
  f.x = {0, 1, 0};
  f.y = {0, 0, 1};
  f.z = {1, 0, 0};
  return f;
}

constexpr double KNOB_HEIGHT = 0.035;

// A ring of the tyre's profile: radius, position across (fraction of the
// half width) and where it sits across the tyre picture.
struct TyreRing {
  double radius, across, v;
};

// The tread maps across linearly from shoulder to shoulder.
double tread_v(double across) { return 0.5 + (TREAD_V1 - 0.5) * across / 0.95; }

std::vector<TyreRing> tyre_profile(const WheelSize& w, Detail d) {
  double outer = w.outer;
  switch (d.level) {
    case 0: {  // knobs stand on the crown
      double crown = outer - KNOB_HEIGHT;
      return {{w.bead, -0.7, 0},         {w.bead + 0.06, -1, 0.12},       {crown - 0.08, -0.95, TREAD_V0},
              {crown, -0.45, tread_v(-0.45)}, {crown, 0.45, tread_v(0.45)}, {crown - 0.08, 0.95, TREAD_V1},
              {w.bead + 0.06, 1, 0.88},  {w.bead, 0.7, 1}};
    }
    case 1:
    case 2:
      return {{w.bead, -0.7, 0}, {outer - 0.08, -0.95, TREAD_V0}, {outer, 0, 0.5}, {outer - 0.08, 0.95, TREAD_V1},
              {w.bead, 0.7, 1}};
    case 3:
      return {{w.bead, -0.7, 0}, {outer, -0.5, tread_v(-0.5)}, {outer, 0.5, tread_v(0.5)}, {w.bead, 0.7, 1}};
    default:
      return {{w.bead, -0.7, 0}, {outer, 0, 0.5}, {w.bead, 0.7, 1}};  // a ring of six, seen from far off
  }
}

// A knob: a box standing on the tyre without the face against it, and
// without its sides along the axle that face other knobs over the crown
// (`open_side` -1 or 1; 0 leaves both open).
void add_knob(Mesh& rubber, const Frame& knob, Vec3 half, int open_side) {
  const Vec3 axes[3] = {knob.x, knob.y, knob.z};
  const double sizes[3] = {half.x, half.y, half.z};
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {-1, 1}) {
      if (axis == 1 && side < 0) continue;
      if (axis == 0 && (open_side == 0 || open_side == side)) continue;
      Vec3 n = axes[axis] * side;
      Vec3 a = axes[(axis + 1) % 3] * sizes[(axis + 1) % 3], b = axes[(axis + 2) % 3] * sizes[(axis + 2) % 3];
      Vec3 centre = knob.origin + n * sizes[axis];
      int base = rubber.add_vertex(centre - a - b, n, KNOB.u0, KNOB.v1);
      rubber.add_vertex(centre + a - b, n, KNOB.u1, KNOB.v1);
      rubber.add_vertex(centre + a + b, n, KNOB.u1, KNOB.v0);
      rubber.add_vertex(centre - a + b, n, KNOB.u0, KNOB.v0);
      rubber.add_facing_triangle(base, base + 1, base + 2);
      rubber.add_facing_triangle(base, base + 2, base + 3);
    }
}

void add_tyre(Mesh& rubber, const WheelSize& w, Detail d) {
  double h = w.width / 2;
  std::vector<TyreRing> profile = tyre_profile(w, d);
  std::vector<Vec2> points;
  for (const TyreRing& ring : profile) points.push_back({ring.radius, ring.across * h});
  int sides = d.of({20, 16, 16, 8, 6});
  size_t first = rubber.vertices.size();
  kit::add_lathe(rubber, wheel_frame(), points, sides, TYRE);
  // Across the picture by the profile's own fractions, so the lettering
  // stays on the sidewalls and the painted knobs on the tread.
  for (size_t i = first; i < rubber.vertices.size(); ++i)
    rubber.vertices[i].v = TYRE.v_at(profile[(i - first) / (sides + 1)].v);
  if (!d.full()) return;
  // Knobs over the painted ones: a pair of shoulder knobs, then a centre one.
  double crown = w.outer - KNOB_HEIGHT;
  for (int row = 0; row < KNOB_ROWS; ++row) {
    double angle = 2 * kit::PI * row / KNOB_ROWS;
    Vec3 radial{0, std::cos(angle), std::sin(angle)};
    std::vector<double> across = row % 2 ? std::vector<double>{0} : std::vector<double>{-SHOULDER_KNOB, SHOULDER_KNOB};
    for (double a : across) {
      double r = crown - (a != 0 ? 0.012 : 0) + KNOB_HEIGHT / 2 - 0.004;
      Frame knob;
      knob.origin = radial * r + Vec3{a * h, 0, 0};
      knob.x = {1, 0, 0};
      knob.y = radial;
      knob.z = kit::cross({1, 0, 0}, radial);
      // Centre knobs show their leading and trailing faces, shoulder knobs
      // their outer side too.
      int open_side = a == 0 ? 0 : (a < 0 ? 1 : -1);
      add_knob(rubber, knob, {w.width * KNOB_HALF_WIDTH / 2, KNOB_HEIGHT / 2 + 0.004, KNOB_HALF_LENGTH}, open_side);
    }
  }
}

// A square in the wheel's plane at `x`, `radius` to each side, seen from
// both sides, mapping `uv` from -radius to radius: the texture's alpha
// cuts the disc, sprocket or wheel out of it.
void add_face(Mesh& metal, double x, double radius, UvRect uv) {
  for (double side : {-1.0, 1.0}) {
    int base = static_cast<int>(metal.vertices.size());
    for (auto [s, t] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
      metal.add_vertex({x + side * 0.001, t * radius, s * radius}, {side, 0, 0}, uv.u_at(0.5 + s * 0.5),
                       uv.v_at(0.5 - t * 0.5));
    metal.add_facing_triangle(base, base + 1, base + 2);
    metal.add_facing_triangle(base, base + 2, base + 3);
  }
}

// The painted rim, spokes and hub, seen from both sides.
void add_wheel_face(Mesh& metal, const WheelSize& w) {
  const double corner = w.bead / std::cos(kit::PI / 6);
  for (double side : {-1.0, 1.0}) {
    int base = static_cast<int>(metal.vertices.size());
    for (int k = 0; k < 6; ++k) {
      double a = kit::PI / 3 * k, y = corner * std::cos(a), z = corner * std::sin(a);
      metal.add_vertex({side * 0.001, y, z}, {side, 0, 0}, WHEEL_FACE.u_at(0.5 + FACE_CORNER * z / (2 * corner)),
                       WHEEL_FACE.v_at(0.5 - FACE_CORNER * y / (2 * corner)));
    }
    for (int k = 1; k < 5; ++k) metal.add_facing_triangle(base, base + k, base + k + 1);
  }
}

void add_rim_and_hub(Mesh& metal, const WheelSize& w, Detail d) {
  if (d.far()) {
    if (d.level < 4) add_wheel_face(metal, w);  // from farther off the wheel is seen through
    return;
  }
  // The rim's sides and its well (the tyre covers the rest); an open
  // surface whose well must face the axle.
  kit::RingOptions rim;
  rim.flip = true;
  kit::add_lathe(metal, wheel_frame(),
                 {{w.bead, -0.115}, {w.bead - 0.075, -0.1}, {w.bead - 0.075, 0.1}, {w.bead, 0.115}},
                 d.full() ? 20 : 16, RIM, rim);
  kit::RingOptions caps;
  caps.cap_start = caps.cap_end = true;
  if (d.full()) {
    kit::add_lathe(metal, wheel_frame(),
                   {{0.07, -0.32}, {0.11, -0.26}, {0.19, -0.19}, {0.11, -0.13}, {0.11, 0.13}, {0.19, 0.19}, {0.11, 0.26},
                    {0.07, 0.32}},
                   6, HUB, caps);
    // Spokes laced from both hub flanges to the rim, crossing on the way.
    const int spokes = 36;
    for (int k = 0; k < spokes; ++k) {
      double side = k % 2 ? 1 : -1;
      double a0 = 2 * kit::PI * k / spokes, a1 = a0 + (k % 4 < 2 ? 0.32 : -0.32);
      Vec3 hub{side * 0.185, 0.175 * std::cos(a0), 0.175 * std::sin(a0)};
      Vec3 rim{side * 0.03, (w.bead - 0.07) * std::cos(a1), (w.bead - 0.07) * std::sin(a1)};
      kit::add_cylinder(metal, hub, rim, 0.011, 0.011, 3, SPOKE, false);
    }
  } else {
    kit::add_lathe(metal, wheel_frame(), {{0.08, -0.3}, {0.19, -0.19}, {0.11, -0.12}, {0.11, 0.12}, {0.19, 0.19}, {0.08, 0.3}},
                   6, HUB, caps);
    add_wheel_face(metal, w);
  }
}

Model wheel_model(const WheelSize& w, Detail d, bool rear) {
  Mesh rubber, metal;
  rubber.material = rubber_material();
  metal.material = metal_material();
  add_tyre(rubber, w, d);
  add_rim_and_hub(metal, w, d);
  if (!d.distant()) {  // brake disc and sprocket, cut out by the texture
    if (rear) {
      add_face(metal, REAR_DISC_X, REAR_DISC_RADIUS, DISC);
      add_face(metal, SPROCKET_X, REAR_SPROCKET_RADIUS + 0.03, SPROCKET);
    } else {
      add_face(metal, FRONT_DISC_X, FRONT_DISC_RADIUS, DISC);
    }
  }
  Model model;
  model.meshes = {rubber, metal};
  if (d.far()) model.meshes = merged(model.meshes);
  return model;
}

// Wheel colours: rims, hubs and the sidewall lettering.
struct WheelColours {
  kit::Colour rim, hub, letters;
};

const WheelColours VARIANTS[WHEEL_TEXTURE_COUNT] = {
    {kit::hex(0x222326), kit::hex(0xB8BCC2), kit::hex(0xE8E8E8)},
    {kit::hex(0xC9A040), kit::hex(0x2050B0), kit::hex(0xE8C860)},
    {kit::hex(0xB9BDC3), kit::hex(0xC02020), kit::hex(0xE8E8E8)},
};

struct PixelBox {
  double x0, y0, x1, y1;
};
PixelBox box_of(const UvRect& r) { return {r.u0 * SIZE, r.v0 * SIZE, r.u1 * SIZE, r.v1 * SIZE}; }

void paint_rubber(kit::Image& image, const PixelBox& b, uint32_t seed) {
  kit::fill_rect(image, b.x0, b.y0, b.x1, b.y1, kit::hex(0x242424));
  kit::add_grain(image, static_cast<int>(b.x0), static_cast<int>(b.y0), static_cast<int>(b.x1), static_cast<int>(b.y1),
                 0.18, 2, seed);
}

// Makes the pixels of a rectangle transparent.
void clear_rect(kit::Image& image, const PixelBox& b) {
  kit::shade_rect(image, static_cast<int>(b.x0), static_cast<int>(b.y0), static_cast<int>(b.x1), static_cast<int>(b.y1),
                  [](double, double, kit::Colour& pixel) { pixel = {0, 0, 0, 0}; });
}

// Cuts a round hole (anti-aliased at its edge) into what is painted.
void cut_circle(kit::Image& image, double cx, double cy, double radius) {
  kit::shade_rect(image, static_cast<int>(cx - radius - 1), static_cast<int>(cy - radius - 1),
                  static_cast<int>(cx + radius + 2), static_cast<int>(cy + radius + 2),
                  [&](double x, double y, kit::Colour& pixel) {
                    double keep = std::clamp(std::hypot(x - cx, y - cy) - radius + 0.5, 0.0, 1.0);
                    pixel.a *= static_cast<float>(keep);
                  });
}

// A disc or sprocket face: drawn in a square of the given radius, with
// transparent holes and surroundings that the game's alpha test cuts out.
void paint_disc(kit::Image& image, const PixelBox& b, double inner, double outer, bool sprocket) {
  double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, scale = (b.x1 - b.x0) / 2 / outer;
  clear_rect(image, b);
  if (sprocket) {
    kit::fill_circle(image, cx, cy, (outer - 0.04) * scale, kit::hex(0x9A9CA0));
    int teeth = 50;
    for (int k = 0; k < teeth; ++k) {
      double a = 2 * kit::PI * k / teeth, da = kit::PI / teeth * 0.55;
      auto at = [&](double r, double angle) { return kit::Vec2{cx + r * scale * std::cos(angle), cy + r * scale * std::sin(angle)}; };
      kit::fill_polygon(image, {at(outer - 0.045, a - da), at(outer, a - da * 0.4), at(outer, a + da * 0.4), at(outer - 0.045, a + da)},
                        kit::hex(0x9A9CA0));
    }
    kit::fill_ring(image, cx, cy, inner * scale, (inner + 0.05) * scale, kit::hex(0x7A7C80));
    for (int k = 0; k < 6; ++k) {
      double a = 2 * kit::PI * k / 6;
      cut_circle(image, cx + 0.22 * scale * std::cos(a), cy + 0.22 * scale * std::sin(a), 0.055 * scale);
    }
  } else {
    kit::fill_circle(image, cx, cy, outer * scale, kit::hex(0xA8AAAE));
    kit::fill_ring(image, cx, cy, (outer - 0.1) * scale, outer * scale, kit::hex(0xC8CACE));
    kit::fill_circle(image, cx, cy, (inner + 0.06) * scale, kit::hex(0x505258));
    // Lightening holes in the carrier, drilled holes in the braking ring
    // in spiralling rows.
    for (int k = 0; k < 5; ++k) {
      double a = 2 * kit::PI * (k + 0.5) / 5, r = (outer - 0.1 + inner + 0.06) / 2;
      cut_circle(image, cx + r * scale * std::cos(a), cy + r * scale * std::sin(a), 0.045 * scale);
    }
    for (int k = 0; k < 24; ++k)
      for (int j = 0; j < 2; ++j) {
        double a = 2 * kit::PI * (k + 0.5 * j) / 24, r = outer - 0.035 - j * 0.045;
        cut_circle(image, cx + r * scale * std::cos(a), cy + r * scale * std::sin(a), 0.012 * scale);
      }
  }
  cut_circle(image, cx, cy, inner * scale);
}

// The tread between the sidewalls: knob tops on darker rubber, the rows
// where the tyre's knobs stand.
void paint_tread(kit::Image& image, const PixelBox& tyre) {
  double y0 = tyre.y0 + TREAD_V0 * (tyre.y1 - tyre.y0), y1 = tyre.y0 + TREAD_V1 * (tyre.y1 - tyre.y0);
  double mid = (y0 + y1) / 2, half = (y1 - y0) / 2 / 0.95;  // pixels per half width of the tyre
  kit::fill_rect(image, tyre.x0, y0, tyre.x1, y1, kit::hex(0x161616));
  double pitch = (tyre.x1 - tyre.x0) / KNOB_ROWS;
  for (int row = 0; row <= KNOB_ROWS; ++row) {  // the last row repeats the first across the seam
    double x = tyre.x0 + row * pitch;
    std::vector<double> across = row % 2 ? std::vector<double>{0} : std::vector<double>{-SHOULDER_KNOB, SHOULDER_KNOB};
    for (double a : across) {
      double cy = mid + a * half, hw = KNOB_HALF_WIDTH * half, hl = pitch * 0.24;
      kit::fill_rect(image, x - hl + 1.5, cy - hw + 1.5, x + hl + 1.5, cy + hw + 1.5, kit::hex(0x0C0C0C));  // shadow
      kit::fill_rect(image, x - hl, cy - hw, x + hl, cy + hw, kit::hex(0x383838));
      kit::fill_rect(image, x - hl, cy - hw, x + hl, cy - hw + 1.5, kit::hex(0x4A4A4A));  // lit edge
    }
  }
}

// Rim, spokes and hub as the distance versions show them between the
// sidewalls, out to the bead; everything else is transparent.
void paint_wheel_face(kit::Image& image, const PixelBox& b, const WheelColours& c) {
  double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, r = (b.x1 - b.x0) / 2 * FACE_BEAD;
  clear_rect(image, b);
  const double rim_inner = 0.9, flange = 0.21;
  const int spokes = 36;
  for (int k = 0; k < spokes; ++k) {
    double a0 = 2 * kit::PI * k / spokes, a1 = a0 + (k % 4 < 2 ? 0.32 : -0.32);
    kit::draw_line(image, {cx + flange * r * std::cos(a0), cy + flange * r * std::sin(a0)},
                   {cx + (rim_inner + 0.02) * r * std::cos(a1), cy + (rim_inner + 0.02) * r * std::sin(a1)}, 1.3,
                   kit::hex(0xC4C6CA));
  }
  kit::fill_ring(image, cx, cy, rim_inner * r, r, c.rim);
  kit::fill_ring(image, cx, cy, (rim_inner + 0.03) * r, (rim_inner + 0.05) * r, kit::scaled(c.rim, 1.5f));
  kit::fill_circle(image, cx, cy, (flange + 0.03) * r, c.hub);
  kit::fill_circle(image, cx, cy, 0.08 * r, kit::hex(0x9A9CA2));
}

}  // namespace

Model front_wheel_model(Detail detail) { return wheel_model(FRONT, detail, false); }
Model rear_wheel_model(Detail detail) { return wheel_model(REAR, detail, true); }

kit::Image paint_wheel_texture(int variant) {
  const WheelColours& c = VARIANTS[variant];
  kit::Image image(SIZE, SIZE, kit::hex(0x202020));
  // Tyre: sidewalls with raised lettering at both edges, the tread between.
  PixelBox tyre = box_of(TYRE);
  paint_rubber(image, tyre, 31);
  kit::TextStyle text;
  text.size = 15;
  text.spacing = 2;
  kit::Typeface* face = kit::open_typeface("DejaVuSans-Bold.ttf");
  // The region runs round the tyre from the left bead to the right one:
  // lettering for the left sidewall is turned half round and for the right
  // one mirrored, so both read from outside.
  kit::Image lettering(512, 24, {0, 0, 0, 0});
  for (double x : {40.0, 296.0}) kit::draw_text(lettering, face, "BERMLINE MX", x, 19, text, kit::with_alpha(c.letters, 0.85f));
  kit::paste(image, lettering, static_cast<int>(tyre.x0), static_cast<int>(tyre.y0 + 14), true, true);
  kit::paste(image, lettering, static_cast<int>(tyre.x0), static_cast<int>(tyre.y1 - 38), true, false);
  paint_tread(image, tyre);
  paint_rubber(image, box_of(KNOB), 32);
  PixelBox rim = box_of(RIM);
  kit::fill_gradient(image, rim.x0, rim.y0, rim.x1, rim.y1, kit::scaled(c.rim, 1.2f), kit::scaled(c.rim, 0.8f), true);
  kit::fill_rect(image, rim.x0, rim.y0 + 26, rim.x1, rim.y0 + 30, kit::scaled(c.rim, 1.5f));
  PixelBox hub = box_of(HUB);
  kit::fill_gradient(image, hub.x0, hub.y0, hub.x1, hub.y1, c.hub, kit::scaled(c.hub, 0.75f), true);
  kit::add_grain(image, static_cast<int>(hub.x0), static_cast<int>(hub.y0), static_cast<int>(hub.x1),
                 static_cast<int>(hub.y1), 0.05, 4, 33);
  PixelBox spoke = box_of(SPOKE);
  kit::fill_gradient(image, spoke.x0, spoke.y0, spoke.x1, spoke.y1, kit::hex(0xD8D8DC), kit::hex(0x808288), false);
  PixelBox axle = box_of(AXLE);
  kit::fill_rect(image, axle.x0, axle.y0, axle.x1, axle.y1, kit::hex(0x9A9CA2));
  paint_disc(image, box_of(DISC), 0.18, FRONT_DISC_RADIUS, false);
  paint_disc(image, box_of(SPROCKET), 0.12, REAR_SPROCKET_RADIUS + 0.03, true);
  paint_wheel_face(image, box_of(WHEEL_FACE), c);
  return image;
}

}  // namespace art
