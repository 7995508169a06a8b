// The game's menu: one full-screen page at a time drawn over the race (or
// over the title picture), made of rows of items that edit the settings'
// own records, so whatever the player changes is written to the
// configuration file at exit. The keyboard moves a row cursor; the pointer
// picks rows and drags sliders, hit-tested against the rectangles the rows
// were last drawn in. What the pages start or change in the game goes
// through the menu's own table (ui/menu_game.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "ui/chat_line.h"

struct ControlBinding;
struct SettingItem;

constexpr int MENU_KEY_POINTER = 16;  // the held pointer moved (menu key handler)
// A key code no event carries: the key is not resolved.
constexpr int NO_KEY_CODE = -1;

// The menus' fixed keys, resolved once at start-up.
enum MenuKey {
  MENU_UP, MENU_DOWN, MENU_LEFT, MENU_RIGHT, MENU_ENTER, MENU_KEYPAD_ENTER, MENU_ESC, MENU_PAUSE,
  MENU_CURSOR_LEFT, MENU_CURSOR_RIGHT, MENU_PAGE_UP, MENU_PAGE_DOWN,
  MENU_KEY_COUNT
};
struct MenuKeys {
  std::array<int, MENU_KEY_COUNT> code;
  MenuKeys() { code.fill(NO_KEY_CODE); }
  bool is(int key_code, MenuKey key) const { return key_code != NO_KEY_CODE && code[key] == key_code; }
};

// The menu as the game's loop keeps it: the open page and its cursor, the
// keys, where the pointer is (window pixels) and the chat page's line.
struct MenuState {
  bool open = false;
  int page = 0;
  int cursor_row = 0;
  bool key_lock = false;  // set when an event changed the page; cleared once a frame
  bool quit = false;      // the Quit page ends the game
  MenuKeys keys;
  int pointer_x = -1, pointer_y = -1;
  ChatLine chat;
};

enum MenuPage {
  MENU_PAGE_MAIN = 0,
  MENU_PAGE_NEW_RACE = 1,
  MENU_PAGE_CHOOSER = 2,
  MENU_PAGE_PLAYBACK = 3,
  MENU_PAGE_SERIES_LIST = 4,
  MENU_PAGE_SERIES = 5,
  MENU_PAGE_TIME_TRIAL = 6,
  MENU_PAGE_BIKE_SETUP = 7,
  MENU_PAGE_SUSPENSION = 8,
  MENU_PAGE_STABILITY = 9,
  MENU_PAGE_CONTROLS = 10,
  MENU_PAGE_GRAPHICS = 11,
  MENU_PAGE_MULTIPLAYER = 12,
  MENU_PAGE_QUIT = 17,
};

constexpr int MENU_LIST_ROWS = 20;         // entries on one page of a list
constexpr int MENU_SLIDER_REACH = 15;      // pixels beyond a slider's ends that still set it
constexpr int MENU_KEY_STAR = '*';         // on "Stability": the advanced page
constexpr int MENU_CHAR_BACKSPACE = 8;
constexpr int MENU_CHAR_DELETE = 127;
constexpr int MENU_CHAR_SPACE = ' ';

enum MenuRowKind { ROW_ACTION, ROW_CHOICE, ROW_NUMBER, ROW_TEXT, ROW_BINDING, ROW_EMPTY };

enum MenuAction {
  ACT_NONE,
  ACT_PAGE,             // go to page `arg`
  ACT_QUIT,
  ACT_START_RACE,
  ACT_START_TIME_TRIAL,
  ACT_CANCEL_CHOICE,
  ACT_PREV_LIST_PAGE,
  ACT_NEXT_LIST_PAGE,
  ACT_CHOOSE,           // chooser entry `arg`
  ACT_PLAY_DEMO,        // demo `arg`
  ACT_OPEN_SERIES,      // series `arg`
  ACT_ENTER_EVENT,
  ACT_PRACTICE_EVENT,
  ACT_RESET_POINTS,
  ACT_BIND,             // binding `arg`
  ACT_SWITCH_MODE,
  ACT_CONNECT,
  ACT_REQUEST_RESTART,
};

