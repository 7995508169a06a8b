#include "ui/menu_layout.h"

#include <algorithm>
#include <cmath>

#include "ui/menu_game.h"

namespace {

// The room a page's own lines take below its rows, in row heights; pages
// with tables (the standings, the riders on the server) take all that is
// left.
constexpr double FILL_REST = -1;

double extras_rows(int page) {
  switch (page) {
    case MENU_PAGE_MAIN: return 2.8;
    case MENU_PAGE_CHOOSER:
    case MENU_PAGE_PLAYBACK:
    case MENU_PAGE_SERIES_LIST:
    case MENU_PAGE_CONTROLS: return 1.3;
    case MENU_PAGE_GRAPHICS: return 6.6;
    case MENU_PAGE_SERIES: return FILL_REST;
    case MENU_PAGE_MULTIPLAYER: return menu_game().connected() ? FILL_REST : 1.3;
    default: return 0.3;
  }
}

}  // namespace

MenuLayout layout_menu_page(int page, const std::vector<MenuRow>& rows, int width, int height, int cursor_row,
                            int* first_row, bool title_art) {
  MenuLayout l;
  // Empty rows at the end of a list page take no room.
  int count = static_cast<int>(rows.size());
  while (count > 1 && rows[static_cast<size_t>(count - 1)].kind == ROW_EMPTY) --count;
  // Rows about 1/27 of the screen high: 18 pixels at 480 lines, 40 at 1080.
  const double rh = std::clamp(std::round(height / 27.0), 12.0, 48.0);
  l.row_height = rh;
  l.text_height = std::round(rh * 0.72);
  l.note_height = std::round(rh * 0.62);
  l.pad = std::round(rh * 0.5);
  const double margin = std::round(rh * 0.5);
  const double panel_w = std::min(width - 2 * margin, rh * (page == MENU_PAGE_MAIN ? 24 : 32));
  l.panel_x0 = std::round((width - panel_w) / 2);
  l.panel_x1 = l.panel_x0 + std::round(panel_w);
  // Over the title picture the main page leaves the picture's name in view
  // and needs no title of its own.
  const bool below_art = page == MENU_PAGE_MAIN && title_art;
  const double title_block = std::round(rh * (below_art ? 0.4 : 2.2));

  const double wanted_extras = extras_rows(page);
  const bool fill = wanted_extras == FILL_REST;
  const double extras = fill ? 0 : std::round(wanted_extras * rh);
  const double room = height - 2 * margin - 2 * l.pad - title_block - extras - (fill ? 4 * rh : 0);
  l.visible_rows = std::clamp(static_cast<int>(std::floor(room / rh)), 1, std::max(count, 1));

  int first = std::clamp(*first_row, 0, std::max(count - l.visible_rows, 0));
  cursor_row = std::min(cursor_row, count - 1);
  if (cursor_row < first) first = cursor_row;
  if (cursor_row >= first + l.visible_rows) first = cursor_row - l.visible_rows + 1;
  first = std::clamp(first, 0, std::max(count - l.visible_rows, 0));
  *first_row = l.first_row = first;

  const double shown = std::min(l.visible_rows, count) * rh;
  const double panel_h = fill ? height - 2 * margin : 2 * l.pad + title_block + shown + extras;
  // Over the title picture a page that fits goes below the picture's name.
  const double centred = (height - panel_h) / 2;
  const double under_name = height * 0.33;
  l.panel_y0 = std::round(std::max(margin, title_art && under_name + panel_h <= height - margin
                                               ? under_name
                                               : below_art ? height - margin - panel_h : centred));
  l.panel_y1 = l.panel_y0 + std::round(panel_h);
  l.title_top = l.panel_y0 + l.pad * 1.2;
  l.rows_top = l.panel_y0 + l.pad + title_block;
  l.extras_top = l.rows_top + shown;
  l.extras_bottom = l.panel_y1 - l.pad;

  const bool scrolls = l.visible_rows < count;
  const double x0 = l.panel_x0 + l.pad, x1 = l.panel_x1 - l.pad - (scrolls ? std::round(rh * 0.5) : 0);
  l.rects.assign(rows.size(), MenuRowRect());
  for (int i = first; i < first + l.visible_rows && i < count; ++i) {
    MenuRowRect& r = l.rects[static_cast<size_t>(i)];
    if (rows[static_cast<size_t>(i)].kind == ROW_EMPTY) continue;
    r.x0 = static_cast<int>(x0);
    r.x1 = static_cast<int>(x1);
    r.y0 = static_cast<int>(l.rows_top + (i - first) * rh);
    r.y1 = static_cast<int>(l.rows_top + (i - first + 1) * rh);
    if (rows[static_cast<size_t>(i)].kind == ROW_NUMBER) {
      r.slider0 = static_cast<int>(x0 + (x1 - x0) * 0.47);
      r.slider1 = static_cast<int>(x0 + (x1 - x0) * 0.75);
    }
  }
  return l;
}
