// The main loop driven with SDL events, as a player drives it.
#include <gtest/gtest.h>

#include <cstdio>

#include "allocation_counter.h"
#include "app/game_hooks.h"
#include "core/messages.h"
#include "core/race_clock.h"
#include "core/settings.h"
#include "data/data_dirs.h"
#include "loop_kit.h"
#include "physics/bike.h"
#include "race/race_session.h"
#include "platform/window.h"
#include "race/rider_snapshot.h"
#include "race/standings.h"

namespace {

using loop_kit::LoopTest;

// Slot 0 is the human in every lineup these tests start with SLOT_HUMAN first.
const RiderSnapshot& player() { return rider_snapshot(0); }

// Width and height from a PNG's header.
std::pair<int, int> png_size(const std::string& bytes) {
  // Reads 4 bytes at an offset as a big-endian unsigned number, the byte order PNG uses.
  auto word = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  // The IHDR chunk puts the width at byte 16 and the height at byte 20, so fewer than 24 bytes
  // give {0, 0}.
  if (bytes.size() < 24) return {0, 0};
  return {word(16), word(20)};
}

}  // namespace

TEST_F(LoopTest, HoldingTheThrottleRaisesTheEngineSpeedAndLettingGoLetsItFall) {
  start({SLOT_HUMAN});
  pass(2);
  const double idle = player().engine_rpm;
  EXPECT_EQ(player().controls.throttle, 0);

  key(SDL_SCANCODE_X, true);
  double rpm = idle;
  for (int i = 0; i < 4; ++i) {
    pass();
    EXPECT_EQ(player().controls.throttle, 1);
    // Each 1/8 s pass with the key held must raise the engine speed further than the pass before.
    EXPECT_GT(player().engine_rpm, rpm) << "pass " << i << " with the throttle held";
    rpm = player().engine_rpm;
  }
  key(SDL_SCANCODE_X, false);
  pass();
  EXPECT_EQ(player().controls.throttle, 0);
  EXPECT_LT(player().engine_rpm, rpm);
  rpm = player().engine_rpm;
  pass(4);
  EXPECT_LT(player().engine_rpm, rpm);
}

TEST_F(LoopTest, APressAndReleaseInsideOneTickLeaveTheThrottleShut) {
  // The engine as it runs with no key at all...
  start({SLOT_HUMAN});
  pass(3);
  const double untouched = player().engine_rpm;
  // ...and the same race with the throttle pressed and released in one tick.
  start({SLOT_HUMAN});
  pass(2);
  tap(SDL_SCANCODE_X);
  pass();
  EXPECT_EQ(player().controls.throttle, 0);
  // Both events of the tap land in the same tick, so the bike never sees the throttle open and its
  // engine matches the run with no key to within 1e-6.
  EXPECT_NEAR(player().engine_rpm, untouched, 1e-6);
}

TEST_F(LoopTest, TheLocalBikesControls) {
  start({SLOT_HUMAN});
  // Reversed steering (the default) turns left for the Left key.
  key(SDL_SCANCODE_LEFT, true);
  pass();
  EXPECT_EQ(player().controls.steer, -1);
  // The key stays held, so the next pass shows the setting flipping the sign of the steering.
  settings.reverse_steering.current = 0;
  pass();
  EXPECT_EQ(player().controls.steer, 1);
  key(SDL_SCANCODE_LEFT, false);

  // The clutch lever pulled disengages at once and engages again at 4 per second.
  key(SDL_SCANCODE_Z, true);
  pass();
  EXPECT_EQ(player().controls.clutch, 0);
  key(SDL_SCANCODE_Z, false);
  pass();
  // One pass is 1/8 s, and at 4 per second the lever comes back from 0 to 0.5.
  EXPECT_DOUBLE_EQ(player().controls.clutch, 0.5);

  // Sticky sit/dab: each push flips it.
  settings.sticky_dab.current = 1;
  key(SDL_SCANCODE_RCTRL, true);
  pass();
  key(SDL_SCANCODE_RCTRL, false);
  pass();
  // The first push turns dab on once it is released; the second press turns it off while still
  // held.
  EXPECT_EQ(player().controls.dab, 1);
  key(SDL_SCANCODE_RCTRL, true);
  pass();
  EXPECT_EQ(player().controls.dab, 0);
  key(SDL_SCANCODE_RCTRL, false);

  // Upshift held shifts once (the automatic gearbox left out).
  race.slot_bike[0]->flags &= static_cast<uint8_t>(~OPTION_AUTO_SHIFT);
  const int gear = player().gear;
  key(SDL_SCANCODE_UP, true);
  pass(2);
  key(SDL_SCANCODE_UP, false);
  pass();
  EXPECT_EQ(player().gear, gear + 1);
}

