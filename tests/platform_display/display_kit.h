// Helpers of the display tests: a log file to read back, and SDL set up so
// that no real hardware is needed.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "testkit.h"

namespace display_kit {

// Points the log at a scratch file; lines() gives what was logged since,
// without the time prefixes.
struct CapturedLog {
  std::string path;
  CapturedLog() {
    unsetenv("VOXA_LOGFILE");
    voxa_log_reset();
    path = testkit::scratch_dir("log") + "lastlog.txt";
    voxa_log("VOXA_LOGFILE=%s", path.c_str());
  }
  ~CapturedLog() { voxa_log_reset(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::istringstream in(testkit::read_file(path));
    for (std::string line; std::getline(in, line);) {
      size_t end = line.find("] ");
      lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return lines;
  }
  bool has(const std::string& line) const {
    for (const std::string& logged : lines())
      if (logged == line) return true;
    return false;
  }
  // Where a line first appears, or -1.
  int index_of(const std::string& line) const {
    std::vector<std::string> all = lines();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == line) return static_cast<int>(i);
    return -1;
  }
};

// Joystick events reach an unfocused window; no real controllers are asked.
inline void use_virtual_hardware() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
}

// Plugs in a virtual gamepad (the joystick system must be started) and
// opens it, so the test can move its axes; null, with a failure, when SDL
// refuses.
inline SDL_Joystick* plug_in_virtual_pad(const char* name, int axes, int buttons, int hats = 0) {
  SDL_VirtualJoystickDesc description{};
  description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  description.naxes = static_cast<Uint16>(axes);
  description.nbuttons = static_cast<Uint16>(buttons);
  description.nhats = static_cast<Uint16>(hats);
  description.name = name;
  const int index = SDL_JoystickAttachVirtualEx(&description);
  EXPECT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  EXPECT_NE(joystick, nullptr) << SDL_GetError();
  return joystick;
}

// Closes a pad opened by plug_in_virtual_pad and takes every virtual pad
// out again.
inline void unplug_virtual_pads(SDL_Joystick* opened) {
  if (opened) SDL_JoystickClose(opened);
  while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(0)) SDL_JoystickDetachVirtual(0);
}

}  // namespace display_kit
