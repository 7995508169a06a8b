// Where a menu page goes on a screen of a given size: the panel, the title,
// the rows shown (a window that follows the cursor when a page has more
// rows than fit) and the room left for the page's own lines.
#pragma once

#include <vector>

#include "ui/menu.h"

struct MenuLayout {
  double row_height = 0, text_height = 0, note_height = 0, pad = 0;
  double panel_x0 = 0, panel_y0 = 0, panel_x1 = 0, panel_y1 = 0;
  double title_top = 0, rows_top = 0;
  double extras_top = 0, extras_bottom = 0;
  int first_row = 0, visible_rows = 0;
  std::vector<MenuRowRect> rects;  // every row, in row order; rows not shown are empty
};

// Lays a page out in window pixels. `first_row` is the first row shown
// before and after: it moves only as far as keeps `cursor_row` on screen.
// `title_art`: the title picture is behind the menu.
MenuLayout layout_menu_page(int page, const std::vector<MenuRow>& rows, int width, int height, int cursor_row,
                            int* first_row, bool title_art);
