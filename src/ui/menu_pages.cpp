// The menu's pages: which rows each page has, what activating a row does,
// and what a changed setting sets off (the local bike re-set-up at once,
// the stability presets, the roost frequency).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "physics/bike_setup.h"
#include "race/demo_list.h"
#include "race/points_series.h"
#include "track/track_list.h"
#include "ui/bike_choices.h"
#include "ui/menu_game.h"
#include "ui/menu_internal.h"

namespace {

// The one menu UI state shared by the menu's files through menu_ui(): chooser target, list pages,
// caret, open series, server history position, and the drawn rects that hit tests read.
MenuUi ui;

MenuRow action(const char* label, MenuAction act, int arg = 0) {
  MenuRow row;
  row.label = label;
  row.action = act;
  row.arg = arg;
  return row;
}

// An ACT_PAGE row marked as the page's way back.
MenuRow back_to(const char* label, int page) {
  MenuRow row = action(label, ACT_PAGE, page);
  row.back = true;
  return row;
}

// Pads list pages; move_cursor passes over these rows, and the layout gives trailing ones no room.
MenuRow empty_row() {
  MenuRow row;
  row.kind = ROW_EMPTY;
  return row;
}

// The row's list points at the setting's own options and index, so stepping or choosing changes
// the setting itself. The shown value is read once here, so rows must be rebuilt to show a change.
// No action is set, so activation reaches activate_row's ACT_NONE case: it opens the chooser when
// `chooser` is given and steps forward otherwise.
MenuRow choice(SettingItem& item, const char* chooser = nullptr) {
  MenuRow row;
  row.kind = ROW_CHOICE;
  row.label = item.label;
  row.item = &item;
  row.list = {&item.options, &item.current};
  row.chooser = chooser;
  row.value = row.list.label();
  return row;
}

// A non-empty `shown` replaces the plain number text; suspension rows use it to show the set-up's
// real values instead of the adjustment.
MenuRow number(SettingItem& item, std::string shown = "") {
  MenuRow row;
  row.kind = ROW_NUMBER;
  row.label = item.label;
  row.item = &item;
  row.value = shown.empty() ? number_text(item) : shown;
  return row;
}

// `insert` also picks where caret_for first puts the caret: at the end for an insert field, at the
// start for an overwrite field.
MenuRow text(SettingItem& item, bool insert) {
  MenuRow row;
  row.kind = ROW_TEXT;
  row.label = item.label;
  row.item = &item;
  row.insert = insert;
  row.value = item.text;
  return row;
}

// Bound to the track list rather than to a setting, so the row has no setting item.
MenuRow track_row() {
  MenuRow row;
  row.kind = ROW_CHOICE;
  row.label = "Track";
  row.list = {&track_list.titles, &track_list.selected};
  row.chooser = "Choose Track";
  row.value = row.list.label();
  return row;
}

// Rounds up and never returns fewer than one, so turn_list_page's upper bound stays at least 0.
// With twenty rows a page, 45 entries give (45 + 19) / 20 = 3 pages, and 0 entries give 1.
int list_pages(int entries) { return std::max((entries + MENU_LIST_ROWS - 1) / MENU_LIST_ROWS, 1); }

// Twenty rows of a list page: an action per entry, empty rows after the end.
void add_list_rows(std::vector<MenuRow>* rows, const std::vector<std::string>& titles, int list_page, MenuAction act) {
  // Each row's arg is the entry's index in the whole list, not on the page: on list page 2, row k
  // carries 40 + k. Padding keeps every list page the same length.
  for (int k = 0; k < MENU_LIST_ROWS; ++k) {
    const int index = list_page * MENU_LIST_ROWS + k;
    if (index < static_cast<int>(titles.size()))
      rows->push_back(action(titles[static_cast<size_t>(index)].c_str(), act, index));
    else
      rows->push_back(empty_row());
  }
}

// Keeps series_list order, so a list row's index is also the series index used by ACT_OPEN_SERIES.
std::vector<std::string> series_titles() {
  std::vector<std::string> titles;
  for (const Series& s : series_list) titles.push_back(s.title);
  return titles;
}

// Row positions are fixed because setting_changed works by index: 3 is the bike, 3 to 9 run
// through the textures, 10 is stability, and 10 to 20 end at auto dab. Moving a row changes what a
// change sets off.
std::vector<MenuRow> bike_setup_rows() {
  Settings& s = settings;
  return {back_to("Back to Main Menu", MENU_PAGE_MAIN),
          action("Suspension and Gearing", ACT_PAGE, MENU_PAGE_SUSPENSION),
          action("Advanced Stability Setup", ACT_PAGE, MENU_PAGE_STABILITY),
          choice(s.bike),
          text(s.name, true),
          text(s.number, false),
          choice(s.rider_texture, "Choose Riding Gear"),
          choice(s.head_texture, "Choose Helmet"),
          choice(s.bike_texture, "Choose Bike Graphics"),
          choice(s.wheel_texture, "Choose Wheel Graphics"),
          number(s.stability),
          number(s.auto_clutch_rpms),
          number(s.brake_torque),
          number(s.rear_brake_torque),
          number(s.max_dab_speed),
          choice(s.arcade),
          choice(s.front_brake),
          choice(s.rear_brake),
          choice(s.stop_wheelies),
          choice(s.auto_shift),
          choice(s.auto_dab),
          choice(s.sticky_dab),
          choice(s.reverse_steering),
          choice(s.lean_indicator)};
}

// setup_display gives the selected bike's real spring, preload, oil level and sprocket figures,
// which these rows show in place of the raw adjustment.
std::vector<MenuRow> suspension_rows() {
  Settings& s = settings;
  const SetupTexts t = setup_display(s.bike.choice(), s);
  return {back_to("Back to Bike Setup Menu", MENU_PAGE_BIKE_SETUP),
          number(s.fork_compression_adjustment),
          number(s.fork_rebound_adjustment),
          number(s.fork_spring_rate_adjustment, t.fork_spring_rate),
          number(s.fork_preload_adjustment, t.fork_preload),
          number(s.fork_oil_level_adjustment, t.fork_oil_level),
          number(s.shock_compression_adjustment),
          number(s.shock_rebound_adjustment),
          number(s.shock_spring_rate_adjustment, t.shock_spring_rate),
          number(s.shock_preload_adjustment, t.shock_preload),
          number(s.front_sprocket_adjustment, t.countershaft_sprocket),
          number(s.rear_sprocket_adjustment, t.rear_sprocket),
          number(s.rider_yspring),
          number(s.rider_ydamping),
          number(s.rider_zspring),
          number(s.rider_zdamping),
          number(s.rider_mass_distribution)};
}

// setting_changed rebuilds this list to find the item behind a changed row, so the index of each
// row is what picks the item passed to apply_stability_item.
std::vector<MenuRow> stability_rows() {
  Settings& s = settings;
  return {back_to("Back to Bike Setup Menu", MENU_PAGE_BIKE_SETUP),
          number(s.leveling),
          number(s.roll_damping),
          number(s.roll_limit_angle),
          number(s.roll_limit_factor),
          number(s.steering_damping),
          number(s.steering_strength),
          number(s.max_steering_force),
          number(s.direct_steering),
          number(s.slow_damping_speed),
          number(s.slow_damping_factor),
          number(s.land_damping_falloff),
          number(s.land_damping_factor)};
}

// Roost density has to stay at index 11, where setting_changed copies it into the run settings.
std::vector<MenuRow> graphics_rows() {
  Settings& s = settings;
  return {back_to("Back to Main Menu", MENU_PAGE_MAIN),
          choice(s.video_mode),
          action("Switch To Selected Mode Now", ACT_SWITCH_MODE),
          number(s.ground_detail),
          number(s.ground_texture_detail),
          choice(s.ground_texture_dim),
          choice(s.ground_mipmaps),
          choice(s.use_fbo),
          choice(s.use_shader),
          number(s.model_detail),
          number(s.model_texture_detail),
          number(s.roost_density),
          choice(s.lens_flare),
          choice(s.hide_rider),
          choice(s.rigid_camera),
          number(s.fov),
          number(s.first_person_height),
          number(s.first_person_angle),
          number(s.volume)};
}

// Row i + 1 binds bindings[i]. The binding the game is waiting on, matched by address, shows a
// prompt in place of its key or axis.
std::vector<MenuRow> controls_rows() {
  std::vector<MenuRow> rows{back_to("Back to Main Menu", MENU_PAGE_MAIN)};
  for (int i = 0; i < BINDING_COUNT; ++i) {
    const ControlBinding& binding = settings.bindings[static_cast<size_t>(i)];
    MenuRow row = action(binding.label, ACT_BIND, i);
    row.kind = ROW_BINDING;
    row.value = menu_game().binding_waiting() == &binding ? "Press a key or move an axis" : binding_text(binding);
    rows.push_back(row);
  }
  return rows;
}

// A race a page starts: the menu closes once the race stands; it stays
// open, with a message, when the race could not start.
bool race_started(MenuState& menu, bool started) {
  // On failure only a message is posted and `open` is left as it was, so callers that closed the
  // menu before starting must reopen it.
  if (!started) {
    post_message("The race could not start");
    return false;
  }
  menu.open = false;
  menu.cursor_row = 0;
  return true;
}

// The menu is closed before the start is attempted and reopened when it fails.
void start_new_race(MenuState& menu) {
  menu.open = false;
  if (!race_started(menu, menu_game().start_new_race())) menu.open = true;
}

// The index is checked against the demo files, while the row titles come from the demo titles.
void play_demo(MenuState& menu, int index) {
  if (index < 0 || index >= static_cast<int>(demo_list.files.size())) return;
  race_started(menu, menu_game().play_demo(index));
}

// Records the list, title, return page and source row, so that ACT_CHOOSE can report the change
// against the same page and row as a left or right step would. The chooser opens on the list page
// holding the current entry: entry 45 opens on page 2 with twenty rows a page, and a negative
// entry opens on page 0.
void open_chooser(MenuState& menu, const MenuRow& row, int source_row) {
  ui.chooser_list = row.list;
  ui.chooser_title = row.chooser;
  ui.chooser_return_page = menu.page;
  ui.chooser_source_row = source_row;
  ui.chooser_list_page = std::max(*row.list.current, 0) / MENU_LIST_ROWS;
  enter_menu_page(menu, MENU_PAGE_CHOOSER);
}

// Returns the page counter of a list page and sets its entry count. Other pages get null, which
// makes Prev and Next do nothing there.
int* list_page_of(int page, int* entries) {
  switch (page) {
    case MENU_PAGE_CHOOSER:
      *entries = ui.chooser_list.count();
      return &ui.chooser_list_page;
    case MENU_PAGE_PLAYBACK:
      *entries = static_cast<int>(demo_list.files.size());
      return &ui.demo_list_page;
    case MENU_PAGE_SERIES_LIST:
      *entries = static_cast<int>(series_list.size());
      return &ui.series_list_page;
    default:
      return nullptr;
  }
}

// Clamped at both ends: with 45 entries, Next on page 2 stays on page 2.
void turn_list_page(const MenuState& menu, int direction) {
  int entries = 0;
  int* list_page = list_page_of(menu.page, &entries);
  if (list_page) *list_page = std::clamp(*list_page + direction, 0, list_pages(entries) - 1);
}

// ui.series is an index into series_list, checked each time it is used.
bool valid_series() { return ui.series >= 0 && ui.series < static_cast<int>(series_list.size()); }

bool next_event_waits() { return valid_series() && !series_list[static_cast<size_t>(ui.series)].finished(); }

// Same close-then-reopen order as start_new_race.
void enter_series_event(MenuState& menu) {
  if (!next_event_waits()) return;
  menu.open = false;
  if (!race_started(menu, menu_game().enter_series_event(ui.series))) menu.open = true;
}

// A ride of the next event's set-up that does not count for the series.
void practice_series_event(MenuState& menu) {
  // Unlike entering an event, the menu is not closed first; on failure it stays open with the
  // message.
  if (next_event_waits()) race_started(menu, menu_game().practice_series_event(ui.series));
}

// The first press disconnects a connected game. Otherwise it connects to the typed name, and an
// empty name does nothing.
void connect_or_disconnect() {
  const MenuGame& game = menu_game();
  if (game.connected()) {
    game.disconnect();
    post_message("Disconnected");
    return;
  }
  const std::string name = settings.server_name.text;
  if (name.empty()) return;
  auto& history = settings.server_name_history;
  // A name other than the newest entry moves every entry down one place, dropping the last: [a, b,
  // c] with d becomes [d, a, b]. Repeating the newest name adds nothing. A name already further
  // down is not removed.
  if (name != history[0]) {
    for (size_t i = history.size() - 1; i > 0; --i) history[i] = history[i - 1];
    history[0] = name;
  }
  // Back to the typed text, so the next page up starts again from the newest entry.
  ui.history_position = -1;
  game.connect(name.c_str());
}

}  // namespace

