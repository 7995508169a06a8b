// Moves the X server's pointer from a connection of its own, as a player's
// mouse or another program (xdotool) would, not through SDL.
#pragma once

struct SDL_Window;

// Puts the pointer at (x, y) of the window's client area; false when the
// display or the window's X id can't be had.
bool move_pointer_from_outside(SDL_Window* window, int x, int y);
