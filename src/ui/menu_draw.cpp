// Drawing the menu: a panel over the darkened race (or the title picture),
// the page title, the rows with the cursor row lit, sliders for numbers and
// values right-aligned, and each page's own lines below its rows (the
// standings, driver information, the riders on the server). Every row's
// rectangle is kept for the pointer's hit tests.
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/settings.h"
#include "race/demo_list.h"
#include "race/points_series.h"
#include "race/race_session.h"
#include "render/gl_caps.h"
#include "render/text.h"
#include "track/track.h"
#include "ui/menu_game.h"
#include "ui/menu_internal.h"
#include "ui/menu_layout.h"

namespace {

// Colours are RGBA from 0 to 1; the race backdrop darkens the scene more than the title backdrop
// does, so the title picture stays visible.
const float BACKDROP_RACE[4] = {0, 0, 0, 0.55f};
const float BACKDROP_TITLE[4] = {0, 0, 0, 0.2f};
const float PANEL[4] = {0.04f, 0.05f, 0.09f, 0.9f};
const float ACCENT[4] = {0.96f, 0.55f, 0.12f, 1};
const float CURSOR_BAND[4] = {0.96f, 0.55f, 0.12f, 0.92f};
const float SHADE[4] = {1, 1, 1, 0.05f};
const float SLIDER_TRACK[4] = {1, 1, 1, 0.2f};
const float SLIDER_FILL[4] = {0.96f, 0.62f, 0.2f, 1};
const float SLIDER_FILL_LIT[4] = {1, 0.95f, 0.85f, 1};
const float KNOB[4] = {1, 1, 1, 1};
const float SCROLL_TRACK[4] = {1, 1, 1, 0.12f};
const float SCROLL_THUMB[4] = {0.96f, 0.55f, 0.12f, 0.8f};
const float TITLE_TEXT[4] = {1, 0.8f, 0.35f, 1};
const float LABEL_TEXT[4] = {0.9f, 0.92f, 0.96f, 1};
const float BACK_TEXT[4] = {0.68f, 0.74f, 0.84f, 1};
const float VALUE_TEXT[4] = {1, 0.86f, 0.5f, 1};
const float LIT_TEXT[4] = {1, 1, 1, 1};
const float NOTE_TEXT[4] = {0.7f, 0.72f, 0.78f, 1};
const float HEAD_TEXT[4] = {1, 0.78f, 0.25f, 1};
const float PLAYER_TEXT[4] = {0.75f, 0.75f, 1, 1};
const float WHITE[4] = {1, 1, 1, 1};
const float CARET[4] = {1, 1, 1, 0.9f};
const float CHAT_BAND[4] = {0, 0, 0, 0.55f};

// Pixels (y down) into overlay units.
double ox(const Overlay& o, double px) { return -o.half_width + px * o.pixel; }
double oy(const Overlay& o, double py) { return o.half_height - py * o.pixel; }

void band(const float colour[4], double x0, double y0, double x1, double y1) {
  const Overlay& o = overlay();
  // Because y flips, the pixel rectangle's lower edge y1 becomes the overlay band's bottom and y0
  // its top.
  draw_band(colour, ox(o, x0), oy(o, y1), ox(o, x1), oy(o, y0));
}

// One line of text with its top at `top`, `height` pixels high, cut to
// `room` pixels; returns the width drawn in pixels.
double text_at(const float colour[4], const std::string& s, double x, double top, double height, double room,
               TextAlign align = ALIGN_LEFT) {
  const Overlay& o = overlay();
  TextPlace place;
  place.x = ox(o, x);
  place.y = oy(o, top);
  place.height = height * o.pixel;
  place.max_width = room > 0 ? room * o.pixel : 0;
  place.align = align;
  // The drawn width comes back in overlay units and is divided by pixel to give pixels, which
  // callers use to place what follows, such as the chat input after its prompt.
  return draw_text_line(place, colour, s.c_str()) / o.pixel;
}

// Pixel width of the text at `height` pixels, found by scaling text_width's result by the height.
double text_px(const std::string& s, double height) { return text_width(s.c_str()) * height; }

void draw_slider(const MenuRowRect& r, const SettingItem& item, double rh, bool lit) {
  const double mid = (r.y0 + r.y1) * 0.5, thick = std::max(2.0, rh * 0.14);
  band(SLIDER_TRACK, r.slider0, mid - thick / 2, r.slider1, mid + thick / 2);
  const double span = item.maximum - item.minimum;
  // The filled share of the track: for a range of 0 to 10 and a value of 2.5 it is 0.25.
  // Out-of-range values are clamped so the knob stays on the track, and an empty or inverted range
  // puts the knob at the left end.
  const double share = span > 0 ? std::clamp((item.value - item.minimum) / span, 0.0, 1.0) : 0;
  const double at = r.slider0 + share * (r.slider1 - r.slider0);
  band(lit ? SLIDER_FILL_LIT : SLIDER_FILL, r.slider0, mid - thick / 2, at, mid + thick / 2);
  // The knob is at least 3 pixels wide and stands 0.6 row heights tall, centred on the track.
  const double knob = std::max(3.0, rh * 0.18);
  band(KNOB, at - knob / 2, mid - rh * 0.3, at + knob / 2, mid + rh * 0.3);
}

void draw_row(const MenuLayout& l, const MenuRow& row, const MenuRowRect& r, bool lit) {
  const double rh = l.row_height, th = l.text_height;
  // Text is centred vertically in the row, and labels and values keep 0.4 row heights from the
  // row's sides.
  const double top = r.y0 + (rh - th) * 0.5;
  const double left = r.x0 + rh * 0.4, right = r.x1 - rh * 0.4;
  if (lit) band(CURSOR_BAND, r.x0, r.y0, r.x1, r.y1);
  const float* label_colour = lit ? LIT_TEXT : row.back ? BACK_TEXT : LABEL_TEXT;
  const float* value_colour = lit ? LIT_TEXT : VALUE_TEXT;
  switch (row.kind) {
    case ROW_ACTION:
      text_at(label_colour, row.label, left, top, th, right - left);
      break;
    case ROW_NUMBER:
      // The label stops 0.6 row heights before the slider, and the value's room starts 0.6 after
      // the slider's right end, so neither text runs into it.
      text_at(label_colour, row.label, left, top, th, r.slider0 - left - rh * 0.6);
      draw_slider(r, *row.item, rh, lit);
      text_at(value_colour, row.value, right, top, th, right - r.slider1 - rh * 0.6, ALIGN_RIGHT);
      break;
    case ROW_CHOICE:
    case ROW_BINDING:
    case ROW_TEXT: {
      // The label gets the left 45% of the row and the right-aligned value the rest; a lit choice
      // is shown between arrows.
      const double split = r.x0 + (r.x1 - r.x0) * 0.45;
      text_at(label_colour, row.label, left, top, th, split - left - rh * 0.4);
      std::string value = row.value;
      if (row.kind == ROW_CHOICE && lit) value = "< " + value + " >";
      const double width = text_at(value_colour, value, right, top, th, right - split, ALIGN_RIGHT);
      if (row.kind == ROW_TEXT && lit) {
        // The caret: a bar where text goes in, a box over the character an
        // overwrite replaces.
        const MenuUi& ui = menu_ui();
        // The caret is at the stored position when this item is the one being edited, clamped to
        // the text. Otherwise it rests at the end in insert mode and at the start in overwrite
        // mode.
        const int caret = ui.caret_item == row.item ? std::clamp(ui.caret, 0, static_cast<int>(row.value.size()))
                                                    : (row.insert ? static_cast<int>(row.value.size()) : 0);
        // The right-aligned value's left edge is its right end minus the drawn width, or minus the
        // full room if the width reports more. The caret's x is that edge plus the width of the
        // text before the caret.
        const double start = right - std::min(width, right - split);
        const double at = start + text_px(row.value.substr(0, static_cast<size_t>(caret)), th);
        if (row.insert) {
          band(CARET, at, top, at + std::max(2.0, th * 0.1), top + th);
        } else {
          // The overwrite underline is as wide as the character under the caret, or half a text
          // height when the caret is past the end.
          const double w = caret < static_cast<int>(row.value.size())
                               ? text_px(row.value.substr(static_cast<size_t>(caret), 1), th)
                               : th * 0.5;
          band(CARET, at, top + th * 0.92, at + w, top + th * 1.04);
        }
      }
      // A lit binding row is shaded while any binding waits for its key or axis.
      if (row.kind == ROW_BINDING && menu_game().binding_waiting() && lit) band(SHADE, r.x0, r.y0, r.x1, r.y1);
      break;
    }
    case ROW_EMPTY:
      break;
  }
}

void draw_list_page_note(const MenuLayout& l, int list_page, int entries, const char* none) {
  // Pages round up and are never fewer than one: 41 entries at 20 a page make 3 pages. With no
  // entries the `none` text is shown instead of the note.
  const int pages = std::max((entries + MENU_LIST_ROWS - 1) / MENU_LIST_ROWS, 1);
  char line[64];
  std::snprintf(line, sizeof line, "Page %d of %d", list_page + 1, pages);
  const double th = l.note_height;
  text_at(NOTE_TEXT, entries == 0 ? none : line, l.panel_x1 - l.pad, l.extras_top, th, 0, ALIGN_RIGHT);
}

void draw_main_extras(const MenuLayout& l) {
  const double th = l.note_height, mid = (l.panel_x0 + l.panel_x1) * 0.5, room = l.panel_x1 - l.panel_x0 - l.pad;
  const double top = l.extras_top + l.row_height * 0.4;
  text_at(NOTE_TEXT, "Although this software depicts real objects and places, it is not", mid, top, th, room,
          ALIGN_CENTRE);
  text_at(NOTE_TEXT, "endorsed by or affiliated with any of the subjects depicted.", mid, top + th * 1.25, th, room,
          ALIGN_CENTRE);
}

// The championship table below the series page's rows.
void draw_series_extras(const MenuLayout& l) {
  const MenuUi& ui = menu_ui();
  // With no series chosen (-1) or an index past the list, no table is drawn.
  if (ui.series < 0 || ui.series >= static_cast<int>(series_list.size())) return;
  // The table is built for the player's number setting; rows it flags as the player's are drawn in
  // PLAYER_TEXT below.
  const SeriesTable table = series_table(series_list[static_cast<size_t>(ui.series)], settings.number.text);
  const double th = l.note_height, line = th * 1.3;
  const double x0 = l.panel_x0 + l.pad, x1 = l.panel_x1 - l.pad;
  double y = l.extras_top + l.row_height * 0.3;
  text_at(TITLE_TEXT, table.title, (x0 + x1) * 0.5, y, th * 1.1, x1 - x0, ALIGN_CENTRE);
  y += line * 1.3;
  // Columns: the number, the total, then the rounds sharing the rest.
  const double number_w = th * 3.2, total_w = th * 3.6;
  // The heads are the number, the total, then one per round. The width left after both fixed
  // columns and a gap of one text height is shared equally, so 400 pixels over 4 rounds gives 100
  // each.
  const int rounds = std::max(static_cast<int>(table.heads.size()) - 2, 0);
  const double round_w = rounds > 0 ? (x1 - x0 - number_w - total_w - th) / rounds : 0;
  auto draw_cells = [&](const float* colour, const std::vector<std::string>& cells, double top) {
    for (size_t c = 0; c < cells.size(); ++c) {
      double right;
      double room;
      if (c == 0) {
        right = x0 + number_w;
        room = number_w;
      } else if (c == 1) {
        right = x0 + number_w + total_w;
        room = total_w - th * 0.3;
      } else {
        // Each round column is right-aligned at its own right edge: column 2 ends one round width
        // past the gap after the total, and column 3 ends two widths past it.
        right = x0 + number_w + total_w + th + (static_cast<double>(c) - 1) * round_w;
        room = round_w - th * 0.3;
      }
      text_at(colour, cells[c], right, top, th, room, ALIGN_RIGHT);
    }
  };
  draw_cells(HEAD_TEXT, table.heads, y);
  y += line;
  // At least one standings row is drawn, even when the space below the heads holds less than one
  // line.
  const int fit = std::max(static_cast<int>((l.extras_bottom - y) / line), 1);
  const int count = static_cast<int>(table.rows.size());
  // The top is clamped so the last screenful is full: with 30 rows and 12 fitting, the top ranges
  // from 0 to 18.
  const int first = std::clamp(ui.series_table_top, 0, std::max(count - fit, 0));
  for (int k = first; k < count && k < first + fit; ++k, y += line) {
    const SeriesTableRow& row = table.rows[static_cast<size_t>(k)];
    // Odd rows get a faint band that starts a tenth of a line above the text.
    if (k % 2 == 1) band(SHADE, x0, y - line * 0.1, x1, y + line * 0.9);
    std::vector<std::string> cells{row.label, std::to_string(row.total)};
    cells.insert(cells.end(), row.rounds.begin(), row.rounds.end());
    draw_cells(row.player ? PLAYER_TEXT : WHITE, cells, y);
  }
  if (count > fit) {
    char more[64];
    // Drawn only when rows are cut off; it reads, for example, "13-24 of 30".
    std::snprintf(more, sizeof more, "%d-%d of %d (Page Up/Page Down)", first + 1, std::min(first + fit, count), count);
    text_at(NOTE_TEXT, more, x1, y, th * 0.85, 0, ALIGN_RIGHT);
  }
}

// Looks the name up in the extension string the renderer reported.
bool detected(const char* extension) { return has_extension(gl_caps.extensions.c_str(), extension); }

void draw_graphics_extras(const MenuLayout& l) {
  const double th = l.note_height, line = th * 1.25, x = l.panel_x0 + l.pad + l.row_height * 0.4;
  const double room = l.panel_x1 - l.pad - x;
  double y = l.extras_top + l.row_height * 0.3;
  // Shader programs count as detected only when both the vertex and the fragment shader extensions
  // are reported.
  const bool shaders = detected("GL_ARB_vertex_shader") && detected("GL_ARB_fragment_shader");
  const std::string lines[] = {
      std::string("Framebuffer objects: ") + (detected("GL_EXT_framebuffer_object") ? "Detected" : "Not Detected"),
      std::string("Shader programs: ") + (shaders ? "Detected" : "Not Detected"),
      "Some settings will not take effect until next restart",
      "Driver info:",
      "  " + gl_caps.vendor,
      "  " + gl_caps.renderer,
      "  " + gl_caps.version};
  for (const std::string& s : lines) {
    text_at(NOTE_TEXT, s, x, y, th, room);
    y += line;
  }
}

void draw_controls_extras(const MenuLayout& l) {
  const char* note = menu_game().binding_waiting() ? "Press a key or move an axis past half way - Esc cancels"
                                       : "Enter on a control, then press its new key or move an axis";
  text_at(NOTE_TEXT, note, (l.panel_x0 + l.panel_x1) * 0.5, l.extras_top + l.row_height * 0.3, l.note_height,
          l.panel_x1 - l.panel_x0 - 2 * l.pad, ALIGN_CENTRE);
}

void draw_multiplayer_extras(const MenuLayout& l) {
  const MenuGame& game = menu_game();
  const double th = l.note_height, line = th * 1.3;
  const double x0 = l.panel_x0 + l.pad + l.row_height * 0.4, x1 = l.panel_x1 - l.pad;
  double y = l.extras_top + l.row_height * 0.3;
  text_at(NOTE_TEXT, game.connected() ? "Connected" : "Not connected - Page Up/Page Down recall earlier servers",
          x0, y, th, x1 - x0);
  y += line * 1.3;
  if (!game.connected()) return;
  // Column edges are in text heights, so the table scales with the text. Each column's room stops
  // 0.4 text heights short of the next column, and the name runs to the panel padding.
  const double cols[5] = {0, 3.5, 7.5, 10.5, 19};  // left edges in text heights
  const char* heads[5] = {"Slot", "Ping", "No.", "Bike", "Name"};
  for (int c = 0; c < 5; ++c) text_at(HEAD_TEXT, heads[c], x0 + cols[c] * th, y, th, 0);
  y += line;
  // Slots without a bike are skipped. Listing stops once another line would pass the extras area,
  // so later riders can go unshown; slots are shown counting from 1.
  for (int slot = 0; slot < RACE_SLOTS && y + line <= l.extras_bottom; ++slot) {
    if (!race.slot_bike[slot]) continue;
    const RiderIdentity& rider = race.slot_rider[slot];
    const std::string cells[5] = {std::to_string(slot + 1), std::to_string(game.rider_ping(slot)), rider.number,
                                  rider.bike, game.rider_name(slot)};
    for (int c = 0; c < 5; ++c) {
      const double room = c < 4 ? (cols[c + 1] - cols[c] - 0.4) * th : x1 - x0 - cols[c] * th;
      text_at(WHITE, cells[c], x0 + cols[c] * th, y, th, room);
    }
    y += line;
  }
}

void draw_chat_page(const ChatLine& chat, int width, int height) {
  // Row height is the window height over 27, rounded and held between 12 and 48 pixels: a
  // 1080-pixel window gives 40, with text 28.8 high.
  const double rh = std::clamp(std::round(height / 27.0), 12.0, 48.0), th = rh * 0.72;
  const int lines = 10;
  // The band holds ten message lines plus the input line and its margins, 11.6 rows in all, ending
  // 0.6 rows above the window's bottom.
  const double bottom = height - rh * 0.6, top = bottom - rh * (lines + 1.6);
  band(CHAT_BAND, rh * 0.4, top, width - rh * 0.4, bottom);
  // The message list, scrolled back by page up.
  double y = bottom - rh * 2.2;
  // Messages are read from the scroll offset onward, one per line, and drawn upward from above the
  // input line. Drawing stops at the band's top or when message_line returns null.
  for (int age = chat.scroll; age < chat.scroll + lines && y > top; ++age, y -= rh) {
    const char* message = message_line(age);
    if (!message) break;
    text_at(NOTE_TEXT, message, rh, y, th, width - rh * 2);
  }
  const std::string prompt = "Say: ";
  const double x = rh;
  const double used = text_at(HEAD_TEXT, prompt, x, bottom - rh * 1.15, th, 0);
  const double w = text_at(WHITE, chat.input, x + used, bottom - rh * 1.15, th, width - rh * 2 - used);
  // The caret bar sits one pixel after the drawn input; because the input is cut to the room left,
  // a long line puts the caret at the cut.
  band(CARET, x + used + w + 1, bottom - rh * 1.15, x + used + w + std::max(2.0, th * 0.1), bottom - rh * 1.15 + th);
}

void draw_quit_page(int width, int height) {
  const double rh = std::clamp(std::round(height / 27.0), 12.0, 48.0);
  // The panel is at most 24 rows wide, never wider than the window less one row, and centred.
  const double w = std::min(width - rh, rh * 24), h = rh * 5;
  const double x0 = (width - w) / 2, y0 = (height - h) / 2;
  band(PANEL, x0, y0, x0 + w, y0 + h);
  band(ACCENT, x0, y0, x0 + w, y0 + rh * 0.15);
  text_at(TITLE_TEXT, "Bermline", width / 2.0, y0 + rh * 0.9, rh * 1.4, w - rh, ALIGN_CENTRE);
  text_at(LABEL_TEXT, "Press any key to exit or ESC to keep playing", width / 2.0, y0 + rh * 3, rh * 0.72, w - rh,
          ALIGN_CENTRE);
}

}  // namespace