MenuUi& menu_ui() { return ui; }

// Drops all menu UI state: chooser, list pages, caret, open series and history browsing.
void reset_menu_ui() { ui = MenuUi(); }

std::string menu_page_title(int page) {
  switch (page) {
    case MENU_PAGE_NEW_RACE: return "New Race";
    // The chooser takes its title from the row that opened it.
    case MENU_PAGE_CHOOSER: return ui.chooser_title;
    case MENU_PAGE_PLAYBACK: return "Playback Race";
    case MENU_PAGE_SERIES_LIST: return "Points Series";
    case MENU_PAGE_SERIES:
      // Falls back to the list title when the stored series index is out of range.
      return valid_series() ? series_list[static_cast<size_t>(ui.series)].title : std::string("Points Series");
    case MENU_PAGE_TIME_TRIAL: return "Time Trial";
    case MENU_PAGE_BIKE_SETUP: return "Bike Setup";
    case MENU_PAGE_SUSPENSION: return "Suspension and Gearing";
    case MENU_PAGE_STABILITY: return "Advanced Stability Setup";
    case MENU_PAGE_CONTROLS: return "Customize Controls";
    case MENU_PAGE_GRAPHICS: return "Graphics/Sound Setup";
    case MENU_PAGE_MULTIPLAYER: return "Multiplayer";
    default: return "";
  }
}

