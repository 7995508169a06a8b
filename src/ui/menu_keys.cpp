// The menu's key handler: the row cursor, activation by key or pointer,
// choices, numbers with their sliders, and text fields.
#include <algorithm>

#include "core/settings.h"
#include "ui/menu_internal.h"

namespace {

// Up or down one row, passing over empty list rows; a move that would
// leave the page keeps the row.
void move_cursor(MenuState& menu, const std::vector<MenuRow>& rows, int direction) {
  const int last = static_cast<int>(rows.size()) - 1;
  int row = menu.cursor_row + direction;
  while (row >= 0 && row <= last && rows[static_cast<size_t>(row)].kind == ROW_EMPTY) row += direction;
  if (row >= 0 && row <= last) menu.cursor_row = row;
}

bool is_activate(const MenuState& menu, int code) {
  const MenuKeys& keys = menu.keys;
  return keys.is(code, MENU_ENTER) || keys.is(code, MENU_KEYPAD_ENTER) || code == MENU_CHAR_SPACE;
}

// The caret of a text row: at the end of an insert field, at the start of
// an overwrite field, when the row is first edited.
int& caret_for(const MenuRow& row) {
  MenuUi& ui = menu_ui();
  if (ui.caret_item != row.item) {
    ui.caret_item = row.item;
    ui.caret = row.insert ? static_cast<int>(row.item->text.size()) : 0;
  }
  return ui.caret;
}

// A pointer on a number row's slider (or within reach of its ends) sets
// the value there; true when it did.
bool slide(const MenuState& menu, const MenuRow& row, int index, int x, int y) {
  const MenuUi& ui = menu_ui();
  if (row.kind != ROW_NUMBER || ui.drawn_page != menu.page || index >= static_cast<int>(ui.rects.size()))
    return false;
  const MenuRowRect& r = ui.rects[static_cast<size_t>(index)];
  if (!r.contains(x, y) || x < r.slider0 - MENU_SLIDER_REACH || x > r.slider1 + MENU_SLIDER_REACH) return false;
  const double before = row.item->value;
  row.item->value = slider_value(*row.item, x, r.slider0, r.slider1);
  if (row.item->value != before) setting_changed(menu.page, index, before);
  return true;
}

void text_key(const MenuState& menu, const MenuRow& row, int code) {
  const MenuKeys& keys = menu.keys;
  int& caret = caret_for(row);
  if (menu.page == MENU_PAGE_MULTIPLAYER && keys.is(code, MENU_PAGE_UP)) {
    server_history_key(1);
  } else if (menu.page == MENU_PAGE_MULTIPLAYER && keys.is(code, MENU_PAGE_DOWN)) {
    server_history_key(-1);
  } else if (edit_text(row.item, &caret, row.insert, code, keys.is(code, MENU_LEFT), keys.is(code, MENU_RIGHT))) {
    setting_changed(menu.page, menu.cursor_row, 0);
  }
}

void row_key(MenuState& menu, const MenuRow& row, int index, int code) {
  const MenuKeys& keys = menu.keys;
  switch (row.kind) {
    case ROW_TEXT:
      text_key(menu, row, code);
      break;
    case ROW_CHOICE:
      if (keys.is(code, MENU_LEFT) || keys.is(code, MENU_RIGHT)) {
        step_choice(row.list, keys.is(code, MENU_LEFT) ? -1 : 1);
        setting_changed(menu.page, index, 0);
      } else if (is_activate(menu, code)) {
        activate_row(menu, row, index);
      }
      break;
    case ROW_NUMBER:
      if (keys.is(code, MENU_LEFT) || keys.is(code, MENU_RIGHT)) {
        const double before = row.item->value;
        step_number(row.item, keys.is(code, MENU_LEFT) ? -1 : 1);
        if (row.item->value != before) setting_changed(menu.page, index, before);
      } else if (code == MENU_KEY_STAR && menu.page == MENU_PAGE_BIKE_SETUP && row.item == &settings.stability) {
        enter_menu_page(menu, MENU_PAGE_STABILITY);
      }
      break;
    case ROW_ACTION:
    case ROW_BINDING:
      if (is_activate(menu, code)) activate_row(menu, row, index);
      break;
    case ROW_EMPTY:
      break;
  }
}

}  // namespace

int menu_row_at(const MenuState& menu, int x, int y) {
  const MenuUi& ui = menu_ui();
  if (!menu.open || ui.drawn_page != menu.page) return -1;
  for (size_t i = 0; i < ui.rects.size(); ++i)
    if (ui.rects[i].contains(x, y)) return static_cast<int>(i);
  return -1;
}

void menu_key(MenuState& menu, int code) {
  if (!menu.open || menu.key_lock || menu.page == MENU_PAGE_CHAT) return;
  if (menu.page == MENU_PAGE_QUIT) {
    // Any key but "esc" (which the loop keeps for itself) ends the game.
    if (code != MENU_KEY_POINTER) menu.quit = true;
    return;
  }
  const std::vector<MenuRow> rows = menu_rows(menu.page);
  if (rows.empty()) return;
  menu.cursor_row = std::clamp(menu.cursor_row, 0, static_cast<int>(rows.size()) - 1);
  const MenuKeys& keys = menu.keys;
  const int x = menu.pointer_x, y = menu.pointer_y;

  if (code == MENU_KEY_POINTER) {
    // Dragging: only sliders follow the held pointer.
    const int index = menu_row_at(menu, x, y);
    if (index >= 0) slide(menu, rows[static_cast<size_t>(index)], index, x, y);
    return;
  }
  if (keys.is(code, MENU_CURSOR_LEFT)) {
    const int index = menu_row_at(menu, x, y);
    if (index < 0 || rows[static_cast<size_t>(index)].kind == ROW_EMPTY) return;
    menu.cursor_row = index;
    const MenuRow& row = rows[static_cast<size_t>(index)];
    if (row.kind == ROW_NUMBER || row.kind == ROW_TEXT)
      slide(menu, row, index, x, y);
    else
      activate_row(menu, row, index);
    return;
  }
  if (keys.is(code, MENU_UP) || keys.is(code, MENU_DOWN)) {
    move_cursor(menu, rows, keys.is(code, MENU_UP) ? -1 : 1);
    return;
  }
  MenuUi& ui = menu_ui();
  if (menu.page == MENU_PAGE_SERIES && (keys.is(code, MENU_PAGE_UP) || keys.is(code, MENU_PAGE_DOWN))) {
    // The standings table scrolls when it is longer than the screen.
    ui.series_table_top = std::max(ui.series_table_top + (keys.is(code, MENU_PAGE_UP) ? -5 : 5), 0);
    return;
  }
  const MenuRow& row = rows[static_cast<size_t>(menu.cursor_row)];
  row_key(menu, row, menu.cursor_row, code);
}
