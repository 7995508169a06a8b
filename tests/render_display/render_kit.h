// Helpers of the renderer's display tests: a small real window with its
// OpenGL context, and pictures read back from the frame buffer.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/settings.h"
#include "display_kit.h"
#include "platform/input.h"
#include "platform/window.h"
#include "render/gl_api.h"

namespace render_kit {

// Sets a Yes / No setting.
inline void choose(SettingItem& item, bool yes) {
  for (size_t k = 0; k < item.options.size(); ++k)
    if (item.options[k] == (yes ? "Yes" : "No")) item.current = static_cast<int>(k);
  ASSERT_STREQ(item.choice(), yes ? "Yes" : "No");
}

inline Window* open_window(int width, int height) {
  display_kit::use_virtual_hardware();
  Window* window = create_gl_window("Bermline render test", width, height, 32, 8, 24, 8, 0);
  EXPECT_NE(window, nullptr) << voxa_last_error();
  return window;
}

// A new window on Xvfb takes a moment to be mapped, and what is drawn into
// its back buffer before that is lost. Waits until a cleared back buffer
// reads back whole; returns the tries it took, 0 when it never did.
inline int wait_until_drawable(Window* window, int width, int height) {
  for (int attempt = 1; attempt <= 300; ++attempt) {
    message_pump(window);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    uint8_t corners[2][4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corners[0]);
    glReadPixels(width - 1, height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corners[1]);
    if (corners[0][1] == 255 && corners[0][0] == 0 && corners[1][1] == 255 && corners[1][0] == 0) return attempt;
    SDL_Delay(10);
  }
  return 0;
}

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// The back buffer as read after drawing (rows from the bottom, as OpenGL
// numbers them; `at` takes y from the top of the screen).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
  }
  // The mean colour of a rectangle (x0 .. x1, y0 .. y1 exclusive, from the top).
  Rgb mean(int x0, int y0, int x1, int y1) const {
    Rgb m;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        m.r += at(x, y)[0], m.g += at(x, y)[1], m.b += at(x, y)[2];
      }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
  }
  // Pixels of a rectangle whose colour differs from `other`'s by more than
  // `tolerance` in some channel.
  int differing(const Picture& other, int x0, int y0, int x1, int y1, int tolerance = 8) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t *a = at(x, y), *b = other.at(x, y);
        for (int k = 0; k < 3; ++k)
          if (std::abs(a[k] - b[k]) > tolerance) {
            ++n;
            break;
          }
      }
    return n;
  }
  // How much the picture changes from each pixel to its right-hand
  // neighbour, on average over a rectangle: fine texture scores high,
  // flat or blurred ground low.
  double detail(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x + 1 < x1; ++x, ++n)
        for (int k = 0; k < 3; ++k) sum += std::abs(at(x, y)[k] - at(x + 1, y)[k]);
    return n ? sum / n : 0;
  }
};

inline Picture read_picture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
  return p;
}

inline double colour_distance(const Rgb& a, const Rgb& b) {
  return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

}  // namespace render_kit
