// The track editor in the real main loop and window: the player's keys and
// pointer drive it as they would with "--editor", and the drawn scene's
// camera is the one the pointer is picked through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/draw_layer.h"
#include "app/editor_layer.h"
#include "app/game_hooks.h"
#include "app/view_state.h"
#include "core/messages.h"
#include "core/run_settings.h"
#include "editor/editor.h"
#include "editor/editor_view.h"
#include "loop_kit.h"
#include "platform/window.h"
#include "race/race_hooks.h"
#include "render/scene_camera.h"
#include "render/text.h"
#include "testkit.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_files.h"
#include "track/track_load.h"

namespace {

constexpr int WIDTH = 320, HEIGHT = 240;

class EditorLoopTest : public loop_kit::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing to set up on it
    run_settings.editor = true;
    // The game's own drawing (the terrain renderer among it) and editor.
    install_draw_layer(window);
    draw_hooks().set_up_opengl();
    install_editor_layer();
    switch_mode(window, WIDTH, HEIGHT, 0);
    message_pump(window);
  }
  void TearDown() override {
    UnloadTrack();  // the renderer lets go of its textures while the context lives
    run_settings.editor = false;
    set_editor_hooks({});
    set_terrain_renderer_hooks({});
    set_track_load_hooks({});
    set_race_display_hooks({});
    editor_reset();
    LoopTest::TearDown();
  }
  // Tab until the editor's view shows.
  void enter_editor() {
    for (int k = 0; k < 4 && loop.view.view_mode != VIEW_EDITOR; ++k) {
      tap(SDL_SCANCODE_TAB);
      pass();
    }
    ASSERT_EQ(loop.view.view_mode, VIEW_EDITOR);
  }
};

TEST_F(EditorLoopTest, ADragOfTheRaiseBrushThenSavingGivesTheTrackANewHash) {
  start({SLOT_HUMAN});
  const std::string shipped_heights = testkit::read_file(folders->data + "flats/terrain.hf");
  const auto hash_before = track().hash;
  enter_editor();
  const Terrain& t = track().terrain;
  // The editor's camera looks down at the middle of the starting gate from
  // above the middle of the window.
  const double target_x = editor_camera().target_x, target_z = editor_camera().target_z;
  EXPECT_NEAR(target_x, 247.0, 1e-3);  // the row of starting places runs from 226 to 268
  EXPECT_NEAR(target_z, 300.0, 1e-3);
  // It looks the way the riders face (-z, towards the first gate), from behind them.
  Vec3 eye, target;
  editor_camera_pose(&eye, &target);
  EXPECT_GT(eye.z, target.z + 10);
  move_pointer(WIDTH / 2, HEIGHT / 2);
  pass();
  EXPECT_EQ(TerrainHeightAt(t, static_cast<float>(target_x), static_cast<float>(target_z)), 0.0f);

  // Raise (key 1), held down for half a second, then dragged to the right.
  tap(SDL_SCANCODE_1);
  button(true);
  pass(4);
  const float pressed_height = TerrainHeightAt(t, static_cast<float>(target_x), static_cast<float>(target_z));
  move_pointer(WIDTH / 2 + WIDTH / 4, HEIGHT / 2);
  pass(4);
  button(false);
  pass();
  EXPECT_GT(pressed_height, 2.0f);  // 6 a second at the brush's centre
  ASSERT_EQ(editor().undo_steps.size(), 1u);
  const EditStep& step = editor().undo_steps.back();
  // The drag carried the brush well beyond the ground one dab reaches.
  const int across = std::max(step.i1 - step.i0, step.j1 - step.j0) + 1;
  EXPECT_GT(static_cast<float>(across) * t.spacing, 2 * editor().brush.radius + 4 * t.spacing);
  EXPECT_TRUE(editor().ground_changed);

  tap(SDL_SCANCODE_F2);
  pass();
  EXPECT_NE(editor().last_message.find("Track saved"), std::string::npos) << editor().last_message;
  EXPECT_FALSE(editor().ground_changed);
  EXPECT_NE(track().hash, hash_before);
  EXPECT_EQ(track().hash, track_files_hash("flats"));
  EXPECT_TRUE(testkit::file_exists(folders->home + find_track_files("flats").path("terrain.hf").substr(1)));
  EXPECT_EQ(testkit::read_file(folders->data + "flats/terrain.hf"), shipped_heights);
}

