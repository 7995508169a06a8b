/*
 * Registers the menu's key handler, drawing and row hit test as the game's menu hooks.
 */
#include "app/game_hooks.h"
#include "ui/menu.h"

void install_menu_layer() {
  MenuHooks hooks;
  hooks.key = menu_key;
  hooks.draw = draw_menu;
  hooks.row_at = menu_row_at;
  set_menu_hooks(hooks);
}