// Rows are built anew on every call from the current settings and lists. The indices returned here
// are the ones used by the cursor, the layout rects and setting_changed.
std::vector<MenuRow> menu_rows(int page) {
  Settings& s = settings;
  switch (page) {
    case MENU_PAGE_MAIN:
      return {action("New Race", ACT_PAGE, MENU_PAGE_NEW_RACE),
              action("Playback Race", ACT_PAGE, MENU_PAGE_PLAYBACK),
              action("Points Series", ACT_PAGE, MENU_PAGE_SERIES_LIST),
              action("Time Trial", ACT_PAGE, MENU_PAGE_TIME_TRIAL),
              action("Multiplayer", ACT_PAGE, MENU_PAGE_MULTIPLAYER),
              action("Bike Setup", ACT_PAGE, MENU_PAGE_BIKE_SETUP),
              action("Graphics/Sound Setup", ACT_PAGE, MENU_PAGE_GRAPHICS),
              action("Customize Controls", ACT_PAGE, MENU_PAGE_CONTROLS),
              action("Quit", ACT_QUIT)};
    case MENU_PAGE_NEW_RACE: {
      std::vector<MenuRow> rows{back_to("Back to Main Menu", MENU_PAGE_MAIN), action("Start", ACT_START_RACE),
                                track_row(),  choice(s.record), choice(s.skill), number(s.minutes), number(s.laps)};
      // One choice row for each entry in the slot settings.
      for (SettingItem& gate : s.slot) rows.push_back(choice(gate));
      return rows;
    }
    case MENU_PAGE_CHOOSER: {
      std::vector<MenuRow> rows{action("Cancel", ACT_CANCEL_CHOICE), action("Prev Page", ACT_PREV_LIST_PAGE),
                                action("Next Page", ACT_NEXT_LIST_PAGE)};
      rows[0].back = true;
      static const std::vector<std::string> none;
      // When no chooser list is set, an empty list leaves all twenty rows empty.
      add_list_rows(&rows, ui.chooser_list.options ? *ui.chooser_list.options : none, ui.chooser_list_page, ACT_CHOOSE);
      return rows;
    }
    case MENU_PAGE_PLAYBACK: {
      std::vector<MenuRow> rows{back_to("Back to Main Menu", MENU_PAGE_MAIN), choice(s.playback_mode),
                                action("Prev Page", ACT_PREV_LIST_PAGE), action("Next Page", ACT_NEXT_LIST_PAGE)};
      // The list rows start at index 4, after the playback mode row.
      add_list_rows(&rows, demo_list.titles, ui.demo_list_page, ACT_PLAY_DEMO);
      return rows;
    }
    case MENU_PAGE_SERIES_LIST: {
      std::vector<MenuRow> rows{back_to("Back to Main Menu", MENU_PAGE_MAIN), action("Prev Page", ACT_PREV_LIST_PAGE),
                                action("Next Page", ACT_NEXT_LIST_PAGE)};
      add_list_rows(&rows, series_titles(), ui.series_list_page, ACT_OPEN_SERIES);
      return rows;
    }
    case MENU_PAGE_SERIES:
      return {back_to("Back to Points Series List", MENU_PAGE_SERIES_LIST), action("Enter Next Event", ACT_ENTER_EVENT),
              action("Practice Next Event", ACT_PRACTICE_EVENT), action("Reset Points", ACT_RESET_POINTS)};
    case MENU_PAGE_TIME_TRIAL:
      return {back_to("Back to Main Menu", MENU_PAGE_MAIN), action("Start", ACT_START_TIME_TRIAL), track_row(),
              choice(s.time_trial_abort)};
    case MENU_PAGE_BIKE_SETUP: return bike_setup_rows();
    case MENU_PAGE_SUSPENSION: return suspension_rows();
    case MENU_PAGE_STABILITY: return stability_rows();
    case MENU_PAGE_CONTROLS: return controls_rows();
    case MENU_PAGE_GRAPHICS: return graphics_rows();
    case MENU_PAGE_MULTIPLAYER: {
      const bool connected = menu_game().connected();
      // The button label follows the connection state. On this page, page up and page down in the
      // server text field browse the name history.
      return {back_to("Back to Main Menu", MENU_PAGE_MAIN),
              action(connected ? "Disconnect" : "Connect", ACT_CONNECT), text(s.server_name, true),
              action("Request Restart", ACT_REQUEST_RESTART)};
    }
    default:
      return {};
  }
}

