// The heads-up display, the centred texts, the message lines and the
// progress screen drawn on a real OpenGL context with the game's fonts and
// pictures, judged by what can be measured in the picture: where coloured
// pixels are and how wide a drawn text is (never by stored pictures).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/messages.h"
#include "core/run_settings.h"
#include "data/data_dirs.h"
#include "data/texture_cache.h"
#include "physics/bike.h"
#include "physics/physics_world.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/rider_snapshot.h"
#include "render/gl_caps.h"
#include "render/hud.h"
#include "render/model_cache.h"
#include "render/overlay_lines.h"
#include "render/progress_screen.h"
#include "render/render_setup.h"
#include "render/shader_programs.h"
#include "render/terrain_renderer.h"
#include "render/text.h"
#include "render_kit.h"
#include "testkit.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_load.h"

namespace {

using render_kit::Picture;

constexpr int WIDTH = 800, HEIGHT = 600;
constexpr double PI = 3.14159265358979323846;

// Pixel boxes of what a test looks for.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
  int count = 0;
  double sum_x = 0, sum_y = 0;
  bool empty() const { return count == 0; }
  int width() const { return x1 - x0 + 1; }
  double centre_x() const { return sum_x / count; }
  double centre_y() const { return sum_y / count; }
  void add(int x, int y) {
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
    ++count, sum_x += x, sum_y += y;
  }
};

template <typename Test>
Box find(const Picture& p, int x0, int y0, int x1, int y1, Test test) {
  Box b;
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x)
      if (test(p.at(x, y))) b.add(x, y);
  return b;
}

// The pixels of a rectangle that are darker in `p` than in `plain`.
Box darker(const Picture& p, const Picture& plain, int x0, int y0, int x1, int y1) {
  Box b;
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
      const uint8_t *c = p.at(x, y), *q = plain.at(x, y);
      if (c[0] + c[1] + c[2] + 6 < q[0] + q[1] + q[2]) b.add(x, y);
    }
  return b;
}

