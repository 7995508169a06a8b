/*
 * Runs the game's real main loop in a window on virtual hardware, paced by a clock the fixture
 * owns. test_clock reads fake_now and advances it, and every pass moves fake_now 1/8 s before
 * calling main_loop_pass. SetUp opens the window and prepares it with that clock. start then
 * starts a race, enters the loop and drains events left over from setup. key, tap, button and text
 * queue SDL events that the next pass delivers, and TearDown releases the controls, destroys the
 * window and clears the network, draw and menu hooks so later tests run without them.
 */
#include "loop_kit.h"

#include "app/game_display.h"
#include "app/game_hooks.h"
#include "core/settings.h"
#include "platform/base/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "race/race_session.h"

namespace loop_kit {

namespace {

// Well ahead of the platform clock, so every event pushed is due at once.
double fake_now = 0;
// Reading returns fake_now and advancing adds the seconds asked for, so any wait the game makes on
// this clock moves fake time instead of real time.
LoopClock test_clock() {
  return {[] { return fake_now; }, [](double seconds) { fake_now += seconds; }};
}

}  // namespace

void LoopTest::SetUp() {
  FlatsRace::SetUp();
  display_kit::use_virtual_hardware();
  window = create_gl_window("Bermline test", 160, 120, 32, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr) << voxa_last_error() << "The log says why:\n"
                             << testkit::read_file(log.path);
  // Set before prepare_game_window so the clock it is given already reads well ahead of the
  // platform clock.
  fake_now = platform_seconds() + 1000;
  ASSERT_TRUE(prepare_game_window(window, test_clock()));
  loop.window = window;
  bind_controls(loop);
}

void LoopTest::TearDown() {
  release_controls(loop);
  destroy_gl_window(window);
  set_network_hooks({});
  set_draw_hooks({});
  set_menu_hooks({});
  FlatsRace::TearDown();
}

void LoopTest::start(std::vector<int32_t> codes, int32_t laps, bool time_trial) {
  RaceSetup setup = flats_race(std::move(codes), laps);
  setup.time_trial = time_trial;
  ASSERT_TRUE(start_race(setup));
  begin_main_loop(loop, window, &line, test_clock());
  // Closed after entering the loop, since a riding player's race stands still while the menu is
  // open.
  loop.menu.open = false;
  // Events left from setting up belong to nobody.
  message_pump(window);
  // Every queued event is pulled and dropped; code and pressed are only there to receive them.
  int code = 0;
  bool pressed = false;
  while (next_event(window, &code, &pressed)) {
  }
}

void LoopTest::pass(int count) {
  for (int i = 0; i < count; ++i) {
    // 0.125 s is 16 ticks of 1/128 s each.
    fake_now += 0.125;
    ASSERT_TRUE(main_loop_pass(loop));
  }
}

void LoopTest::key(SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  // SDL_PushEvent returns 1 only when the event was queued, so a filtered or failed push fails the
  // test.
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void LoopTest::tap(SDL_Scancode scancode) {
  key(scancode, true);
  key(scancode, false);
}

void LoopTest::button(bool down, int which) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = static_cast<Uint8>(which);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void LoopTest::move_pointer(int x, int y) {
  // The warp reaches the loop only as motion coming back from the display, so this polls up to 200
  // times, 2 ms apart (about 0.4 s), and gives up without failing if the pointer never gets there.
  SDL_WarpMouseInWindow(window->sdl_window, x, y);
  for (int tries = 0; tries < 200; ++tries) {
    SDL_PumpEvents();
    int at_x = -1, at_y = -1;
    SDL_GetMouseState(&at_x, &at_y);
    if (at_x == x && at_y == y) break;
    SDL_Delay(2);
  }
}

void LoopTest::text(const char* typed) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // Copies at most the size of the event's fixed text buffer, truncating longer input and always
  // ending it with a NUL.
  SDL_strlcpy(event.text.text, typed, sizeof event.text.text);
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

}  // namespace loop_kit
