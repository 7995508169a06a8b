/*
 * Connects the menus and the game in both directions. install_menu_layer stores the loop in a
 * file-level pointer, gives the main loop a table of key, draw and hit-test functions working on
 * the loop's MenuState, and gives the menus a table of game actions. Most game entries are
 * captureless lambdas that reach the loop through that pointer or forward to the network hooks, so
 * install_menu_layer must run before any of them is called.
 */
#include "app/menu_layer.h"

#include "app/control_map.h"
#include "app/game_display.h"
#include "app/game_flow.h"
#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "race/race_session.h"
#include "ui/menu.h"
#include "ui/menu_game.h"

namespace {

// Set by install_menu_layer; player_bike and the captureless lambdas read the loop only through
// it.
GameLoop* menu_loop = nullptr;

void menu_layer_key(GameLoop& loop, int code) {
  // The chat page gets keys together with the pacing's game clock; every other page takes them as
  // plain menu keys.
  if (loop.menu.page == MENU_PAGE_CHAT) chat_page_key(loop.menu, code, loop.pacing.game_clock);
  else menu_key(loop.menu, code);
}

Bike* player_bike() {
  // Null before install or while the viewed slot is not this player's, so the menus only ever see
  // a bike the player rides.
  return menu_loop && viewed_is_local(*menu_loop) ? race.slot_bike[menu_loop->view.viewed_slot] : nullptr;
}

}  // namespace

void install_menu_layer(GameLoop* loop) {
  menu_loop = loop;
  set_game_flow_loop(loop);
  MenuHooks hooks;
  hooks.key = menu_layer_key;
  hooks.draw = [](GameLoop& l) { draw_menu(l.menu, l.screen_width, l.screen_height); };
  hooks.row_at = [](GameLoop& l, int x, int y) { return menu_row_at(l.menu, x, y); };
  set_menu_hooks(hooks);

  MenuGame game;
  game.start_new_race = start_new_race;
  game.start_time_trial = start_time_trial;
  game.play_demo = start_playback_race;
  game.enter_series_event = enter_series_event;
  game.practice_series_event = practice_series_event;
  game.player_bike = player_bike;
  game.switch_video_mode = [] { switch_video_mode(*menu_loop); };
  game.bind_control = [](ControlBinding* binding) { start_pot_watching(menu_loop->window, &menu_loop->pots, binding); };
  game.binding_waiting = []() -> const ControlBinding* { return menu_loop->pots.binding; };
  game.connected = [] { return network_hooks().connected(); };
  game.connect = [](const char* server) { network_hooks().connect(server); };
  game.disconnect = [] { network_hooks().disconnect(); };
  game.request_restart = [] { network_hooks().request_restart(); };
  game.rider_ping = [](int slot) { return network_hooks().rider_ping(slot); };
  game.rider_name = [](int slot) { return network_hooks().rider_name(slot); };
  game.send_chat = [](const char* line) { network_hooks().send_chat(line); };
  set_menu_game(game);
}
