#include "platform/message_box.h"

#include <SDL_messagebox.h>

#include <cerrno>
#include <cstdlib>

#if defined(__unix__) || defined(__APPLE__)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#define BL_BOX_IN_CHILD 1
#endif

#include "platform/base/log.h"
#include "platform/base/stop_signals.h"

namespace {

bool show_here(const char* title, const char* text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}

#if BL_BOX_IN_CHILD
constexpr useconds_t STOP_POLL_US = 20000;

// The box runs in a child process that leads a process group of its own
// (SDL may show it from a child of that child), while this process waits
// for it and for a stop signal; on a signal the whole group is ended.
bool show_in_child(const char* title, const char* text) {
  const pid_t child = fork();
  if (child < 0) return show_here(title, text);
  if (child == 0) {
    setpgid(0, 0);
    // The handlers inherited from the game only raise a flag: the box's
    // processes must end when the game ends them.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    _exit(show_here(title, text) ? 0 : 1);
  }
  setpgid(child, child);  // from both sides, so the group exists before any kill
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (stop_signal_received()) {
      voxa_log("Message box closed: asked to stop\n");
      kill(-child, SIGTERM);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return true;
    }
    usleep(STOP_POLL_US);
  }
}
#endif

}  // namespace

bool display_present() {
#if defined(__linux__) || defined(__FreeBSD__)
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
#else
  return true;
#endif
}

bool show_sdl_message_box(const char* title, const char* text) {
  if (!display_present()) return false;
#if BL_BOX_IN_CHILD
  return show_in_child(title, text);
#else
  return show_here(title, text);
#endif
}

void install_message_box_handler() { set_message_box_handler(show_sdl_message_box); }