void enter_menu_page(MenuState& menu, int page, int row) {
  // The series list is reloaded only on arrival from the main page while no series event is in
  // progress. Returning from a series page keeps the list and indices already in use.
  if (page == MENU_PAGE_SERIES_LIST && menu.page == MENU_PAGE_MAIN && series_event_in_progress() < 0) load_series();
  // Demos recorded since start-up show up too.
  if (page == MENU_PAGE_PLAYBACK && menu.page == MENU_PAGE_MAIN) build_demo_list();
  if (page == MENU_PAGE_SERIES) ui.series_table_top = 0;
  if (page == MENU_PAGE_MULTIPLAYER) ui.history_position = -1;
  menu.page = page;
  menu.cursor_row = row;
  // Clearing the caret's item makes caret_for place the caret afresh when a text row is next
  // edited.
  ui.caret_item = nullptr;
}

void activate_row(MenuState& menu, const MenuRow& row, int index) {
  const MenuGame& game = menu_game();
  switch (row.action) {
    case ACT_PAGE: enter_menu_page(menu, row.arg); break;
    case ACT_QUIT:
      enter_menu_page(menu, MENU_PAGE_QUIT);
      // menu_key ignores every key while key_lock is set, so the quit page does not act on keys
      // until the lock is cleared.
      menu.key_lock = true;
      break;
    case ACT_START_RACE: start_new_race(menu); break;
    case ACT_START_TIME_TRIAL: race_started(menu, game.start_time_trial()); break;
    case ACT_CANCEL_CHOICE: enter_menu_page(menu, ui.chooser_return_page); break;
    case ACT_PREV_LIST_PAGE: turn_list_page(menu, -1); break;
    case ACT_NEXT_LIST_PAGE: turn_list_page(menu, 1); break;
    // row.arg is the entry's index in the whole list. After returning, the change is reported
    // against the source row, so the effects match a stepped choice: a texture picked on Bike
    // Setup row 6 marks the set-up as changed.
    case ACT_CHOOSE:
      if (ui.chooser_list.current) *ui.chooser_list.current = row.arg;
      enter_menu_page(menu, ui.chooser_return_page);
      setting_changed(ui.chooser_return_page, ui.chooser_source_row, 0);
      break;
    case ACT_PLAY_DEMO: play_demo(menu, row.arg); break;
    case ACT_OPEN_SERIES:
      // The arg comes from a list index and is never negative, so only the upper bound is checked.
      if (row.arg < static_cast<int>(series_list.size())) {
        ui.series = row.arg;
        enter_menu_page(menu, MENU_PAGE_SERIES);
      }
      break;
    case ACT_ENTER_EVENT: enter_series_event(menu); break;
    case ACT_PRACTICE_EVENT: practice_series_event(menu); break;
    case ACT_RESET_POINTS:
      if (valid_series()) reset_series_points(ui.series);
      break;
    case ACT_BIND: game.bind_control(&settings.bindings[static_cast<size_t>(row.arg)]); break;
    case ACT_SWITCH_MODE: game.switch_video_mode(); break;
    case ACT_CONNECT: connect_or_disconnect(); break;
    case ACT_REQUEST_RESTART:
      if (game.connected()) game.request_restart();
      break;
    case ACT_NONE:
      // Choice rows without a chooser step forward one and wrap from the last option to the first.
      // Number and text rows do nothing here.
      if (row.kind == ROW_CHOICE) {
        if (row.chooser) {
          open_chooser(menu, row, index);
        } else {
          step_choice(row.list, 1);
          setting_changed(menu.page, index, 0);
        }
      }
      break;
  }
}

