// Where the heads-up display's pieces go on screens of the sizes players
// use: inside the screen, apart from each other, and the pitboard's writing
// large enough to read.
#include "render/hud.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Rect {
  double x0, y0, x1, y1;
};

bool inside(const Rect& r, const Overlay& o) {
  return r.x0 >= -o.half_width && r.x1 <= o.half_width && r.y0 >= -o.half_height && r.y1 <= o.half_height;
}

TEST(HudLayout, PiecesStayOnScreenApartAndReadable) {
  const struct {
    int width, height;
  } screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1080}, {3840, 2160}};
  for (const auto& s : screens) {
    Overlay o;
    o.width = s.width;
    o.height = s.height;
    o.half_height = 0.6;
    o.half_width = o.half_height * s.width / s.height;
    o.pixel = 2 * o.half_height / s.height;
    const HudLayout l = hud_layout(o);
    const double gear = l.gear_side / 2;
    const Rect tach{l.tach_x - l.tach_scale, l.tach_y - l.tach_scale, l.tach_x + l.tach_scale, l.tach_y + l.tach_scale};
    const Rect shifter{l.gear_x - gear, l.gear_y - gear, l.gear_x + gear, l.gear_y + gear};
    // The board shows its picture's rows 0.1875 to 0.875 from the top.
    const Rect board{l.board_x, l.board_y + 0.125 * l.board_scale, l.board_x + l.board_scale,
                     l.board_y + 0.8125 * l.board_scale};
    EXPECT_TRUE(inside(tach, o)) << s.width << "x" << s.height;
    EXPECT_TRUE(inside(shifter, o)) << s.width << "x" << s.height;
    EXPECT_TRUE(inside(board, o)) << s.width << "x" << s.height;
    EXPECT_LT(std::max(tach.x1, shifter.x1), board.x0) << s.width << "x" << s.height;
    // Tucked into the top corners.
    EXPECT_LT(o.half_height - tach.y1, 0.05 * o.half_height) << s.width << "x" << s.height;
    EXPECT_LT(o.half_height - board.y1, 0.05 * o.half_height) << s.width << "x" << s.height;
    for (int line = 0; line < BOARD_LINES; ++line) {
      const TextPlace place = pitboard_line(l, line);
      EXPECT_GE(place.height / o.pixel, 12.5) << "line " << line << " at " << s.width << "x" << s.height;
      EXPECT_GE(place.y - place.height, board.y0) << "line " << line << " at " << s.width << "x" << s.height;
      EXPECT_LE(place.y, board.y1) << "line " << line << " at " << s.width << "x" << s.height;
    }
  }
}

}  // namespace
