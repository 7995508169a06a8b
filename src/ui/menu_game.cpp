/*
 * Holds the one installed MenuGame table, which set_menu_game copies in.
 */
#include "ui/menu_game.h"

namespace {

MenuGame game;

}  // namespace

void set_menu_game(const MenuGame& table) { game = table; }
const MenuGame& menu_game() { return game; }
