// The scene drawn on a real OpenGL context from a shipped track with the
// player's bike at the starting gate, judged by the colours of regions of
// the picture read back after drawing (never by stored pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/bike_names.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "data/data_dirs.h"
#include "data/image_read.h"
#include "data/texture_cache.h"
#include "physics/bike_load.h"
#include "physics/bike_tick.h"
#include "physics/physics_world.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "race/starting_gate.h"
#include "render/bike_art_cache.h"
#include "render/gl_caps.h"
#include "render/model_cache.h"
#include "render/number_plates.h"
#include "render/render_setup.h"
#include "render/scene.h"
#include "render/scene_camera.h"
#include "render/shader_programs.h"
#include "render_kit.h"
#include "testkit.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_load.h"

namespace {

using render_kit::colour_distance;
using render_kit::Picture;
using render_kit::Rgb;

const char* const TRACK = "ironworks";
// Enough frames for the ground texture cache to render every tile once.
constexpr int CACHE_FRAMES = 150;
const Rgb MAGENTA{255, 0, 255};

struct ScenePicture : ::testing::Test {
  int width = 160, height = 120;
  Window* window = nullptr;

  void SetUp() override { start(false); }
  void TearDown() override { stop(); }

  // A window, the renderer and a race of the player alone on the track.
  void start(bool framebuffer_objects) {
    const std::string home = testkit::scratch_dir("home");
    setenv("BL_USER_HOME", home.c_str(), 1);
    setenv("BL_HOME", testkit::game_dir().c_str(), 1);
    reset_data_layer();
    run_settings = RunSettings();
    reset_settings();
    render_kit::choose(settings.lens_flare, false);  // flares read the picture back themselves
    render_kit::choose(settings.use_fbo, framebuffer_objects);
    window = render_kit::open_window(width, height);
    ASSERT_NE(window, nullptr);
    ASSERT_GT(render_kit::wait_until_drawable(window, width, height), 0) << "the window never took a picture";
    texture_memory.generation = 2000;
    gl_caps = GlCaps{};
    set_up_renderer();
    ASSERT_EQ(gl_caps.framebuffer_object, framebuffer_objects);
    // The state the game's start-up leaves.
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    set_scene_viewport(width, height);
    set_autopilot_hooks({});
    start_physics();
    clear_race_session();
    race_clock = 0;
    RaceSetup setup = player_race_setup(settings, TRACK, 1);
    for (int k = 0; k < RACE_SLOTS; ++k) setup.slots[k].code = k == 0 ? SLOT_HUMAN : SLOT_EMPTY;
    ASSERT_EQ(start_race(setup), 1) << "the shipped track " << TRACK << " in " << testkit::game_dir();
    ASSERT_TRUE(rider_snapshot(0).present);
    glClearColor(1, 0, 1, 1);  // whatever nothing draws over shows magenta
  }
  void stop() {
    end_race_session();
    UnloadTrack();
    track().name.clear();
    stop_physics();
    run_settings = RunSettings();
    if (window) {
      clear_model_cache();
      ++texture_memory.generation;
      clean_up_textures();
      delete_shader_programs();
      destroy_gl_window(window);
      window = nullptr;
    }
    gl_caps = GlCaps{};
    set_texture_uploader(TextureUploader{});
    set_terrain_renderer_hooks({});
    set_race_display_hooks({});
    reset_data_layer();
  }