TEST_F(EditorLoopTest, TheCopyBrushAndDecalsAnswerTheirKeysAndThePointer) {
  // A decal on the flats a little ahead of the starting places.
  testkit::write_file(folders->data + "flats/decals", "[ 247 280 ] 0 4 2 @flats/dirt.png\n");
  select_flats();
  start({SLOT_HUMAN});
  enter_editor();
  const Terrain& t = track().terrain;
  ASSERT_EQ(t.decals.size(), 1u);
  // The ground under a point of the window, as the editor picks it.
  auto ground_under = [&](int px, int py, double* x, double* z) {
    return pick_ground(scene_camera, overlay().width, overlay().height, px, py, x, z);
  };
  auto click = [&](int which) {
    button(true, which);
    button(false, which);
    pass();
  };
  move_pointer(WIDTH / 2, HEIGHT / 2);
  pass();
  double centre_x = 0, centre_z = 0, side_x = 0, side_z = 0;
  ASSERT_TRUE(ground_under(WIDTH / 2, HEIGHT / 2, &centre_x, &centre_z));

  // K, then a right click: a copy of the decal where the pointer is; R
  // turns it, Delete takes it away, Z brings it back.
  tap(SDL_SCANCODE_K);
  click(SDL_BUTTON_RIGHT);
  ASSERT_EQ(t.decals.size(), 2u);
  EXPECT_NEAR(t.decals[1].x, centre_x, 0.5);
  EXPECT_NEAR(t.decals[1].z, centre_z, 0.5);
  tap(SDL_SCANCODE_R);
  pass();
  EXPECT_NEAR(t.decals[1].angle, M_PI / 12, 1e-5);
  tap(SDL_SCANCODE_DELETE);
  pass();
  EXPECT_EQ(t.decals.size(), 1u);
  tap(SDL_SCANCODE_Z);
  pass();
  EXPECT_EQ(t.decals.size(), 2u);

  // A bump raised in the middle, then C: a right click there chooses the
  // copy brush's source, and holding the button to the side lays a copy of
  // the bump there (the brush, made wider than the bump with ], finds level
  // ground around its rim at both places; the copy's vertices fall between
  // the source's, so its top is a little lower).
  tap(SDL_SCANCODE_1);
  button(true);
  pass(4);
  button(false);
  pass();
  const float bump = TerrainHeightAt(t, static_cast<float>(centre_x), static_cast<float>(centre_z));
  ASSERT_GT(bump, 2.0f);
  // (The camera rose with the ground under its target: the side is picked now.)
  ASSERT_TRUE(ground_under(WIDTH / 4, HEIGHT / 2, &side_x, &side_z));
  EXPECT_EQ(TerrainHeightAt(t, static_cast<float>(side_x), static_cast<float>(side_z)), 0.0f);
  tap(SDL_SCANCODE_C);
  for (int k = 0; k < 3; ++k) tap(SDL_SCANCODE_RIGHTBRACKET);
  click(SDL_BUTTON_RIGHT);
  EXPECT_TRUE(editor().copy_source_set);
  move_pointer(WIDTH / 4, HEIGHT / 2);
  pass();
  button(true);
  pass(8);
  button(false);
  pass();
  const float copied = TerrainHeightAt(t, static_cast<float>(side_x), static_cast<float>(side_z));
  EXPECT_GT(copied, 0.6f * bump);
  EXPECT_LE(copied, bump);
}

}  // namespace
