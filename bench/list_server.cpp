// The list server (the real bermline-master, over loopback) with 10,000
// game servers registered and 1,000 players asking for the whole list.
//
// The simulated game servers come from 250 loopback hosts (127.10.x.y), 40
// ports each; each sends a heartbeat, reads its challenge and echoes the
// cookie, as a game server does. Then 1,000 players, each from a loopback
// host of its own (127.20.x.y), read the list page by page.
//
// Reported: registered and listed servers; the list server's CPU time
// (user + system, from /proc) for the registrations and for the list
// queries; its resident memory (now and at its peak); the answer latency
// of a page (median, 99th percentile, worst) and of a whole list (median,
// worst), and the pages a whole list takes.
//
// Run: build/<dir>/bench/bench_list_server [path to bermline-master]
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/udp.h"
#include "protocol/listing_messages.h"

namespace {

constexpr int HOSTS = 250, PORTS_PER_HOST = 40;  // 10,000 game servers
constexpr int PLAYERS = 1000;
constexpr int BATCH = 500;  // simulated servers registering at once (sockets open)

double seconds_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// user + system seconds of a process, from /proc/PID/stat.
double cpu_seconds_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double user = 0, system = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) user = std::stod(field);
    if (k == 15) system = std::stod(field);
  }
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A "VmRSS:"-style line of /proc/PID/status, in kB.
long status_kb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

ServerAddress loopback(int a, int b, int c, int port) {
  ServerAddress out;
  const std::string name = "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + ":" + std::to_string(port);
  net_resolve(&out, name.c_str(), 0);
  return out;
}

// Waits up to `seconds` for one datagram on `socket`; its length or -1.
int receive_one(int socket, uint8_t* buffer, double seconds) {
  const double until = seconds_now() + seconds;
  for (;;) {
    ServerAddress from;
    const int n = net_receive(socket, buffer, MAX_DATAGRAM, &from);
    if (n >= 0) return n;
    const double left = until - seconds_now();
    if (left <= 0) return -1;
    pollfd p{socket, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left * 1000) + 1);
  }
}

struct SimulatedServer {
  int socket = -1;
  uint64_t cookie = 0;
  bool listed = false;
};

// Registers servers [first, first + count): a heartbeat each, the
// challenges read, the cookies echoed, the answers read; those not yet
// listed try again (challenges to unproven heartbeats are rate-limited in
// all, so a burst of registrations is paced by the list server).
int register_batch(const ServerAddress& master, int first, int count) {
  std::vector<SimulatedServer> batch(static_cast<size_t>(count));
  std::vector<pollfd> ready(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int n = first + k, host = n / PORTS_PER_HOST;
    const ServerAddress bind_to = loopback(10, host / 256, host % 256, 0);
    batch[static_cast<size_t>(k)].socket = net_open_bound(20000 + n % PORTS_PER_HOST, &bind_to);
    ready[static_cast<size_t>(k)] = {batch[static_cast<size_t>(k)].socket, POLLIN, 0};
  }
  uint8_t buffer[MAX_DATAGRAM];
  int listed = 0;
  for (int round = 0; round < 40 && listed < count; ++round) {
    for (SimulatedServer& s : batch)
      if (s.socket >= 0 && !s.listed) {
        const Datagram beat = encode(Heartbeat{s.cookie});
        net_send(s.socket, beat.bytes, static_cast<size_t>(beat.size), master);
      }
    const double until = seconds_now() + 0.25;
    for (double left = 0.25; left > 0; left = until - seconds_now()) {
      if (poll(ready.data(), ready.size(), static_cast<int>(left * 1000) + 1) <= 0) break;
      for (size_t k = 0; k < batch.size(); ++k) {
        SimulatedServer& s = batch[k];
        ServerAddress from;
        Challenge c;
        for (int n; (n = net_receive(s.socket, buffer, sizeof buffer, &from)) > 0;)
          if (decode(buffer, n, &c)) {
            s.cookie = c.cookie;
            if (c.registered && !s.listed) ++listed;
            s.listed = s.listed || c.registered;
          }
      }
    }
  }
  for (SimulatedServer& s : batch) net_close(s.socket);
  return listed;
}

struct ListRead {
  int addresses = 0, pages = 0;
  bool whole = false;
};