  static Vec3 bike_position() { return rider_snapshot(0).position[BODY_FRAME]; }
  // The bike's heading on the ground (its frame looks along -z).
  static Vec3 bike_forward() {
    double m[9];
    quaternion_matrix(rider_snapshot(0).orientation[BODY_FRAME], m);
    return normalized(Vec3{-m[2], 0, -m[8]});
  }
  Picture chase(const Vec3& eye, const Vec3& target) const {
    draw_scene_chase(eye, target);
    return render_kit::read_picture(width, height);
  }
  Picture first_person() const {
    draw_scene_first_person(0);
    return render_kit::read_picture(width, height);
  }
  // Behind the bike and above it, looking at it.
  static Vec3 chase_eye() { return bike_position() - bike_forward() * 6 + Vec3{0, 3, 0}; }
  static Vec3 chase_target() { return bike_position() + Vec3{0, 0.5, 0}; }
  // Level, 6 ft up, clear of the gate and the bike, down the first straight.
  static Vec3 level_eye() { return bike_position() + bike_forward() * 30 + Vec3{0, 6, 0}; }
  static Vec3 level_target() { return level_eye() + bike_forward() * 100; }
  // 3 ft above the ground ahead of the gate, looking straight down.
  static Vec3 low_eye() { return bike_position() + bike_forward() * 20 + Vec3{0, 3, 0}; }
  static Vec3 below(const Vec3& eye) { return eye - Vec3{0, 10, 0.01}; }

  void settle_ground_textures() const {
    for (int k = 0; k < CACHE_FRAMES; ++k) draw_scene_chase(low_eye(), below(low_eye()));
  }
  Rgb top_band(const Picture& p) const { return p.mean(0, 0, width, height / 4); }
  Rgb bottom_band(const Picture& p) const { return p.mean(0, height * 3 / 4, width, height); }
};

// The colours of the track's sky pictures above their horizon (the upper
// part of the four sides, all of the top face), channel by channel.
struct ColourRange {
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  bool holds(const Rgb& c, int slack) const {
    const double v[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
      if (v[k] < low[k] - slack || v[k] > high[k] + slack) return false;
    return true;
  }
};

ColourRange sky_colours() {
  ColourRange range;
  for (int face = 0; face < SKY_FACES; ++face) {
    const char* name = TextureName(track().lighting.sky[face]);
    Image picture;
    EXPECT_TRUE(name && read_rgba_image(name, &picture)) << "sky face " << face << " " << (name ? name : "null") << " " << image_error();
    if (!name) continue;
    const int rows = face == SKY_FACES - 1 ? picture.height : picture.height * 2 / 5;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < picture.width; ++x)
        for (int k = 0; k < 3; ++k) {
          const int v = picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 4 + k];
          range.low[k] = std::min(range.low[k], v);
          range.high[k] = std::max(range.high[k], v);
        }
  }
  return range;
}

TEST_F(ScenePicture, SkyAboveTheHorizonGroundBelowIt) {
  settle_ground_textures();
  const Picture p = chase(level_eye(), level_target());
  const Rgb sky = top_band(p), ground = bottom_band(p);
  EXPECT_GT(colour_distance(sky, MAGENTA), 200) << "the sky covers the top of the picture";
  EXPECT_TRUE(sky_colours().holds(sky, 4)) << "the top shows the sky pictures' colours: " << sky.r << " " << sky.g
                                           << " " << sky.b;
  EXPECT_GT(colour_distance(ground, MAGENTA), 200) << "the ground covers the bottom";
  EXPECT_FALSE(sky_colours().holds(ground, 0)) << "the bottom is not sky: " << ground.r << " " << ground.g << " "
                                               << ground.b;
  EXPECT_GT(colour_distance(sky, ground), 60);

  // Looking up, the sky fills the picture; looking down, the ground does.
  const Picture up = chase(level_eye(), level_eye() + Vec3{0, 100, 0} + bike_forward());
  EXPECT_TRUE(sky_colours().holds(up.mean(0, 0, width, height), 4));
  const Picture down = chase(low_eye(), below(low_eye()));
  EXPECT_LT(colour_distance(down.mean(0, 0, width, height), ground), 60);
}

TEST_F(ScenePicture, FuglyClearsInsteadOfDrawingTheSky) {
  settle_ground_textures();
  const Picture sky = chase(level_eye(), level_target());
  run_settings.flat_shading = true;
  const Picture fugly = chase(level_eye(), level_target());
  EXPECT_LT(colour_distance(top_band(fugly), MAGENTA), 3) << "the clear colour where the sky was";
  EXPECT_GT(colour_distance(top_band(sky), MAGENTA), 200);
  EXPECT_LT(colour_distance(bottom_band(fugly), bottom_band(sky)), 6) << "the ground is drawn the same";
}