TEST_F(LoopTest, StepRunsOneTickOnlyWhilePaused) {
  start({SLOT_HUMAN});
  int32_t clock = race_clock;
  tap(SDL_SCANCODE_PERIOD);  // not paused: nothing more
  pass();
  // Unpaused, the period key does nothing and a pass runs its full 16 ticks.
  EXPECT_EQ(race_clock, clock + 16);

  tap(SDL_SCANCODE_PAUSE);
  clock = race_clock;
  // The pause tap is handled in the first tick of the first pass, so neither pass moves the clock.
  pass(2);
  EXPECT_TRUE(loop.paused);
  EXPECT_EQ(race_clock, clock);
  tap(SDL_SCANCODE_PERIOD);
  pass();
  EXPECT_EQ(race_clock, clock + 1);
  tap(SDL_SCANCODE_PERIOD);
  tap(SDL_SCANCODE_PERIOD);
  pass();
  // Two steps in one pass add two ticks, taking the clock from clock + 1 to clock + 3.
  EXPECT_EQ(race_clock, clock + 3);

  tap(SDL_SCANCODE_PAUSE);
  pass();
  EXPECT_FALSE(loop.paused);
  // The pass that unpauses runs its full 16 ticks.
  EXPECT_EQ(race_clock, clock + 3 + 16);
}

TEST_F(LoopTest, NoPauseWhileConnected) {
  NetworkHooks network;
  network.connected = [] { return true; };
  // Reporting the server one tick ahead keeps the client in step, so ticks run as normal.
  network.server_tick = [] { return race_clock + 1; };  // in step with the server
  set_network_hooks(network);
  start({SLOT_HUMAN});
  int32_t clock = race_clock;
  tap(SDL_SCANCODE_PAUSE);
  pass();
  EXPECT_FALSE(loop.paused);
  EXPECT_EQ(race_clock, clock + 16);
  // While connected, a pause set directly is cleared on the next pass, which still runs 16 ticks:
  // 16 + 16 = 32.
  loop.paused = true;  // however it got there
  pass();
  EXPECT_FALSE(loop.paused);
  EXPECT_EQ(race_clock, clock + 32);
}

TEST_F(LoopTest, TheRaceStandsStillBehindTheMenuOnlyForTheRidingPlayer) {
  start({SLOT_HUMAN});
  tap(SDL_SCANCODE_ESCAPE);
  int32_t clock = race_clock;
  pass();
  EXPECT_TRUE(loop.menu.open);
  // Escape opens the menu in the pass's first tick, so no tick runs.
  EXPECT_EQ(race_clock, clock);
  tap(SDL_SCANCODE_ESCAPE);
  pass();
  EXPECT_FALSE(loop.menu.open);
  EXPECT_EQ(race_clock, clock + 16);

  // With a robot in slot 0 the menu being open does not stop the race.
  start({SLOT_ROBOT});  // watching a robot: the race goes on
  loop.menu.open = true;
  clock = race_clock;
  pass();
  EXPECT_EQ(race_clock, clock + 16);
}

TEST_F(LoopTest, TabChangesTheViewAndSpectatorsPickRiders) {
  start({SLOT_HUMAN});
  tap(SDL_SCANCODE_TAB);
  pass();
  EXPECT_EQ(loop.view.view_mode, VIEW_CHASE);
  tap(SDL_SCANCODE_TAB);  // the free camera is not for the riding player
  // From the chase view, Tab skips the free camera and goes back to the rider view; the two passes
  // show it stays there.
  pass(2);
  EXPECT_EQ(loop.view.view_mode, VIEW_RIDER);

  start({SLOT_ROBOT, SLOT_ROBOT, SLOT_ROBOT});
  EXPECT_EQ(loop.view.viewed_slot, 0);
  tap(SDL_SCANCODE_RIGHTBRACKET);
  pass();
  // The right bracket moves the view to whichever rider is second in the standings.
  EXPECT_EQ(loop.view.viewed_slot, race.results.standings[1].slot);
  tap(SDL_SCANCODE_TAB);
  tap(SDL_SCANCODE_TAB);
  pass();
  // A spectator's two taps go rider, chase, free.
  EXPECT_EQ(loop.view.view_mode, VIEW_FREE);
}

TEST_F(LoopTest, ScreenshotsAreNumberedAfterTheLargestThere) {
  start({SLOT_HUMAN});
  // 007 is the largest number present, so the next screenshot should be 008 and then 009.
  testkit::write_file(folders->home + "screenshot007.png", "an older one");
  reset_data_layer();
  tap(SDL_SCANCODE_S);
  pass(2);
  ASSERT_TRUE(testkit::file_exists(folders->home + "screenshot008.png"));
  // The saved image has the window's size, 160 by 120.
  EXPECT_EQ(png_size(testkit::read_file(folders->home + "screenshot008.png")), std::make_pair(160, 120));
  EXPECT_STREQ(message_line(0), "Saved \"screenshot008.png\"");
  EXPECT_TRUE(log.has("Saved \"screenshot008.png\""));
  tap(SDL_SCANCODE_S);
  pass(2);
  EXPECT_STREQ(message_line(0), "Saved \"screenshot009.png\"");
}