// One player reads the whole list; each page's latency is added to `pages`.
ListRead read_list(const ServerAddress& master, int player, std::vector<double>* page_ms) {
  ListRead r;
  const ServerAddress bind_to = loopback(20, player / 256, player % 256, 0);
  const int socket = net_open_bound(0, &bind_to);
  if (socket < 0) return r;
  uint8_t buffer[MAX_DATAGRAM];
  ListedAddress after;
  for (int page = 0; page < 1000; ++page) {
    const Datagram q = encode(ListQuery{static_cast<uint32_t>(page + 1), after});
    const double sent = seconds_now();
    net_send(socket, q.bytes, static_cast<size_t>(q.size), master);
    const int n = receive_one(socket, buffer, 2.0);
    ListPage m;
    if (n <= 0 || !decode(buffer, n, &m) || m.nonce != static_cast<uint32_t>(page + 1)) break;
    page_ms->push_back((seconds_now() - sent) * 1000);
    ++r.pages;
    int at = 0;
    ListedAddress a;
    while (next_listed(m, &at, &a)) {
      after = a;
      ++r.addresses;
    }
    if (!m.more) {
      r.whole = true;
      break;
    }
  }
  net_close(socket);
  return r;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : BL_BERMLINE_MASTER;
  const int port = 21000 + static_cast<int>(getpid() % 20000);
  const pid_t master_pid = fork();
  if (master_pid == 0) {
    const std::string port_text = std::to_string(port);
    std::freopen("/dev/null", "w", stdout);
    execl(program.c_str(), program.c_str(), "--port", port_text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  usleep(300000);
  const ServerAddress master = loopback(0, 0, 1, port);
  const long rss_idle = status_kb(master_pid, "VmRSS:");

  const double cpu_start = cpu_seconds_of(master_pid), wall_start = seconds_now();
  int registered = 0;
  for (int first = 0; first < HOSTS * PORTS_PER_HOST; first += BATCH) registered += register_batch(master, first, BATCH);
  const double register_wall = seconds_now() - wall_start;
  const double cpu_registered = cpu_seconds_of(master_pid);
  const long rss_registered = status_kb(master_pid, "VmRSS:");
  usleep(300000);  // the list is rebuilt at most four times a second

  std::vector<double> page_ms, list_ms;
  page_ms.reserve(100000);
  int whole = 0, listed = 0, pages = 0;
  const double query_start = seconds_now();
  for (int player = 0; player < PLAYERS; ++player) {
    const double t = seconds_now();
    const ListRead r = read_list(master, player, &page_ms);
    list_ms.push_back((seconds_now() - t) * 1000);
    whole += r.whole;
    if (player == 0) listed = r.addresses, pages = r.pages;
  }
  const double query_wall = seconds_now() - query_start;
  const double cpu_queries = cpu_seconds_of(master_pid) - cpu_registered;
  const long rss = status_kb(master_pid, "VmRSS:"), rss_peak = status_kb(master_pid, "VmHWM:");
  kill(master_pid, SIGTERM);
  waitpid(master_pid, nullptr, 0);

  std::printf("list_server registered=%d listed=%d pages_per_list=%d whole_lists=%d/%d\n", registered, listed, pages, whole,
              PLAYERS);
  std::printf("list_server cpu_register_s=%.3f register_wall_s=%.2f cpu_queries_s=%.3f query_wall_s=%.2f "
              "cpu_per_whole_list_us=%.1f\n",
              cpu_registered - cpu_start, register_wall, cpu_queries, query_wall, cpu_queries / PLAYERS * 1e6);
  std::printf("list_server rss_idle_kb=%ld rss_registered_kb=%ld rss_kb=%ld rss_peak_kb=%ld\n", rss_idle, rss_registered,
              rss, rss_peak);
  std::printf("list_server page_ms median=%.3f p99=%.3f max=%.3f list_ms median=%.2f max=%.2f\n", percentile(page_ms, 0.5),
              percentile(page_ms, 0.99), percentile(page_ms, 1.0), percentile(list_ms, 0.5), percentile(list_ms, 1.0));
  return registered == HOSTS * PORTS_PER_HOST && whole == PLAYERS ? 0 : 1;
}
