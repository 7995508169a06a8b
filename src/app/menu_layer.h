// The menus as the main loop's menu table, and the game as the menus'
// table (ui/menu_game.h): the races of the game flow, the player's bike,
// the window, binding controls and the game server.
#pragma once

struct GameLoop;

// Installs both tables for this loop.
void install_menu_layer(GameLoop* loop);
