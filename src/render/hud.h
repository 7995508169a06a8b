// The in-race heads-up display of the viewed rider: the tachometer with its
// needle, the gear indicator, the pitboard (number, lap and position, gap,
// last and best lap), the lapping warning across the top and the lean
// indicator.
#pragma once

#include "render/text.h"

// The display's pictures, loaded once at start-up (after the fonts).
struct HudPictures {
  int tach = 0, shifter = 0, pitboard = 0, title = 0;
};
void load_hud_pictures();
const HudPictures& hud_pictures();

// Draws the display of the rider in `slot`; nothing when the slot has no bike.
void draw_hud(int slot);

// Where the pieces go on the overlay's screen. They are sized by the
// screen's height, and on screens under 600 pixels high they keep the size
// they have at 600, so the writing stays readable.
struct HudLayout {
  double tach_x = 0, tach_y = 0, tach_scale = 0;              // dial centre, dial radius
  double gear_x = 0, gear_y = 0, gear_side = 0;               // indicator centre and side
  double board_x = 0, board_y = 0, board_scale = 0;           // board picture's lower-left and side
  double banner_height = 0;                                   // text height of the lapping warning
  double lean_radius = 0;                                     // outer radius of the lean arc
};
HudLayout hud_layout(const Overlay& overlay);

// Where each pitboard line is written: the number, the lap and position,
// the gap, the last lap and the best lap.
enum PitboardLine { BOARD_NUMBER, BOARD_PLACE, BOARD_GAP, BOARD_LAST, BOARD_BEST, BOARD_LINES };
TextPlace pitboard_line(const HudLayout& layout, int line);
