// A real window on the display (Xvfb in the test runs).
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "display_kit.h"
#include "outside_pointer.h"
#include "platform/base/clock.h"
#include "platform/base/options.h"
#include "platform/display_modes.h"
#include "platform/input.h"

namespace {

// Size of every fixture window. The pointer points used below (37,21 and 50,40 and 210,130) lie
// inside it, so the cursor axes can read them back unclipped.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// Each test gets a fresh window on virtual hardware. The log is captured from before the window is
// created until after TearDown destroys it, because member destruction follows TearDown.
struct WindowTest : ::testing::Test {
  display_kit::CapturedLog log;
  Window* window = nullptr;
  void SetUp() override {
    display_kit::use_virtual_hardware();
    // The fourth argument also carries flags: the fullscreen test ORs WINDOW_FULLSCREEN into it.
    window = create_gl_window("Bermline test", WIDTH, HEIGHT, 32, 8, 24, 8, 0);
    ASSERT_NE(window, nullptr) << voxa_last_error();
  }
  void TearDown() override { destroy_gl_window(window); }

  // Drains every queued key code in arrival order. The tests only push SDL events and then call
  // this, so next_event itself reads the pushed SDL queue.
  std::vector<std::pair<int, bool>> take_events() {
    std::vector<std::pair<int, bool>> taken;
    int code = 0;
    bool pressed = false;
    while (next_event(window, &code, &pressed)) taken.emplace_back(code, pressed);
    return taken;
  }
  // Pumps until the log shows a line (the display answers asynchronously).
  bool pump_until_logged(const std::string& line) {
    // At most 200 pumps 10 ms apart, so about two seconds before giving up.
    for (int i = 0; i < 200; ++i) {
      message_pump(window);
      if (log.has(line)) return true;
      SDL_Delay(10);
    }
    return false;
  }
  void push_key(SDL_Scancode key, bool down) {
    // Zero-initialised, so fields not set here, such as the window ID and key repeat, are zero.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL_strlcpy truncates to the event's text buffer and always terminates it.
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_mouse_button(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void push_mouse_motion(int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    // Only relative motion is set. The mouse axes add up xrel and yrel, as the mouse test shows.
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
};

using Events = std::vector<std::pair<int, bool>>;

}  // namespace

// Uses its own window because the options must be set before creation. They are cleared right
// after creation so that no later window is threaded.
TEST(WindowLog, CreationAndShutdownLines) {
  display_kit::CapturedLog log;
  voxa_set_options_text("[threaded:yes]");
  Window* window = create_gl_window("Bermline test", WIDTH, HEIGHT, 24, 0, 16, 0, 0);
  voxa_set_options_text(nullptr);
  ASSERT_NE(window, nullptr) << voxa_last_error();
  EXPECT_TRUE(window->threaded);
  destroy_gl_window(window);

  // In this order, with the device roll call between.
  const char* expected[] = {
      "Options:",
      " threaded: [yes]",
      "Threaded option accepted; events are pumped on the game thread",
      "Creating window",
      "DirectInput roll call...",
      "Mouse (Mouse)",
      "End of DirectInput roll call",
      "Creating OpenGL context",
      "Deleting OpenGL context",
      "Closing input devices",
      "Killing Mouse",
      "Killing cursor",
      "Destroying window",
      "Window shutdown complete",
  };
  // Starting at -1 lets the first expected line sit at index 0. Each later line must appear
  // strictly after the one before it.
  int previous = -1;
  for (const char* line : expected) {
    int at = log.index_of(line);
    EXPECT_GT(at, previous) << line;
    previous = at;
  }
}

TEST_F(WindowTest, FramesGiveTheClientSizeAndAHiddenWindowRefusesThem) {
  FrameInfo* frame = begin_frame(window);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, WIDTH);
  EXPECT_EQ(frame->height, HEIGHT);
  EXPECT_EQ(frame->flags, 0);
  EXPECT_TRUE(end_frame(window));

  // Hiding through SDL directly, not the platform layer, still makes begin_frame refuse.
  SDL_HideWindow(window->sdl_window);
  EXPECT_EQ(begin_frame(window), nullptr);
  EXPECT_EQ(begin_frame(window), nullptr);  // every pass, while hidden
  SDL_ShowWindow(window->sdl_window);
  frame = begin_frame(window);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(end_frame(window));

  // A busy window also refuses frames, whatever its visibility.
  window->busy = true;
  EXPECT_EQ(begin_frame(window), nullptr);
  window->busy = false;
  // An end frame without a begin frame leaves the lock alone.
  EXPECT_TRUE(end_frame(window));
  // A successful try_lock shows that no frame left frame_lock held. It is unlocked again so
  // TearDown finds it free.
  EXPECT_TRUE(window->frame_lock.try_lock());
  window->frame_lock.unlock();
}

TEST_F(WindowTest, ASwitchToAnotherWindowedSizeIsLoggedAndFramed) {
  // The switch is asynchronous: the new size reaches the window fields only once the display's
  // resize is pumped and logged.
  switch_mode(window, 400, 300, 0);
  ASSERT_TRUE(pump_until_logged("WM_SIZE message 400x300"));
  EXPECT_EQ(window->width, 400);
  EXPECT_EQ(window->height, 300);
  FrameInfo* frame = begin_frame(window);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width, 400);
  EXPECT_EQ(frame->height, 300);
  end_frame(window);
}

TEST(WindowSize, ZeroByZeroMeansTheDesktopSize) {
  display_kit::CapturedLog log;
  Window* window = create_gl_window("Bermline test", 0, 0, 32, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr) << voxa_last_error();
  DisplayMode desktop = desktop_display_mode();
  EXPECT_EQ(window->width, desktop.width);
  EXPECT_EQ(window->height, desktop.height);
  destroy_gl_window(window);
}

// A size no display holds (as a configuration may ask) opens a window of
// the display's size, says so in the log, and a switch to it does the same.
TEST(WindowSize, ASizeTheDisplayCannotHoldIsCutToTheDisplays) {
  display_kit::CapturedLog log;
  const DisplayMode desktop = desktop_display_mode();
  // Both dimensions fail here: 99999 is wider than the display and -7 is negative, so both become
  // the desktop's.
  Window* window = create_gl_window("Bermline test", 99999, -7, 32, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr) << voxa_last_error();
  EXPECT_EQ(window->width, desktop.width);
  EXPECT_EQ(window->height, desktop.height);
  EXPECT_TRUE(log.has("Window size 99999x-7 does not fit the display: using " + std::to_string(desktop.width) + "x" +
                      std::to_string(desktop.height)));
  EXPECT_TRUE(window_size_was_fitted(window, desktop.width, desktop.height));

  switch_mode(window, 320, 240, 0);
  // The comma operator pumps and then sleeps on each pass. The loop is bounded at about two
  // seconds.
  for (int i = 0; i < 200 && window->width != 320; ++i) message_pump(window), SDL_Delay(10);
  EXPECT_EQ(window->width, 320);
  EXPECT_FALSE(window_size_was_fitted(window, 320, 240)) << "a size that fits is the window's own";
  // Only the height overflows. The width stays 320 and the height is cut to desktop.height, so
  // each dimension is fitted on its own.
  switch_mode(window, 320, desktop.height + 500, 0);
  for (int i = 0; i < 200 && window->height != desktop.height; ++i) message_pump(window), SDL_Delay(10);
  EXPECT_EQ(window->height, desktop.height);
  EXPECT_TRUE(window_size_was_fitted(window, 320, desktop.height));
  EXPECT_TRUE(log.has("Window size 320x" + std::to_string(desktop.height + 500) +
                      " does not fit the display: using 320x" + std::to_string(desktop.height)));
  destroy_gl_window(window);
}

TEST_F(WindowTest, KeysCharactersAndMouseButtonsBecomeKeyCodes) {
  push_key(SDL_SCANCODE_RCTRL, true);
  push_key(SDL_SCANCODE_RCTRL, false);
  push_key(SDL_SCANCODE_UP, true);
  push_text("a\xC3\xA9\xE2\x82\xAC");  // a, e acute (233), euro sign (not one byte)
  push_key(SDL_SCANCODE_BACKSPACE, true);
  push_key(SDL_SCANCODE_DELETE, true);
  push_key(SDL_SCANCODE_DELETE, false);
  push_mouse_button(SDL_BUTTON_LEFT, true);
  push_mouse_button(SDL_BUTTON_RIGHT, false);
  push_mouse_button(SDL_BUTTON_MIDDLE, true);
  // Characters follow in push order. 'a' gives 97 and é gives 233, while the euro sign yields no
  // event. Pressing Backspace or Delete adds a character code after the key code (8 and 127), but
  // releases do not. Mouse left, middle and right give 0x2000, 0x2001 and 0x2002.
  EXPECT_EQ(take_events(), (Events{{0x111D, true},
                                   {0x111D, false},
                                   {0x1148, true},
                                   {'a', true},
                                   {233, true},
                                   {0x100E, true},
                                   {8, true},
                                   {0x1153, true},
                                   {127, true},
                                   {0x1153, false},
                                   {0x2000, true},
                                   {0x2002, false},
                                   {0x2001, true}}));
}

TEST_F(WindowTest, EventsAreStampedOnThePlatformClock) {
  push_key(SDL_SCANCODE_A, true);
  long seconds = 0, microseconds = 0;
  platform_clock(&seconds, &microseconds);
  int code = 0;
  bool pressed = false;
  // A deadline ten seconds before the stamp leaves the event queued. The next call, with a later
  // deadline, returns that same event.
  EXPECT_FALSE(next_event_due(window, seconds - 10, microseconds, &code, &pressed));
  ASSERT_TRUE(next_event_due(window, seconds + 10, microseconds, &code, &pressed));
  EXPECT_EQ(code, 0x101E);
}

TEST_F(WindowTest, CloseRequestsQueueCloseAndSetTheFlag) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // The window ID must be this window's for the close event to count as addressed to it.
  close.window.windowID = SDL_GetWindowID(window->sdl_window);
  for (SDL_Event* event : {&quit, &close}) {
    // The flag is reset on each pass, so the second event has to set it on its own.
    window->close_requested = false;
    EXPECT_FALSE(window_close_requested(window));
    ASSERT_EQ(SDL_PushEvent(event), 1);
    EXPECT_EQ(take_events(), (Events{{0xDEAD, true}}));
    EXPECT_TRUE(window_close_requested(window));
  }
}