bool white(const uint8_t* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool ink(const uint8_t* c) { return c[0] < 90 && c[1] < 90 && c[2] < 90; }
// The needle's own red: the dial's red marks carry some green and blue.
bool needle_red(const uint8_t* c) { return c[0] > 120 && c[1] < 12 && c[2] < 12; }

// Overlay units to pixels (y from the top).
int px(double x) { return static_cast<int>(std::lround((x + overlay().half_width) / overlay().pixel)); }
int py(double y) { return static_cast<int>(std::lround((overlay().half_height - y) / overlay().pixel)); }

int presents = 0;

struct HudPicture : ::testing::Test {
  static Window* window;
  static int progress_frames;

  static void SetUpTestSuite() {
    const std::string home = testkit::scratch_dir("home");
    setenv("BL_USER_HOME", home.c_str(), 1);
    setenv("BL_HOME", testkit::game_dir().c_str(), 1);
    reset_data_layer();
    run_settings = RunSettings();
    reset_settings();
    window = render_kit::open_window(WIDTH, HEIGHT);
    ASSERT_NE(window, nullptr);
    ASSERT_GT(render_kit::wait_until_drawable(window, WIDTH, HEIGHT), 0) << "the window never took a picture";
    texture_memory.generation = 3000;
    gl_caps = GlCaps{};
    set_up_renderer();
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    load_fonts();
    ASSERT_NE(font(FONT_TEXT).texture, 0) << "@font.png in " << testkit::game_dir();
    set_overlay_viewport(WIDTH, HEIGHT);
    // Every step of the race start shows the progress screen at once.
    ProgressOutput output;
    output.begin = [](int* w, int* h) {
      *w = WIDTH, *h = HEIGHT;
      return true;
    };
    output.present = [] { ++presents; };
    set_progress_output(output);
    set_autopilot_hooks({});
    start_physics();
    clear_race_session();
    RaceSetup setup = player_race_setup(settings, "ironworks", 1);
    for (int k = 0; k < RACE_SLOTS; ++k) setup.slots[k].code = k == 0 ? SLOT_HUMAN : SLOT_EMPTY;
    presents = 0;
    ASSERT_EQ(start_race(setup), 1);
    progress_frames = presents;
    set_progress_output({});
    ASSERT_TRUE(rider_snapshot(0).present);
    // After the race start's clean-up, in the race's texture generation,
    // so the suite's end releases them with its context.
    load_hud_pictures();
    ASSERT_NE(hud_pictures().tach, 0);
    ASSERT_NE(hud_pictures().title, 0);
  }

  static void TearDownTestSuite() {
    end_race_session();
    UnloadTrack();
    track().name.clear();
    stop_physics();
    run_settings = RunSettings();
    set_progress_output({});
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
    set_track_load_hooks({});
    reset_data_layer();
  }

  void SetUp() override {
    ASSERT_NE(window, nullptr);
    clear_messages();
    set_overlay_viewport(WIDTH, HEIGHT);
  }

  static void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  // The HUD of the player's bike with its engine at `rpm`, over grey.
  static Picture hud_at(double rpm) {
    race.slot_bike[0]->engine_speed = rpm * PI / 30;
    publish_rider_snapshots();
    clear(0.5f, 0.5f, 0.5f);
    draw_hud(0);
    return render_kit::read_picture(WIDTH, HEIGHT);
  }
};

Window* HudPicture::window = nullptr;
int HudPicture::progress_frames = 0;

TEST_F(HudPicture, TheTachometerNeedleTurnsWithTheEngine) {
  const HudLayout l = hud_layout(overlay());
  const int cx = px(l.tach_x), cy = py(l.tach_y), r = static_cast<int>(l.tach_scale / overlay().pixel);
  const Picture low = hud_at(2000), high = hud_at(12000);
  const Box at_low = find(low, cx - r, cy - r, cx + r, cy + r, needle_red);
  const Box at_high = find(high, cx - r, cy - r, cx + r, cy + r, needle_red);
  ASSERT_GT(at_low.count, 20);
  ASSERT_GT(at_high.count, 20);
  // 2,000 rpm points left and a little down; 12,000 right and up.
  EXPECT_LT(at_low.centre_x(), cx - r / 4);
  EXPECT_GT(at_low.centre_y(), cy - r / 8);
  EXPECT_GT(at_high.centre_x(), cx + r / 4);
  EXPECT_LT(at_high.centre_y(), cy - r / 8);
  EXPECT_GT(low.differing(high, cx - r, cy - r, cx + r, cy + r), at_low.count);
}

// The bike's frame turned about its own forward axis by `degrees` (the
// ironworks floor is level, so that is its lean against the ground).
void lean_bike(double degrees) {
  static dQuaternion upright;
  static bool kept = false;
  dBodyID frame = race.slot_bike[0]->frame;
  if (!kept) {
    std::copy_n(dBodyGetQuaternion(frame), 4, upright);
    kept = true;
  }
  dQuaternion roll, leaning;
  dQFromAxisAndAngle(roll, 0, 0, 1, degrees * PI / 180);
  dQMultiply0(leaning, upright, roll);
  dBodySetQuaternion(frame, leaning);
  publish_rider_snapshots();
}

// The lean indicator's fan: nothing for the few degrees of a bike ridden
// straight or standing on a foot (a thin fan is a dark stripe hanging in
// the sky), the lean of a turn on its side of the vertical, red past 36.
TEST_F(HudPicture, TheLeanIndicatorShowsTheLeanOfATurnAndNothingOfAStraight) {
  const int cx = WIDTH / 2, reach = HEIGHT / 2;
  auto hud_leaning = [&](double degrees, bool indicator) {
    render_kit::choose(settings.lean_indicator, indicator);
    lean_bike(degrees);
    return hud_at(3000);
  };
  const Picture plain = hud_leaning(0, false);
  for (double degrees : {0.0, 2.0, -3.0, 6.0, -9.0}) {
    const Picture p = hud_leaning(degrees, true);
    EXPECT_EQ(p.differing(plain, cx - reach, 0, cx + reach, HEIGHT / 2, 2), 0) << degrees << " degrees";
  }
  const Box right = darker(hud_leaning(30, true), plain, cx - reach, 0, cx + reach, HEIGHT / 2);
  const Box left = darker(hud_leaning(-30, true), plain, cx - reach, 0, cx + reach, HEIGHT / 2);
  EXPECT_GT(right.count, 2000) << "a fan of 30 degrees";
  EXPECT_GT(left.count, 2000);
  EXPECT_GT(std::fabs(right.centre_x() - cx), 40);
  EXPECT_LT((right.centre_x() - cx) * (left.centre_x() - cx), 0) << "the two leans on the two sides";
  EXPECT_LT(right.centre_y(), HEIGHT / 2 - 100) << "above the centre";
  const Picture red = hud_leaning(45, true);
  EXPECT_GT(find(red, cx - reach, 0, cx + reach, HEIGHT / 2, [](const uint8_t* c) { return c[0] > c[1] + 20; }).count,
            1000)
      << "past 36 degrees the fan is red";
  lean_bike(0);
  render_kit::choose(settings.lean_indicator, true);
}

TEST_F(HudPicture, ThePitboardShowsLapPositionAndNumber) {
  const Picture p = hud_at(3000);
  const HudLayout l = hud_layout(overlay());
  struct Line {
    int line;
    const char* text;
    const char* wider;  // what a wrong figure would look like
  };
  const Line lines[] = {{BOARD_PLACE, "L1 P1", "L1 P10"}, {BOARD_NUMBER, "999", "9999"}, {BOARD_GAP, "+0.0", "+10.0"}};
  for (const Line& line : lines) {
    const TextPlace place = pitboard_line(l, line.line);
    const double line_px = place.height / overlay().pixel;
    const Box text = find(p, px(l.board_x + 0.06 * l.board_scale), py(place.y), px(l.board_x + 0.94 * l.board_scale),
                          py(place.y - place.height), ink);
    ASSERT_FALSE(text.empty()) << line.text;
    const double expected = text_width(line.text) * line_px;
    // The ink lies inside the advance by the side bearings only.
    EXPECT_NEAR(text.width(), expected, 0.3 * line_px) << line.text;
    EXPECT_LT(text.width(), text_width(line.wider) * line_px - 0.3 * line_px) << line.text;
    // Centred on the board.
    EXPECT_NEAR((text.x0 + text.x1) / 2.0, px(place.x), 0.2 * line_px) << line.text;
  }
}

TEST_F(HudPicture, CentredTextsOnTheirLines) {
  clear(0.1f, 0.1f, 0.3f);
  draw_centred_text("Paused", 0, 1.0 / 15);
  draw_centred_text("Warmup mode - collisions disabled", 27, 1.0 / 15);
  const Picture p = render_kit::read_picture(WIDTH, HEIGHT);
  const int line = HEIGHT / 15;
  const Box paused = find(p, 0, 0, WIDTH, line + 2, white);
  ASSERT_FALSE(paused.empty());
  EXPECT_NEAR((paused.x0 + paused.x1) / 2.0, WIDTH / 2.0, 2);
  EXPECT_NEAR(paused.width(), text_width("Paused") * line, 0.3 * line);
  // Far below the screen's last line: drawn on it instead.
  const Box warmup = find(p, 0, HEIGHT - line - 2, WIDTH, HEIGHT, white);
  ASSERT_FALSE(warmup.empty());
  EXPECT_NEAR((warmup.x0 + warmup.x1) / 2.0, WIDTH / 2.0, 2);
  EXPECT_TRUE(find(p, 0, line + 2, WIDTH, HEIGHT - line - 2, white).empty()) << "nothing between the two";
}

TEST_F(HudPicture, TextsAtTheirLengthLimitStayInsideTheirRoom) {
  // A message of the list's longest: cut before the screen's right edge.
  const std::string message(MESSAGE_LINE_BYTES - 1, 'W');
  post_message("%s", message.c_str());
  clear(0.1f, 0.1f, 0.1f);
  draw_overlay_lines(0.02);
  Picture p = render_kit::read_picture(WIDTH, HEIGHT);
  const Box drawn = find(p, 0, 0, WIDTH, HEIGHT, [](const uint8_t* c) { return c[0] > 150 && c[1] > 150; });
  ASSERT_FALSE(drawn.empty());
  EXPECT_GT(drawn.x1, WIDTH * 3 / 4) << "the line uses the room it has";
  EXPECT_LT(drawn.x1, WIDTH - 4) << "and ends inside the screen";

  // A number at its length limit in a narrow cell: nothing outside the cell.
  clear(0.1f, 0.1f, 0.1f);
  begin_overlay();
  TextPlace cell;
  cell.x = 0;
  cell.y = 0.1;
  cell.height = 0.08;
  cell.max_width = 0.15;
  cell.align = ALIGN_RIGHT;
  const float colour[4] = {1, 1, 1, 1};
  draw_text_line(cell, colour, "8888888");
  end_overlay();
  p = render_kit::read_picture(WIDTH, HEIGHT);
  const Box number = find(p, 0, 0, WIDTH, HEIGHT, white);
  ASSERT_FALSE(number.empty());
  EXPECT_GE(number.x0, px(-0.15) - 1);
  EXPECT_LE(number.x1, px(0) + 1);
}

TEST_F(HudPicture, TheProgressScreenShowsTheStepOverTheTitlePicture) {
  EXPECT_GE(progress_frames, 3) << "a race start shows its steps";
  ProgressOutput output;
  output.begin = [](int* w, int* h) {
    *w = WIDTH, *h = HEIGHT;
    return true;
  };
  output.present = [] { ++presents; };
  set_progress_output(output);
  presents = 0;
  show_progress("Loading bikes...");
  set_progress_output({});
  EXPECT_EQ(presents, 1);
  const Picture p = render_kit::read_picture(WIDTH, HEIGHT);
  // The step in white at the top-left, the build label in grey at the
  // bottom-right, the title picture between.
  const int line = static_cast<int>(0.08 * HEIGHT / 2);
  // Its line only: the picture's own white lettering starts further down.
  const Box step = find(p, 0, 0, WIDTH / 2, line + line / 2, white);
  ASSERT_FALSE(step.empty());
  EXPECT_LT(step.x0, WIDTH / 20);
  EXPECT_NEAR(step.width(), text_width("Loading bikes...") * line, 0.4 * line);
  const Box label = find(p, WIDTH / 2, HEIGHT * 9 / 10, WIDTH, HEIGHT, [](const uint8_t* c) {
    return std::abs(c[0] - 191) < 30 && std::abs(c[1] - 191) < 30 && std::abs(c[2] - 191) < 30;
  });
  ASSERT_FALSE(label.empty());
  EXPECT_GT(label.x1, WIDTH * 9 / 10);
  const render_kit::Rgb middle = p.mean(WIDTH / 3, HEIGHT / 3, WIDTH * 2 / 3, HEIGHT * 2 / 3);
  EXPECT_GT(middle.r + middle.g + middle.b, 60) << "the title picture, not a black screen";
}

}  // namespace