// A list of option labels with the index of the chosen one: a setting's
// choice, or the track list.
struct ChoiceList {
  std::vector<std::string>* options = nullptr;
  int* current = nullptr;
  int count() const { return options ? static_cast<int>(options->size()) : 0; }
  const char* label() const;
};

struct MenuRow {
  MenuRowKind kind = ROW_ACTION;
  std::string label;
  std::string value;  // shown right-aligned
  MenuAction action = ACT_NONE;
  int arg = 0;
  SettingItem* item = nullptr;      // a number, text or choice setting
  ChoiceList list;                  // ROW_CHOICE
  const char* chooser = nullptr;    // ROW_CHOICE: activating opens the chooser so titled
  bool insert = true;               // ROW_TEXT: insert (else overwrite) mode
  bool back = false;                // the page's way back
};

// Where a row was last drawn, in window pixels (y down); number rows also
// the ends of their slider. A row not on screen has an empty rectangle.
struct MenuRowRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int slider0 = 0, slider1 = 0;
  bool contains(int x, int y) const { return x0 < x && x < x1 && y0 < y && y < y1; }
};

// What the menu keeps between frames beside the loop's MenuState.
struct MenuUi {
  // The list chooser: the list, its title, the page (and row) that opened
  // it, and the page of the list shown.
  ChoiceList chooser_list;
  std::string chooser_title;
  int chooser_return_page = 0;
  int chooser_source_row = 0;
  int chooser_list_page = 0;
  int demo_list_page = 0;
  int series_list_page = 0;
  int series = -1;          // the series on the series event page
  int series_table_top = 0; // standings rows scrolled past
  bool bike_setup_changed = false;
  // The text item being edited and its caret.
  const SettingItem* caret_item = nullptr;
  int caret = 0;
  // The server history entry shown on the "Server" row (-1: the typed text).
  int history_position = -1;
  std::string typed_server;
  // Rows of the page last drawn: its number, the first row shown, and
  // each row's rectangle in row order.
  int drawn_page = -1;
  int first_row = 0;
  std::vector<MenuRowRect> rects;
};
MenuUi& menu_ui();
// Forgets the chooser, carets, list pages and drawn rectangles.
void reset_menu_ui();

// The rows of a page as they stand now.
std::vector<MenuRow> menu_rows(int page);
// A page's title ("" for pages without one).
std::string menu_page_title(int page);

// The key handler: a key press (a key code, a typed character, or
// MENU_KEY_POINTER when the held pointer moved) on the open page; the chat
// page has its own (ui/chat_line.h).
void menu_key(MenuState& menu, int code);
// Draws the open page on a screen of `width` x `height` pixels and records
// where its rows went.
void draw_menu(MenuState& menu, int width, int height);
// The row of the open page whose last-drawn rectangle holds the point, or -1.
int menu_row_at(const MenuState& menu, int x, int y);

// Enters a page with the cursor on `row`.
void enter_menu_page(MenuState& menu, int page, int row = 0);

// Items, as the key handler changes them.
// Steps a choice by +1 or -1 with wrap-around.
void step_choice(const ChoiceList& list, int direction);
// Adds `steps` menu steps, clamped to the item's range.
void step_number(SettingItem* item, int steps);
// The value at pointer x on a slider from `left` to `right`: minimum +
// round((x - left) / (right - left) x (maximum - minimum) / step) x step,
// clamped to the range.
double slider_value(const SettingItem& item, int x, int left, int right);
// A number as its row shows it: as many decimals as its step needs.
std::string number_text(const SettingItem& item);
// Text editing at a caret: moves, deletes and writes as the item's mode
// says; returns true when the text changed.
bool edit_text(SettingItem* item, int* caret, bool insert, int code, bool left, bool right);

// The name a binding shows: its key or axis, or "(none)".
std::string binding_text(const ControlBinding& binding);
