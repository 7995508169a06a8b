#include "window_close.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

// Calls `act` on the first top-level window titled `title`; false when
// there is none (or no display).
template <typename Act>
bool with_window_titled(const char* title, Act act) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool found = false;
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      // The name in whatever encoding the window gave it (a UTF-8 locale
      // stores it as UTF-8, which XFetchName does not return).
      XTextProperty name{};
      found = XGetWMName(display, children[i], &name) && name.value && std::strlen(title) == name.nitems &&
              std::memcmp(name.value, title, name.nitems) == 0;
      if (found) act(display, children[i]);
      if (name.value) XFree(name.value);
    }
    if (children) XFree(children);
  }
  XFlush(display);
  XCloseDisplay(display);
  return found;
}

}  // namespace

bool ask_window_to_close(const char* title) {
  bool sent = false;
  with_window_titled(title, [&](Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  });
  return sent;
}

bool window_shown(const char* title) {
  return with_window_titled(title, [](Display*, Window) {});
}
