// The main loop with the sound layer: an engine voice per bike, the loop's
// volume rule, and the recording of every tick's sound.
#include <gtest/gtest.h>

#include <algorithm>

#include "allocation_counter.h"
#include "app/game_display.h"
#include "app/game_hooks.h"
#include "app/sound_layer.h"
#include "loop_kit.h"
#include "race/race_hooks.h"
#include "race/rider_snapshot.h"
#include "render/scene_camera.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"

namespace {

constexpr int TICK_BYTES = 690 * 2;

class SoundLoopTest : public loop_kit::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    if (HasFatalFailure()) return;  // no window: nothing to set up on it
    recording = testkit::scratch_dir("sound") + "race.raw";
    line.record_audio = recording;
    install_sound_layer(&loop);
    open_game_sound(loop, line);
    ASSERT_TRUE(loop.sound_output);
  }
  void TearDown() override {
    close_game_sound(loop);
    set_sound_hooks({});
    set_engine_voice_hooks({});
    LoopTest::TearDown();
  }
  // Passes heard from where a slot's bike stands, as the scene's camera.
  void pass_at(int slot, int count = 1) {
    for (int i = 0; i < count; ++i) {
      scene_camera.position = rider_snapshot(slot).position[BODY_FRAME] + Vec3{0, 1, 0};
      pass();
    }
  }
  static int volume_of(int slot) { return slot_engine_voice(slot).voice->volume; }

  std::string recording;
};

TEST_F(SoundLoopTest, EveryBikeHasAVoiceFromItsStartToItsEnd) {
  start({SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT});
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    EXPECT_EQ(slot_engine_voice(slot).voice != nullptr, slot < 3) << slot;
  // The next race tears the bikes and their voices down first.
  start({SLOT_HUMAN});
  for (int slot = 0; slot < RACE_SLOTS; ++slot) EXPECT_EQ(slot_engine_voice(slot).voice != nullptr, slot < 1) << slot;
}

TEST_F(SoundLoopTest, TheMenuPauseAndEditorMuteAsTheLoopSays) {
  start({SLOT_HUMAN, SLOT_ROBOT});
  pass_at(0, 2);
  const int riding = volume_of(0);
  EXPECT_GT(riding, 30000);  // heard at the bike, at the full setting

  loop.menu.open = true;  // over the player's own riding: silent
  pass_at(0);
  EXPECT_EQ(volume_of(0), 0);
  loop.menu.open = false;
  pass_at(0);
  EXPECT_GT(volume_of(0), 30000);

  loop.paused = true;
  pass_at(0);
  EXPECT_EQ(volume_of(0), 0);
  loop.paused = false;

  loop.view.view_mode = VIEW_EDITOR;
  pass_at(0);
  EXPECT_EQ(volume_of(0), 0);
  loop.view.view_mode = VIEW_RIDER;

  // Watching a robot with the menu open: a quarter.
  loop.view.viewed_slot = 1;
  loop.menu.open = true;
  pass_at(1);
  EXPECT_NEAR(volume_of(1), 32767 / 4, 600);
}

TEST_F(SoundLoopTest, TheRecordingHoldsOneTickOfSoundPerRaceTick) {
  start({SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT});
  pass_at(0, 6);
  const int ticks = loop.ticks_run;
  close_game_sound(loop);
  const std::string sound = testkit::read_file(recording);
  ASSERT_EQ(static_cast<int>(sound.size()), ticks * TICK_BYTES);
  // The engines are heard once the first tenth of a second has gone by.
  const auto [low, high] = std::minmax_element(sound.begin() + 13 * TICK_BYTES, sound.end(),
                                               [](char a, char b) { return static_cast<uint8_t>(a) < static_cast<uint8_t>(b); });
  EXPECT_GT(static_cast<uint8_t>(*high) - static_cast<uint8_t>(*low), 30);
}

TEST_F(SoundLoopTest, ARunningRaceWithSoundAllocatesNothingPerFrame) {
  start({SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT});
  pass_at(0, 2);
  allocation_counter::start();
  pass_at(0, 8);
  EXPECT_EQ(allocation_counter::stop(), 0);
}

}  // namespace