// A faint cloud (dust behind a wheel) is blended over what lies behind it,
// however little of it there is: from a fully clear billboard, a faint one
// and an opaque one, the picture changes more and more.
TEST_F(ScenePicture, FaintBillboardsBlendOverTheScene) {
  settle_ground_textures();
  std::vector<Billboard>& boards = track().scenery.billboards;
  ASSERT_FALSE(boards.empty());
  Billboard& dust = boards[0];  // a roost billboard, unused before the gate drops
  const Vec3 eye = level_eye(), ahead = eye + bike_forward() * 10 - Vec3{0, 3, 0};
  dust.x = static_cast<float>(ahead.x), dust.y = static_cast<float>(ahead.y), dust.z = static_cast<float>(ahead.z);
  dust.height = 6;
  dust.aspect = 1;
  dust.texture = LoadTexture("@roost-dust.png");
  ASSERT_NE(dust.texture, 0);
  dust.r = dust.g = dust.b = 255;
  auto seen_with_alpha = [&](uint8_t alpha) {
    dust.a = alpha;
    return chase(eye, level_target());
  };
  const Picture clear = seen_with_alpha(0), faint = seen_with_alpha(60), solid = seen_with_alpha(255);
  const int middle_x0 = width / 3, middle_x1 = width * 2 / 3, middle_y0 = height / 3, middle_y1 = height;
  const int faint_change = faint.differing(clear, middle_x0, middle_y0, middle_x1, middle_y1, 3);
  const int solid_change = solid.differing(clear, middle_x0, middle_y0, middle_x1, middle_y1, 3);
  EXPECT_GT(faint_change, 20) << "a billboard a quarter opaque shows";
  EXPECT_GT(solid_change, faint_change / 2) << "an opaque one shows at least as much";
  dust.texture = 0;
}

TEST_F(ScenePicture, ABikeChangesThePixelsWhereItStands) {
  settle_ground_textures();
  // From the side, 8 ft away, where the bike shows its whole length.
  const Vec3 target = chase_target(), eye = target + cross(bike_forward(), Vec3{0, 1, 0}) * 8 + Vec3{0, 1.5, 0};
  const Picture with_bike = chase(eye, target);
  free_slot(0);
  publish_rider_snapshots();
  const Picture without = chase(eye, target);
  // The camera looks at the bike: the middle of the picture changes, the
  // edges (sky, ground off to the sides) stay.
  const int cx0 = width * 3 / 8, cx1 = width * 5 / 8, cy0 = height / 3, cy1 = height * 2 / 3;
  const int middle = (cx1 - cx0) * (cy1 - cy0);
  EXPECT_GT(with_bike.differing(without, cx0, cy0, cx1, cy1), middle / 4);
  const int edge = width / 8;
  EXPECT_LT(with_bike.differing(without, 0, 0, edge, height) + with_bike.differing(without, width - edge, 0, width, height),
            edge * height * 2 / 20);
  EXPECT_LT(with_bike.differing(without, 0, 0, width, height / 8), width * height / 8 / 20);
}

TEST_F(ScenePicture, TheRidersViewIsFromTheHelmetAndDiffersFromTheChaseView) {
  settle_ground_textures();
  const Picture rider = first_person();
  const SceneCamera eye = scene_camera;
  const RiderSnapshot& s = rider_snapshot(0);
  EXPECT_LT(length(eye.position - s.position[BODY_RIDER]), 3) << "on the rider";
  EXPECT_GT(eye.position.y, s.position[BODY_FRAME].y + 1) << "above the bike";
  // Looking where the rider looks (no first-person pitch by default).
  double m[9];
  quaternion_matrix(s.orientation[BODY_RIDER], m);
  EXPECT_NEAR(dot(eye.back, Vec3{m[2], m[5], m[8]}), 1, 1e-6);
  EXPECT_GT(dot(-eye.back, bike_forward()), 0.9) << "the rider faces down the track";

  const Picture behind = chase(chase_eye(), chase_target());
  EXPECT_GT(rider.differing(behind, 0, 0, width, height), width * height / 5);

  // Pitching the first-person view down shows more ground.
  settings.first_person_angle.value = 30;
  const Picture pitched = first_person();
  EXPECT_NEAR(-scene_camera.back.y, -std::sin(30 * M_PI / 180), 0.05) << "the look 30 degrees lower";
  EXPECT_GT(pitched.differing(rider, 0, 0, width, height / 4), width * height / 4 / 3);
}

