#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/stop_signals.h"

namespace {

// Removes a variable for the test's duration.
struct UnsetVariable {
  std::string name;
  std::optional<std::string> saved;
  explicit UnsetVariable(const char* variable) : name(variable) {
    if (const char* value = std::getenv(variable)) saved = value;
    unsetenv(variable);
  }
  ~UnsetVariable() {
    if (saved) setenv(name.c_str(), saved->c_str(), 1);
  }
};

}  // namespace

TEST(MessageBox, WithoutADisplayTheTextGoesToStandardError) {
  UnsetVariable x11("DISPLAY");
  UnsetVariable wayland("WAYLAND_DISPLAY");
  EXPECT_FALSE(show_sdl_message_box("Error", "Out of virtual memory"));
  install_message_box_handler();
  testing::internal::CaptureStderr();
  voxa_message_box("Problem starting Bermline", "Can't find game data\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Problem starting Bermline: Can't find game data\n");
  set_message_box_handler(nullptr);
}

// With nobody there to press OK, a stop signal closes the box: the box
// would otherwise keep the program from ending.
TEST(MessageBox, AStopSignalClosesTheBox) {
  ASSERT_TRUE(display_present()) << "runs on a display (Xvfb)";
  install_stop_signals();
  std::thread signal_later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    raise(SIGTERM);
  });
  // Without the signal this call would never come back.
  EXPECT_TRUE(show_sdl_message_box("Bermline test box", "Nobody will press OK"));
  signal_later.join();
  EXPECT_TRUE(stop_signal_received());
  install_stop_signals();  // lowers the flag again
  EXPECT_FALSE(stop_signal_received());
}
