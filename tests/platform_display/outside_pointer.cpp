/*
 * Warps the X pointer inside an SDL window over a separate X connection, so SDL receives the
 * motion as outside input.
 */
#include "outside_pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

bool move_pointer_from_outside(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* outside = XOpenDisplay(nullptr);
  if (!outside) return false;
  XWarpPointer(outside, None, info.info.x11.window, 0, 0, 0, 0, x, y);
  XSync(outside, False);
  XCloseDisplay(outside);
  return true;
}