// Effects are chosen by page and row index. `before` matters only for the stability row. With no
// player bike, only the settings change.
void setting_changed(int page, int row, double before) {
  Settings& s = settings;
  Bike* bike = menu_game().player_bike();
  switch (page) {
    case MENU_PAGE_BIKE_SETUP:
      if (row == 3) select_bike(s.bike.choice());
      if (row >= 3 && row <= 9) ui.bike_setup_changed = true;
      // A preset is applied only when the integer part changes: 2.5 to 3.0 applies preset 3, while
      // 2.0 to 2.5 applies none. Row 10 is inside 10 to 20, so the bike then takes the preset
      // values too.
      if (row == 10 && std::floor(before) != std::floor(s.stability.value))
        apply_stability_preset(std::floor(s.stability.value));
      // Rows 10 to 20 go to the bike at once. Sticky dab, reverse steering and the lean indicator
      // (rows 21 to 23) do not.
      if (bike && row >= 10 && row <= 20) apply_settings(*bike, s);
      break;
    case MENU_PAGE_SUSPENSION:
      if (bike) apply_settings(*bike, s);
      break;
    case MENU_PAGE_STABILITY:
      if (bike) {
        const std::vector<MenuRow> rows = stability_rows();
        // Row 0 is the Back row and has no setting item.
        if (row > 0 && row < static_cast<int>(rows.size())) apply_stability_item(*bike, *rows[static_cast<size_t>(row)].item);
      }
      break;
    case MENU_PAGE_GRAPHICS:
      // The density is truncated: 2.7 gives a roost frequency of 2.
      if (row == 11) run_settings.roost_frequency = static_cast<int>(s.roost_density.value);
      break;
    default:
      break;
  }
}

// Position -1 stands for the text the user typed. The first step back saves that text, and
// stepping forward past entry 0 restores it. With history [a, b, ""] and "x" typed: up shows a, up
// shows b, up stops at the empty entry, down shows a, down shows x.
void server_history_key(int direction) {
  auto& history = settings.server_name_history;
  std::string& name = settings.server_name.text;
  if (direction > 0) {
    // Older: up to the last entry, stopping at an empty one.
    const int next = ui.history_position + 1;
    if (next >= static_cast<int>(history.size()) || history[static_cast<size_t>(next)].empty()) return;
    if (ui.history_position < 0) ui.typed_server = name;
    ui.history_position = next;
    name = history[static_cast<size_t>(next)];
  } else {
    if (ui.history_position < 0) return;
    --ui.history_position;
    name = ui.history_position < 0 ? ui.typed_server : history[static_cast<size_t>(ui.history_position)];
  }
  // History entries may be longer than the field allows, so the name is cut to fit.
  name = name.substr(0, static_cast<size_t>(settings.server_name.max_length));
  // Setting the caret's item here stops caret_for from resetting the caret, so it stays at the end
  // of the recalled name.
  ui.caret_item = &settings.server_name;
  ui.caret = static_cast<int>(name.size());
}