TEST_F(WindowTest, TheMouseIsARelativeDeviceWithButtons) {
  AxisHandle* x = open_axis(window, "mouse-x");
  // Axes take more than one name form: "Mouse axis 1" is the y axis.
  AxisHandle* y = open_axis(window, "Mouse axis 1");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  int left = 0;
  ASSERT_TRUE(key_code_of_name(window, "mouse-left", &left));
  // The device's button codes start at 0x10000 and are distinct from the 0x2000 range the queue
  // reports.
  EXPECT_GE(left, 0x10000);
  EXPECT_STREQ(name_of_key_code(window, left), "Mouse button 0");

  push_mouse_motion(5, -2);
  push_mouse_motion(7, -1);
  push_mouse_button(SDL_BUTTON_LEFT, true);
  // Motion queues nothing. The left press gives both the queue code 0x2000 and the device's own
  // button code.
  EXPECT_EQ(take_events(), (Events{{0x2000, true}, {left, true}}));
  // A read returns the motion summed since the last read: 5 + 7 = 12 and -2 + -1 = -3. Reading
  // resets the total, so the next read is 0.
  EXPECT_EQ(read_axis(x), 12);
  EXPECT_EQ(read_axis(y), -3);
  EXPECT_EQ(read_axis(x), 0);
  close_axis(x);
  close_axis(y);
}

