// What the menus ask of the game, and all they know of it: the races the
// pages start, the bike the player rides, the window's mode, the control
// waiting to be bound, and the game server. The game fills a copy and
// installs it at start-up; until then every entry does nothing (no race
// starts, nothing is connected).
#pragma once

struct Bike;
struct ControlBinding;

struct MenuGame {
  // The races the pages start; false when the race could not start.
  bool (*start_new_race)() = [] { return false; };
  bool (*start_time_trial)() = [] { return false; };
  bool (*play_demo)(int demo) = [](int) { return false; };       // demo_list index
  bool (*enter_series_event)(int series) = [](int) { return false; };  // series_list index
  bool (*practice_series_event)(int series) = [](int) { return false; };
  // The bike the player rides and watches, which Bike Setup changes reach
  // at once; null when there is none.
  Bike* (*player_bike)() = []() -> Bike* { return nullptr; };
  // "Switch To Selected Mode Now": the window as "Video Mode" says.
  void (*switch_video_mode)() = [] {};
  // Customize Controls: the binding takes the next key or axis the player
  // moves; the one waiting for it (null when none).
  void (*bind_control)(ControlBinding* binding) = [](ControlBinding*) {};
  const ControlBinding* (*binding_waiting)() = []() -> const ControlBinding* { return nullptr; };
  // The game server: the connection, the Multiplayer page's riders (ping
  // in ms, name) and chat.
  bool (*connected)() = [] { return false; };
  void (*connect)(const char* server) = [](const char*) {};
  void (*disconnect)() = [] {};
  void (*request_restart)() = [] {};
  int (*rider_ping)(int slot) = [](int) { return 0; };
  const char* (*rider_name)(int slot) = [](int) { return ""; };
  void (*send_chat)(const char* line) = [](const char*) {};
};

void set_menu_game(const MenuGame& game);
const MenuGame& menu_game();
