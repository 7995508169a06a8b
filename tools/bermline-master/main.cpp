// bermline-master: the list server game servers register with and players
// ask for the servers running.
#include <csignal>
#include <cstdio>
#include <string>

#include "master/list_server.h"
#include "net/named_option.h"
#include "platform/base/fatal.h"

namespace {

constexpr const char* USAGE =
    "usage: bermline-master [options]\n"
    "  --port P           UDP port (default 19790)\n"
    "  --max-servers N    servers listed at most (default 10000)\n"
    "  --per-host N       servers of one host listed at most (default 64)\n"
    "  --silence S        seconds without a heartbeat before a server leaves the list\n"
    "                     (default 90; shorter ones are for tests)\n";

// SIGINT and SIGTERM only request a stop here; the list server's own loop is left to wind down and
// return.
void on_signal(int) { request_list_server_stop(); }

}  // namespace

int main(int argc, char** argv) {
  install_out_of_memory_handler();
  ListServerConfig config;
  // The program name is skipped; each pass takes one option and its value, and the first bad one
  // ends the run with status 1.
  ArgCursor args{argv + 1, argc - 1};
  while (args.left > 0) {
    const std::string arg = args.next[0];
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    std::string name, value, error;
    if (!take_named_option(&args, &name, &value, &error)) {
      // An argument that is no option is answered with the usage.
      std::fprintf(stderr, "bermline-master: %s\n%s", error.c_str(), name.empty() ? USAGE : "");
      return 1;
    }
    if (!set_list_server_option(name, value, &config, &error)) {
      std::fprintf(stderr, "bermline-master: %s\n%s", error.c_str(), USAGE);
      return 1;
    }
  }
  // Handlers are installed only after every option has been read, so --help or a bad option exits
  // before any signal state changes.
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return run_list_server(config, stdout, stderr);
}
