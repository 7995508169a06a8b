// What the menu's own files share: page actions, the effects of a changed
// setting, and the page layout the drawing and the hit tests agree on.
#pragma once

#include "ui/menu.h"

// Carries out a row's activation (row `index` of the open page).
void activate_row(MenuState& menu, const MenuRow& row, int index);

// A setting on row `row` of page `page` changed (`before`: a number's
// value before the change).
void setting_changed(int page, int row, double before);

// "page up" (+1, older) and "page down" (-1, newer) on the "Server" row.
void server_history_key(int direction);
