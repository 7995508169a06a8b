/*
 * Tests the pure choices behind the display settings: which fullscreen mode suits a requested
 * size, how a window size is clamped to the display, how the system's modes are filtered and
 * logged, and which labels the video mode menu offers. The mode-list builder logs every mode it
 * sees, so a captured log is compared line by line. The last test reads the live list that SDL
 * reports.
 */
#include "platform/display_modes.h"

#include <gtest/gtest.h>

#include "display_kit.h"

// The modes are listed out of size order, so the choice cannot depend on position except on ties.
TEST(FullscreenMode, SmallestModeThatHoldsTheRequestedSize) {
  const DisplayMode desktop{1600, 1200, 32};
  const std::vector<DisplayMode> modes = {
      {1280, 1024, 32}, {1024, 768, 32}, {800, 600, 32}, {1152, 640, 32}, {1100, 710, 32}};
  const struct {
    int width, height;
    // The expected choice is the mode with the smallest width plus height among those at least as
    // wide and as tall as requested. For 1000x700 that is 1024+768=1792 against 1100+710=1810,
    // although 1100x710 has the smaller area, so the measure is the sum.
    DisplayMode chosen;
  } cases[] = {
      {1000, 700, {1024, 768, 32}},  // 1024+768 beats 1100+710 and 1280+1024
      {1024, 768, {1024, 768, 32}},  // an exact fit
      {1100, 640, {1152, 640, 32}},  // 1152+640 ties 1024+768's sum but 1024 is too narrow
      {640, 480, {800, 600, 32}},
      {1281, 100, desktop},  // nothing wide enough
      {0, 768, desktop},     // 0 means the desktop
      {1024, 0, desktop},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_fullscreen_mode(modes, c.width, c.height, desktop), c.chosen)
        << c.width << "x" << c.height;

  // On ties the first listed wins.
  const std::vector<DisplayMode> tied = {{1100, 700, 16}, {1000, 800, 32}, {1050, 750, 24}};
  // All three sums are 1800 and all three hold 1000x700, so the first is chosen whatever its
  // depth.
  EXPECT_EQ(choose_fullscreen_mode(tied, 1000, 700, desktop), (DisplayMode{1100, 700, 16}));
  // An empty list falls back to the desktop mode.
  EXPECT_EQ(choose_fullscreen_mode({}, 640, 480, desktop), desktop);
}

// Each dimension that is negative or larger than the display becomes the display's dimension, and
// clamped reports whether either one changed: -7 becomes 1024 and -1 becomes 1280. A zero width
// takes the whole display size without clamping, even when the height is out of range.
TEST(WindowFit, SizesTheDisplayCannotHoldBecomeTheDisplays) {
  const DisplayMode display{1280, 1024, 24};
  const struct {
    int width, height;
    WindowFit fit;
  } cases[] = {
      {640, 480, {640, 480, false}},       {1280, 1024, {1280, 1024, false}},
      {99999, -7, {1280, 1024, true}},     {2000, 600, {1280, 600, true}},
      {800, 1025, {800, 1024, true}},      {-1, 300, {1280, 300, true}},
      {0, 0, {1280, 1024, false}},  // 0 means the desktop, as always
      {0, 99999, {1280, 1024, false}},
  };
  for (const auto& c : cases) {
    const WindowFit fit = fit_window_size(c.width, c.height, display);
    EXPECT_EQ(fit.width, c.fit.width) << c.width << "x" << c.height;
    EXPECT_EQ(fit.height, c.fit.height) << c.width << "x" << c.height;
    EXPECT_EQ(fit.clamped, c.fit.clamped) << c.width << "x" << c.height;
  }
}

// The desktop is logged as "Registry mode" and listed first. 1280x1024x24@75 repeats the desktop's
// size and depth, so it is neither listed nor logged. 1024x768x24@85 repeats an earlier entry and
// is skipped silently. The 12-bit mode is logged as ignored. Refresh rates appear only in the log.
TEST(DisplayModeList, DesktopFirstDuplicatesSkippedOtherDepthsIgnored) {
  display_kit::CapturedLog log;
  const SystemMode desktop{1280, 1024, 24, 60};
  const std::vector<SystemMode> system = {
      {1280, 1024, 24, 75}, {1024, 768, 24, 60}, {1024, 768, 12, 60},
      {800, 600, 16, 60},   {1024, 768, 24, 85}, {640, 480, 32, 60},
  };
  std::vector<DisplayMode> list = build_display_mode_list(&desktop, system);
  EXPECT_EQ(list, (std::vector<DisplayMode>{
                      {1280, 1024, 24}, {1024, 768, 24}, {800, 600, 16}, {640, 480, 32}}));
  std::vector<std::string> lines = log.lines();
  // The first two captured lines are the log file's own banner.
  lines.erase(lines.begin(), lines.begin() + 2);  // log file banner
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Registry mode is 1280x1024x24@60hz", "Found mode 1024x768x24@60hz",
                       "Found mode 1024x768x12@60hz (ignored)", "Found mode 800x600x16@60hz",
                       "Found mode 640x480x32@60hz"}));
}

// A desktop of depth 30 is logged as ignored and not listed, while the same size at depth 32 is
// kept. A null desktop with no modes gives an empty list.
TEST(DisplayModeList, ADesktopOfAnotherDepthIsNotListed) {
  display_kit::CapturedLog log;
  const SystemMode desktop{1920, 1080, 30, 144};
  std::vector<DisplayMode> list = build_display_mode_list(&desktop, {{1920, 1080, 32, 60}});
  EXPECT_EQ(list, (std::vector<DisplayMode>{{1920, 1080, 32}}));
  EXPECT_TRUE(log.has("Registry mode is 1920x1080x30@144hz (ignored)"));
  EXPECT_EQ(build_display_mode_list(nullptr, {}), std::vector<DisplayMode>{});
}

// Two fixed entries come first, then a "WxH" label for each mode matching the first mode's depth,
// so 800x600x16 is left out.
TEST(VideoModeMenu, ModesAsDeepAsTheFirstOne) {
  const std::vector<DisplayMode> modes = {{1280, 1024, 24}, {800, 600, 16}, {1024, 768, 24}};
  EXPECT_EQ(video_mode_labels(modes),
            (std::vector<std::string>{"Default Fullscreen", "Windowed", "1280x1024", "1024x768"}));
  EXPECT_EQ(video_mode_labels({}), (std::vector<std::string>{"Default Fullscreen", "Windowed"}));
}

// Under Xvfb the one screen is the desktop mode, listed first.
TEST(DisplayModeList, SdlListsTheDesktopModeFirst) {
  const std::vector<DisplayMode>& modes = display_modes();
  ASSERT_FALSE(modes.empty());
  DisplayMode desktop = desktop_display_mode();
  EXPECT_EQ(modes.front(), desktop);
  EXPECT_GT(desktop.width, 0);
  // The same address on a second call shows the list is built once and then kept.
  EXPECT_EQ(&display_modes(), &modes);
}