// ---- the ground beyond the field --------------------------------------------

// Where the picture's pixels lie in the world, from the depth buffer after
// drawing: nothing (depth 1) where only the sky was filled in.
struct SeenGround {
  std::vector<float> depth;
  double to_eye[16] = {};  // the projection, to undo the depth's mapping
  int width = 0, height = 0;

  static SeenGround read(int width, int height) {
    SeenGround g;
    g.width = width, g.height = height;
    g.depth.resize(static_cast<size_t>(width) * height);
    glFinish();
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, g.depth.data());
    glGetDoublev(GL_PROJECTION_MATRIX, g.to_eye);
    return g;
  }
  // y from the top.
  bool drawn(int x, int y) const { return depth[static_cast<size_t>(height - 1 - y) * width + x] < 1.0f; }
  Vec3 world(int x, int y) const {
    const double d = depth[static_cast<size_t>(height - 1 - y) * width + x];
    const double z_ndc = 2 * d - 1;
    const double distance = to_eye[14] / (z_ndc + to_eye[10]);  // along the view
    const double nx = (x + 0.5) / width * 2 - 1, ny = 1 - (y + 0.5) / height * 2;
    const SceneCamera& c = scene_camera;
    return c.position + (c.right * (nx * c.half_width) + c.up * (ny * c.half_height) - c.back) * distance;
  }
};

// Near the field's edge, over the wall round its rim, looking out and
// down: the ground carries on beyond the border (no pixel below the horizon is left to the sky), at the very
// heights the ground contact has there (the border's, carried outwards),
// past the sides and past a corner.
TEST_F(ScenePicture, TheGroundCarriesOnBeyondTheFieldWhereTheWheelsFindIt) {
  settle_ground_textures();
  const Terrain& t = track().terrain;
  const float mid = t.extent / 2;
  const struct {
    const char* where;
    float x, z, out_x, out_z;
  } views[] = {{"west side", 12, mid, -1, 0}, {"east side", t.extent - 12, mid, 1, 0},
               {"north side", mid, 12, 0, -1}, {"south-east corner", t.extent - 12, t.extent - 12, 1, 1}};
  for (const auto& v : views) {
    // Above the wall's crest on the border, looking over it.
    const Vec3 out = normalized(Vec3{v.out_x, 0, v.out_z});
    const float crest = TerrainHeightAt(t, v.x + 12 * v.out_x, v.z + 12 * v.out_z);
    const Vec3 eye{v.x, std::max(TerrainHeightAt(t, v.x, v.z), crest) + 25.0, v.z};
    chase(eye, eye + out * 60 - Vec3{0, 25, 0});
    const SeenGround seen = SeenGround::read(width, height);
    int empty = 0, beyond = 0, off = 0;
    double worst = 0;
    for (int y = height / 2; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!seen.drawn(x, y)) {
          ++empty;
          continue;
        }
        const Vec3 p = seen.world(x, y);
        if (p.x > -1 && p.z > -1 && p.x < t.extent + 1 && p.z < t.extent + 1) continue;
        if (length(p - eye) > 400) continue;  // the depth is coarse further out
        ++beyond;
        const double gap = std::fabs(p.y - TerrainHeightAt(t, static_cast<float>(p.x), static_cast<float>(p.z)));
        worst = std::max(worst, gap);
        off += gap > 0.15;
      }
    EXPECT_EQ(empty, 0) << v.where << ": below the horizon every pixel shows ground";
    EXPECT_GT(beyond, width * height / 20) << v.where << ": the view reaches past the border";
    EXPECT_EQ(off, 0) << v.where << ": drawn and felt ground part by up to " << worst << " ft";
  }
}

// ---- the ground texture cache ---------------------------------------------

