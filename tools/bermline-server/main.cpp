// bermline-server: options and the config file, signals, then the server.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/named_option.h"

#include "server/server.h"
#include "server/traffic_record.h"

namespace {

constexpr const char* USAGE =
    "usage: bermline-server [options]\n"
    "  --port P           UDP port (default 19800)\n"
    "  --tracks A,B,...   track rotation (default rabbithill)\n"
    "  --laps N           laps per race (default 3)\n"
    "  --minutes M        timed races of M minutes, then --laps more laps\n"
    "  --password TEXT    riders must know it\n"
    "  --max-riders N     at most N riders (1..40, default 40)\n"
    "  --races K          stop after K races (default: run until stopped)\n"
    "  --motd TEXT        a line every joining rider sees\n"
    "  --name TEXT        the server's name in the server lists (default: host name and port)\n"
    "  --master HOST[:PORT]  register with this list server (port 19790 unless given); may be repeated\n"
    "  --gate-drop S      seconds from the first rider's start to the gate drop (default 13..15)\n"
    "  --finish-wait S    seconds after the first finisher before the next race (default 60)\n"
    "  --max-minutes M    a race is ended after M minutes (default 30)\n"
    "  --config FILE      options from a file, one 'name value' a line ('master' may repeat)\n"
    "  --data DIR, --home DIR   game data and home folders\n"
    "  --record-traffic FILE    record every datagram in and out with its time\n"
    "  --replay FILE      run a recorded race again offline and compare what is sent\n";

// SIGINT and SIGTERM only request a stop; the server's loop is left to wind down and return.
void on_signal(int) { request_server_stop(); }

// Appends the whole file at path to text in 4096-byte reads; it returns false only when the file
// can't be opened.
bool read_text_file(const char* path, std::string* text) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ServerConfig config;
  std::string replay;
  // Options are handled in command-line order. A --config file is read into the same config at the
  // point it is met, so a setting given before it may be replaced by the file's, and settings
  // after it are applied on top.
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
      std::fprintf(stderr, "bermline-server: %s\n%s", error.c_str(), name.empty() ? USAGE : "");
      return 1;
    }
    // --replay is only remembered here; it is acted on after every option, config files included,
    // has been read.
    if (name == "replay") {
      replay = value;
    } else if (name == "config") {
      std::string text;
      if (!read_text_file(value.c_str(), &text)) {
        std::fprintf(stderr, "bermline-server: can't read '%s'\n", value.c_str());
        return 1;
      }
      if (!read_server_config_text(text, &config, &error)) {
        std::fprintf(stderr, "bermline-server: %s: %s\n", value.c_str(), error.c_str());
        return 1;
      }
    } else if (!set_server_option(name, value, &config, &error)) {
      std::fprintf(stderr, "bermline-server: %s\n", error.c_str());
      return 1;
    }
  }
  // A replay runs offline and returns before any signal handler is installed.
  if (!replay.empty()) return replay_traffic(replay.c_str(), config, stdout, stderr);
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Ignoring SIGPIPE makes a write to a closed peer fail with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  return run_server(config, stdout, stderr);
}