TEST_F(WindowTest, TheCursorDeviceReadsThePointerInClientPixels) {
  AxisHandle* x = open_axis(window, "cursor-x");
  AxisHandle* y = open_axis(window, "cursor.axis[1]");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  // The cursor device has only two axes and no keys.
  EXPECT_EQ(open_axis(window, "cursor.axis[2]"), nullptr);
  int code = 0;
  EXPECT_FALSE(key_code_of_name(window, "cursor.key[0]", &code));
  SDL_WarpMouseInWindow(window->sdl_window, 37, 21);
  // The warp is only seen after a pump.
  message_pump(window);
  EXPECT_EQ(read_axis(x), 37);
  EXPECT_EQ(read_axis(y), 21);
  close_axis(x);
  close_axis(y);
}

// The pointer moved by another program (a player's mouse through the X
// server, or xdotool) is read in the window's own pixels.
TEST_F(WindowTest, TheCursorFollowsAPointerMovedFromOutside) {
  AxisHandle* x = open_axis(window, "cursor-x");
  AxisHandle* y = open_axis(window, "cursor-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  const int points[][2] = {{50, 40}, {210, 130}};
  for (const auto& p : points) {
    ASSERT_TRUE(move_pointer_from_outside(window->sdl_window, p[0], p[1]));
    int read_x = -1, read_y = -1;
    // The X server delivers the outside move asynchronously. Starting at -1 forces at least one
    // read, and the loop retries up to 200 times 5 ms.
    for (int tries = 0; tries < 200 && (read_x != p[0] || read_y != p[1]); ++tries) {
      SDL_Delay(5);
      message_pump(window);
      read_x = read_axis(x), read_y = read_axis(y);
    }
    EXPECT_EQ(read_x, p[0]);
    EXPECT_EQ(read_y, p[1]);
  }
  close_axis(x);
  close_axis(y);
}

TEST(WindowModes, FullscreenUsesTheChosenModeAndSwitchesToAWindowAndBack) {
  display_kit::CapturedLog log;
  // 1000x700 with the fullscreen flag selects a display mode at least that large, not a window of
  // that size.
  Window* window =
      create_gl_window("Bermline test", 1000, 700, WINDOW_FULLSCREEN | 32, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr) << voxa_last_error();
  // Under Xvfb the only mode at least 1000 x 700 is the desktop's.
  DisplayMode desktop = desktop_display_mode();
  EXPECT_TRUE(window->fullscreen);
  EXPECT_EQ(window->fullscreen_width, desktop.width);
  EXPECT_EQ(window->fullscreen_height, desktop.height);

  // Yields (-1,-1) when begin_frame refuses. Otherwise it ends the frame, so frame_lock is free
  // for the next call.
  auto frame_size = [&] {
    FrameInfo* frame = begin_frame(window);
    if (!frame) return std::pair(-1, -1);
    std::pair size(frame->width, frame->height);
    end_frame(window);
    return size;
  };
  // Until the frames and the size events both show the size.
  auto pump_until_size = [&](int width, int height) {
    // Both the frame size and the window fields must match, since they can update on different
    // pumps.
    for (int i = 0; i < 200 && (frame_size() != std::pair(width, height) ||
                                window->width != width || window->height != height);
         ++i) {
      message_pump(window);
      SDL_Delay(10);
    }
    return frame_size();
  };
  EXPECT_EQ(pump_until_size(desktop.width, desktop.height),
            std::pair(desktop.width, desktop.height));

  switch_mode(window, 320, 240, 0);
  EXPECT_EQ(pump_until_size(320, 240), std::pair(320, 240));
  EXPECT_FALSE(window->fullscreen);
  EXPECT_TRUE(log.has("WM_SIZE message 320x240"));

  // 0x0 with the fullscreen flag returns to the desktop-sized mode.
  switch_mode(window, 0, 0, WINDOW_FULLSCREEN);
  EXPECT_EQ(pump_until_size(desktop.width, desktop.height),
            std::pair(desktop.width, desktop.height));
  EXPECT_TRUE(window->fullscreen);
  destroy_gl_window(window);
}