TEST_F(LoopTest, VideoFramesAreTheWindowsPixelsOnePerDrawnFrame) {
  line.record_video = true;
  start({SLOT_HUMAN});
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  loop.video.out = out;
  pass(3);
  tap(SDL_SCANCODE_PAUSE);
  pass();  // drawn before the pause key arrives
  // Three passes, plus the pass the pause key arrives in, make four frames; the paused passes add
  // none.
  pass(2);  // paused frames are not recorded
  EXPECT_EQ(loop.video.frames_written, 4);
  const std::string header = "P6\n160 120\n255\n";
  // Each frame is a P6 header followed by 160 * 120 RGB bytes; reading one byte more than four
  // frames lets any extra output show up in the size.
  const size_t frame = header.size() + 160 * 120 * 3;
  std::string bytes(4 * frame + 1, '\0');
  std::rewind(out);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), out));
  std::fclose(out);
  ASSERT_EQ(bytes.size(), 4 * frame);
  // The fourth frame begins with its own header, so frames are written whole and back to back.
  EXPECT_EQ(bytes.substr(3 * frame, header.size()), header);
  // The start-up clear colour, (0.196078, 0.6, 0.8).
  EXPECT_EQ(bytes.substr(header.size(), 3), std::string("\x32\x99\xcc", 3));
}

TEST_F(LoopTest, TheChatKeyOpensTheChatPageAndCommandsRun) {
  start({SLOT_HUMAN});
  key(SDL_SCANCODE_T, true);
  // The text event that comes with the T press is dropped, so the chat input stays empty.
  text("t");  // the typed character of the same key is not the page's
  pass();
  EXPECT_TRUE(loop.menu.open);
  EXPECT_EQ(loop.menu.page, MENU_PAGE_CHAT);
  EXPECT_EQ(loop.menu.chat.input, "");
  key(SDL_SCANCODE_T, false);
  text("/togglespy");
  // The command text and Return are handled in one pass, and the command runs on Return.
  tap(SDL_SCANCODE_RETURN);
  pass();
  EXPECT_EQ(settings.spy.integer, 1);
  EXPECT_STREQ(message_line(0), "Spy mode ON");
  tap(SDL_SCANCODE_ESCAPE);
  pass();
  EXPECT_FALSE(loop.menu.open);
}

TEST_F(LoopTest, WarpRunsAHundredTicksAFrameAndRestartsWithTheLineupTurned) {
  line.warp = true;
  // With no laps the race ends in the first pass and restarts, moving the robot from slot 0 to
  // slot 1 and taking the lap count from the settings.
  start({SLOT_ROBOT}, 0);  // a race of no laps is over at once
  pass();
  EXPECT_EQ(race.lineup[0], SLOT_EMPTY);
  EXPECT_EQ(race.lineup[1], SLOT_ROBOT);
  EXPECT_EQ(race.race_laps, static_cast<int32_t>(settings.laps.value));
  EXPECT_EQ(race_clock, 0);
  EXPECT_EQ(loop.view.viewed_slot, 1);
  pass();
  // A warped pass runs 100 ticks rather than 16.
  EXPECT_EQ(race_clock, 100);
  EXPECT_EQ(race.lineup[1], SLOT_ROBOT);
}

TEST_F(LoopTest, BackingUpAbortsATimeTrialAttempt) {
  start({SLOT_HUMAN}, 3, true);
  const Vec3 start_place = player().position[BODY_FRAME];
  key(SDL_SCANCODE_X, true);
  // 24 passes are 3 s of throttle, enough to ride more than 5 from the start.
  pass(24);
  key(SDL_SCANCODE_X, false);
  pass();
  const Vec3 ridden = player().position[BODY_FRAME];
  ASSERT_GT(length(ridden - start_place), 5);

  // With the abort setting at "No", holding B leaves the bike where it is; setting it to 1 brings
  // the bike back to within 2 of the start on the next pass.
  settings.time_trial_abort.current = 0;  // "No"
  key(SDL_SCANCODE_B, true);
  pass();
  EXPECT_GT(length(player().position[BODY_FRAME] - start_place), 5);
  settings.time_trial_abort.current = 1;
  pass();
  key(SDL_SCANCODE_B, false);
  EXPECT_LT(length(player().position[BODY_FRAME] - start_place), 2);
}

TEST_F(LoopTest, ARunningRaceAllocatesNothingPerFrame) {
  start({SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT});
  // Two passes first, so any setup done on the first frames is not counted.
  pass(2);
  allocation_counter::start();
  pass(8);
  EXPECT_EQ(allocation_counter::stop(), 0);
}

TEST_F(LoopTest, TheWindowsCloseRequestEndsTheLoop) {
  start({SLOT_HUMAN});
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  event.window.windowID = SDL_GetWindowID(window->sdl_window);
  ASSERT_EQ(SDL_PushEvent(&event), 1);
  pass();  // the request arrives with the tick's events
  // pass() handles the close event while still returning true; the loop's next pass is the one
  // that reports the end.
  EXPECT_FALSE(main_loop_pass(loop));
}