// Pixels showing one of the cache placeholders' greys (the checkerboard a
// tile shows until it is first rendered).
int placeholder_pixels(const Picture& p) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* c = p.at(x, y);
      if (std::abs(c[0] - c[1]) > 3 || std::abs(c[1] - c[2]) > 3) continue;
      bool placeholder = false;
      for (int level = 0; level < 6; ++level) {
        const int brightness = (1530 - 255 * level) / 6;
        for (int base : {255, 112}) placeholder |= std::abs(c[0] - base * brightness / 255) <= 3;
      }
      n += placeholder;
    }
  return n;
}

struct GroundTiles : ScenePicture, ::testing::WithParamInterface<bool> {
  void SetUp() override {
    // Without frame buffer objects the tiles are drawn in the back
    // buffer, which must hold a whole ground texture.
    width = 192;
    height = 144;
    start(GetParam());
    ASSERT_GE(height, run_settings.ground_texture_size);
  }
};

TEST_P(GroundTiles, ReplaceTheCoarseGroundUnderTheCameraWithoutShowingPlaceholders) {
  const Picture first = chase(low_eye(), below(low_eye()));
  // Tiles not rendered yet show the coarser picture of their ground.
  EXPECT_LT(placeholder_pixels(first), width * height / 200) << "the first frame shows the checkerboard";
  EXPECT_GT(colour_distance(first.mean(0, 0, width, height), MAGENTA), 200);
  settle_ground_textures();
  const Picture late = chase(low_eye(), below(low_eye()));
  EXPECT_LT(placeholder_pixels(late), width * height / 200);
  // The near ground's own tiles are much finer than the coarse picture.
  const double coarse = first.detail(0, height / 2, width, height), fine = late.detail(0, height / 2, width, height);
  EXPECT_GT(fine, 1.0) << "the near ground shows no texture";
  EXPECT_GT(fine, coarse * 4) << "the near tiles are no finer than the coarse picture";
  EXPECT_GT(colour_distance(late.mean(0, 0, width, height), MAGENTA), 200);
}

INSTANTIATE_TEST_SUITE_P(FrameBufferObjects, GroundTiles, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

// Without frame buffer objects the ground pictures are drawn in the back
// buffer: a window smaller than the texture size makes them smaller, so no
// row of a picture is copied from beyond the window's edge (those rows would
// keep the placeholder's checkerboard for good).
TEST_F(ScenePicture, GroundTilesFillTexturesLargerThanTheWindowWithoutFrameBufferObjects) {
  ASSERT_FALSE(gl_caps.framebuffer_object);
  ASSERT_LT(height, run_settings.ground_texture_size);
  settle_ground_textures();
  EXPECT_LT(placeholder_pixels(chase(low_eye(), below(low_eye()))), width * height / 200);
}

// ---- number plates ------------------------------------------------------------

// The figures painted on a plate, counted on two pictures of it, one as
// painted and one blank: each run of columns where the painted picture
// is darker (the ink) is a figure. The light on the plate cancels out.
int figures_on_plate(const Picture& painted, const Picture& blank) {
  int figures = 0;
  bool in_figure = false;
  for (int x = 0; x < painted.width; ++x) {
    int ink = 0;
    for (int y = 0; y < painted.height; ++y) {
      const uint8_t *c = painted.at(x, y), *b = blank.at(x, y);
      ink += c[0] + c[1] + c[2] + 60 < b[0] + b[1] + b[2];
    }
    const bool inked = ink >= 3;
    if (inked && !in_figure) ++figures;
    in_figure = inked;
  }
  return figures;
}

struct PlatePicture : ScenePicture {
  void SetUp() override {
    width = 480;
    height = 360;
    start(false);
  }
  // From a couple of feet in front of slot 0's bike, at its front plate.
  Picture front_plate() const {
    const Vec3 fork = rider_snapshot(0).position[BODY_FORK_UPPER];
    return chase(fork + bike_forward() * 2.2 + Vec3{0, 0.25, 0}, fork + Vec3{0, 0.1, 0});
  }
  // The figures on the front plate of slot 0's bike as the renderer has it,
  // against the same view with a blank plate put in for one frame.
  int figures_on_front_plate() const {
    const Picture painted = front_plate();
    BikeDrawArt& art = const_cast<BikeDrawArt&>(*bike_draw_art(0));
    const int plate = art.plate_texture;
    art.plate_texture = number_plate_texture("");
    const Picture blank = front_plate();
    art.plate_texture = plate;
    return figures_on_plate(painted, blank);
  }
  // Starts a race and counts the figures on the plate.
  int figures_after(const RaceSetup& setup) {
    EXPECT_EQ(start_race(setup), 1);
    publish_rider_snapshots();
    return figures_on_front_plate();
  }
  // What the renderer draws slot 0's bike with is what that bike was loaded with.
  static void expect_art_of_slot_bike() {
    const Bike& bike = *race.slot_bike[0];
    const BikeDrawArt* art = bike_draw_art(0);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->plate_texture, number_plate_texture(bike.number)) << bike.number;
    const std::pair<int, const std::string*> textures[] = {
        {art->bike_texture.texture, &bike.art.bike.name},
        {art->wheel_texture.texture, &bike.art.wheels.name},
        {art->body_texture.texture, &bike.art.rider_body_texture.name},
        {art->head_texture.texture, &bike.art.rider_head_texture.name}};
    for (const auto& [texture, name] : textures) {
      ASSERT_NE(TextureName(texture), nullptr) << *name;
      EXPECT_EQ(std::string(TextureName(texture)), *name);
    }
  }
};