void draw_menu(MenuState& menu, int width, int height) {
  MenuUi& ui = menu_ui();
  // A closed menu or a zero-sized window draws nothing and leaves the recorded rectangles as they
  // were.
  if (!menu.open || width <= 0 || height <= 0) return;
  begin_overlay();
  // The chat and quit pages have no rows, so their rects are emptied and no earlier page's
  // rectangles remain for the pointer to hit.
  if (menu.page == MENU_PAGE_CHAT) {
    ui.drawn_page = menu.page;
    ui.rects.clear();
    draw_chat_page(menu.chat, width, height);
    end_overlay();
    return;
  }
  // A race is taken to be behind the menu when the track has terrain heights; otherwise the
  // lighter backdrop lets the title picture show.
  const bool over_race = !track().terrain.heights.empty();
  band(over_race ? BACKDROP_RACE : BACKDROP_TITLE, 0, 0, width, height);
  if (menu.page == MENU_PAGE_QUIT) {
    ui.drawn_page = menu.page;
    ui.rects.clear();
    draw_quit_page(width, height);
    end_overlay();
    return;
  }

  const std::vector<MenuRow> rows = menu_rows(menu.page);
  const int count = static_cast<int>(rows.size());
  // The cursor is clamped in case the page's rows changed; a page without rows keeps it at 0.
  menu.cursor_row = std::clamp(menu.cursor_row, 0, std::max(count - 1, 0));
  // Scrolling starts at the top on a newly drawn page. layout_menu_page takes first_row by pointer
  // along with the cursor row, so it can update the scroll.
  if (ui.drawn_page != menu.page) ui.first_row = 0;
  const MenuLayout l = layout_menu_page(menu.page, rows, width, height, menu.cursor_row, &ui.first_row, !over_race);
  // The rectangles are kept before drawing so the pointer's hit tests use this frame's layout.
  ui.rects = l.rects;
  ui.drawn_page = menu.page;

  band(PANEL, l.panel_x0, l.panel_y0, l.panel_x1, l.panel_y1);
  band(ACCENT, l.panel_x0, l.panel_y0, l.panel_x1, l.panel_y0 + std::max(2.0, l.row_height * 0.15));
  // The main page over the title picture leaves the picture's name to show.
  const std::string title = menu.page != MENU_PAGE_MAIN ? menu_page_title(menu.page) : over_race ? "Bermline" : "";
  text_at(TITLE_TEXT, title, (l.panel_x0 + l.panel_x1) * 0.5, l.title_top, l.row_height * 1.15,
          l.panel_x1 - l.panel_x0 - 2 * l.pad, ALIGN_CENTRE);

  for (int i = l.first_row; i < l.first_row + l.visible_rows && i < count; ++i) {
    // Odd rows get a faint band, except spacer rows and the cursor row, which draws its own band.
    if (i % 2 == 1 && rows[static_cast<size_t>(i)].kind != ROW_EMPTY && i != menu.cursor_row) {
      const MenuRowRect& r = l.rects[static_cast<size_t>(i)];
      band(SHADE, r.x0, r.y0, r.x1, r.y1);
    }
    draw_row(l, rows[static_cast<size_t>(i)], l.rects[static_cast<size_t>(i)], i == menu.cursor_row);
  }
  // Trailing empty rows do not count toward the scroll bar, so a page padded with spacers shows no
  // bar when all its real rows fit.
  int shown_count = count;
  while (shown_count > 1 && rows[static_cast<size_t>(shown_count - 1)].kind == ROW_EMPTY) --shown_count;
  if (l.visible_rows < shown_count) {
    // Where the rows shown sit among all of them.
    const double x0 = l.panel_x1 - l.pad * 0.7, x1 = x0 + std::max(3.0, l.row_height * 0.18);
    const double y0 = l.rows_top, y1 = l.rows_top + l.visible_rows * l.row_height;
    band(SCROLL_TRACK, x0, y0, x1, y1);
    // The thumb spans the shown share: with 30 rows and 10 shown from row 5, it runs from a sixth
    // to half of the track.
    const double a = y0 + (y1 - y0) * l.first_row / shown_count;
    const double b = y0 + (y1 - y0) * (l.first_row + l.visible_rows) / shown_count;
    band(SCROLL_THUMB, x0, a, x1, b);
  }

  switch (menu.page) {
    case MENU_PAGE_MAIN: draw_main_extras(l); break;
    case MENU_PAGE_CHOOSER: draw_list_page_note(l, ui.chooser_list_page, ui.chooser_list.count(), "Nothing to choose"); break;
    case MENU_PAGE_PLAYBACK:
      draw_list_page_note(l, ui.demo_list_page, static_cast<int>(demo_list.files.size()), "No demos found");
      break;
    case MENU_PAGE_SERIES_LIST:
      draw_list_page_note(l, ui.series_list_page, static_cast<int>(series_list.size()), "No series found");
      break;
    case MENU_PAGE_SERIES: draw_series_extras(l); break;
    case MENU_PAGE_CONTROLS: draw_controls_extras(l); break;
    case MENU_PAGE_GRAPHICS: draw_graphics_extras(l); break;
    case MENU_PAGE_MULTIPLAYER: draw_multiplayer_extras(l); break;
    default: break;
  }
  end_overlay();
}
