/*
 * Stop requests arrive as an atomic flag: the signal handlers and raise_stop_flag only set it, and
 * stop_signal_received polls it.
 */
#include "platform/base/stop_signals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> stop_signal{false};

void on_stop_signal(int) { stop_signal = true; }

}  // namespace

void install_stop_signals() {
  // Lowered on each install, so an earlier request is forgotten.
  stop_signal = false;
#if defined(SIGTERM) && !defined(_WIN32)
  struct sigaction action{};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
#else
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
#endif
}

bool stop_signal_received() { return stop_signal; }

void raise_stop_flag() { stop_signal = true; }