// The plate shows the number of whoever rides the slot, race after race on
// the same track (so the same textures): the start-up race's lone robot
// #68, then the player's time trial as 999, a race as 7 and, three figures
// again, a robot race and the player's 123. The allocator may well hand a
// new bike the very address of one just freed, as the last step makes sure
// of: that bike too wears its own number and liveries. (One test: the
// plates are made once for the run, in this test's OpenGL context.)
TEST_F(PlatePicture, ThePlateWearsTheNumberOfTheRiderInTheSlot) {
  settle_ground_textures();
  RaceSetup robot = player_race_setup(settings, TRACK, 1);
  robot.slots[0].code = SLOT_ROBOT_NUMBER_BASE + 68;
  RaceSetup time_trial = player_race_setup(settings, TRACK, 1);
  time_trial.time_trial = true;
  time_trial.slots[0].rider.number = "999";
  RaceSetup race_as_7 = player_race_setup(settings, TRACK, 1);
  race_as_7.slots[0] = {SLOT_HUMAN, race_as_7.slots[0].rider};
  race_as_7.slots[0].rider.number = "7";
  RaceSetup race_as_123 = race_as_7;
  race_as_123.slots[0].rider.number = "123";
  const struct {
    const char* what;
    const RaceSetup& setup;
    int figures;
  } steps[] = {{"robot #68", robot, 2}, {"time trial as 999", time_trial, 3}, {"race as 7", race_as_7, 1},
               {"robot #68 again", robot, 2}, {"race as 123", race_as_123, 3}, {"robot #68 at last", robot, 2}};
  for (const auto& step : steps) {
    EXPECT_EQ(figures_after(step.setup), step.figures) << step.what;
    expect_art_of_slot_bike();
  }

  Bike& slot_bike = *race.slot_bike[0];
  const Bike robot_bike = slot_bike;
  const RiderIdentity player = player_identity(settings);
  Bike* next = load_bike(apply_bike_alias(player.bike.c_str()), 0, "123", player.body_texture.c_str(),
                         player.head_texture.c_str(), player.bike_texture.c_str(), player.wheel_texture.c_str());
  ASSERT_NE(next, nullptr);
  slot_bike = *next;  // the next load, where the robot's bike was
  const StartPose pose = start_pose(0);
  place_bike(slot_bike, pose.x, pose.z, pose.heading);
  publish_rider_snapshots();
  EXPECT_EQ(figures_on_front_plate(), 3) << "a new bike at the freed one's address";
  expect_art_of_slot_bike();
  slot_bike = robot_bike;  // the session frees its own bike
  free_bike(next);
  publish_rider_snapshots();
}

}  // namespace
