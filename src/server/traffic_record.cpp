/*
 * Writes and replays a gzip-compressed log of the server's traffic. Each record opens with a kind
 * byte. Start, pass and shut-down records carry an 8-byte little-endian double time. Header and
 * datagram records carry 16-bit little-endian lengths before their bytes; a datagram gives its
 * peer as address text and then its payload. Recording keeps one open file in a static handle
 * between record_traffic_to and stop_recording. Replay reads the header back into a config, runs
 * the server on a clock returning recorded times, feeds it the recorded inbound datagrams, and
 * compares what it sends, pass by pass, with the recorded outbound ones.
 */
#include "server/traffic_record.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/server.h"

namespace {

// Record kinds: the header text (options and seed), the start, a pass of
// the loop, a datagram in or out, the shut-down.
constexpr char RECORD_HEADER = 'h', RECORD_START = 's', RECORD_PASS = 't', RECORD_IN = 'i', RECORD_OUT = 'o',
               RECORD_SHUT_DOWN = 'x';
// The first line of the header text; replay skips the header's first line without parsing it.
constexpr char MAGIC[] = "bermline-server traffic 1\n";

// Null while no recording is open; write_time and record_datagram then write nothing.
gzFile recording = nullptr;

void put_u16(uint8_t* at, unsigned v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// Stores the double's bit pattern byte by byte from the lowest, so the file layout is
// little-endian whatever the machine's byte order. read_record rebuilds it the same way.
void write_time(char kind, double t) {
  if (!recording) return;
  uint64_t bits;
  std::memcpy(&bits, &t, 8);
  uint8_t record[9] = {static_cast<uint8_t>(kind)};
  for (int k = 0; k < 8; ++k) record[1 + k] = static_cast<uint8_t>(bits >> (8 * k));
  gzwrite(recording, record, sizeof record);
}

// The length is stored in two bytes, low byte first, ahead of the bytes themselves.
void write_block(char kind, const void* bytes, unsigned length) {
  uint8_t head[3] = {static_cast<uint8_t>(kind)};
  put_u16(head + 1, length);
  gzwrite(recording, head, 3);
  gzwrite(recording, bytes, length);
}

// Writes every numeric option with %.17g so that replay parses back the same double. Text options
// follow only when set, each master on its own line, all under the names set_server_option takes.
// The data and home directories are left out, so replay uses the ones in its base config.
std::string header_text(const ServerConfig& c, uint32_t seed) {
  std::string tracks;
  for (const std::string& t : c.tracks) tracks += (tracks.empty() ? "" : ",") + t;
  char numbers[512];
  std::snprintf(numbers, sizeof numbers,
                "seed %u\nport %d\nlaps %d\nminutes %.17g\nmax-riders %d\nraces %d\ngate-drop %.17g\nfinish-wait %.17g\n"
                "max-minutes %.17g\n",
                seed, c.port, c.laps, c.minutes, c.max_riders, c.races, c.gate_drop_seconds, c.finish_wait_seconds,
                c.max_race_minutes);
  std::string text = MAGIC + std::string(numbers) + "tracks " + tracks + "\n";
  if (!c.password.empty()) text += "password " + c.password + "\n";
  if (!c.motd.empty()) text += "motd " + c.motd + "\n";
  if (!c.name.empty()) text += "name " + c.name + "\n";
  for (const std::string& master : c.masters) text += "master " + master + "\n";
  return text;
}

// --- reading ----------------------------------------------------------------

struct Record {
  // The kind byte as read; it decides which of the other fields were filled.
  char kind = 0;
  // Set only for start, pass and shut-down records.
  double time = 0;
  // Set only for inbound and outbound datagrams.
  ServerAddress peer;
  // The header text, or a datagram's payload.
  std::vector<uint8_t> bytes;
};

// A zero length succeeds without reading, so empty blocks are allowed.
bool read_exactly(gzFile f, void* into, unsigned length) {
  return length == 0 || gzread(f, into, length) == static_cast<int>(length);
}

// The next record; false at the end or on a damaged recording.
bool read_record(gzFile f, Record* r) {
  uint8_t kind;
  if (!read_exactly(f, &kind, 1)) return false;
  r->kind = static_cast<char>(kind);
  // Time records are 9 bytes in all. Every other kind reads a 2-byte length and that many bytes:
  // the whole header, or a datagram's peer text. An unknown kind ends reading after that block.
  if (kind == RECORD_START || kind == RECORD_PASS || kind == RECORD_SHUT_DOWN) {
    uint8_t b[8];
    if (!read_exactly(f, b, 8)) return false;
    uint64_t bits = 0;
    // Assembles from the last byte down, undoing write_time's low-byte-first order.
    for (int k = 7; k >= 0; --k) bits = bits << 8 | b[k];
    std::memcpy(&r->time, &bits, 8);
    return true;
  }
  uint8_t head[2];
  if (!read_exactly(f, head, 2)) return false;
  r->bytes.resize(static_cast<size_t>(head[0] | head[1] << 8));
  if (!read_exactly(f, r->bytes.data(), static_cast<unsigned>(r->bytes.size()))) return false;
  if (kind == RECORD_HEADER) return true;
  if (kind != RECORD_IN && kind != RECORD_OUT) return false;
  // A datagram: its peer's text first, then its bytes.
  uint8_t length[2];
  const std::string peer(r->bytes.begin(), r->bytes.end());
  if (!read_exactly(f, length, 2)) return false;
  r->bytes.resize(static_cast<size_t>(length[0] | length[1] << 8));
  if (!read_exactly(f, r->bytes.data(), static_cast<unsigned>(r->bytes.size()))) return false;
  // The peer text is parsed back into an address. A datagram whose peer fails to parse ends
  // reading, as if the file had ended.
  return net_resolve(&r->peer, peer.c_str(), 0) == 1;
}

struct Sent {
  ServerAddress to;
  std::vector<uint8_t> bytes;
};

// What the server sent during the current pass. collect appends to it through server.sink, and
// each Comparison::check empties it.
std::vector<Sent> replayed;
// The time the replay clock returns: the start time, then each pass's recorded time.
double replay_time = 0;

void collect(const ServerAddress& to, const uint8_t* bytes, int length) {
  replayed.push_back({to, std::vector<uint8_t>(bytes, bytes + length)});
}

// Hex of at most the first 48 bytes, with "..." appended when longer, so a mismatch report stays
// short.
std::string hex(const std::vector<uint8_t>& bytes, size_t most = 48) {
  std::string text;
  char two[4];
  for (size_t k = 0; k < bytes.size() && k < most; ++k) {
    std::snprintf(two, sizeof two, "%02x", bytes[k]);
    text += two;
  }
  if (bytes.size() > most) text += "...";
  return text;
}

// Counts span the whole replay. shown limits the printed mismatches to the first ten.
struct Comparison {
  uint64_t recorded = 0, sent = 0, identical = 0, differing = 0;
  int shown = 0;

  // The datagrams the server sent in one pass against the recorded ones, in order.
  void check(const std::vector<Sent>& expected, double when, std::FILE* out) {
    recorded += expected.size();
    sent += replayed.size();
    // Pairs datagrams by position, so one extra or missing datagram early in a pass makes every
    // later pair in it differ. A side with no datagram at k prints as "-" and "(nothing)".
    const size_t n = std::max(expected.size(), replayed.size());
    for (size_t k = 0; k < n; ++k) {
      const bool both = k < expected.size() && k < replayed.size();
      if (both && same_address(expected[k].to, replayed[k].to) && expected[k].bytes == replayed[k].bytes) {
        ++identical;
        continue;
      }
      ++differing;
      // shown keeps counting past ten, so later differences are still counted in differing but not
      // printed.
      if (shown++ >= 10) continue;
      char a[96] = "-", b[96] = "-";
      if (k < expected.size()) address_text(expected[k].to, a, sizeof a);
      if (k < replayed.size()) address_text(replayed[k].to, b, sizeof b);
      std::fprintf(out, "replay differs at t=%.6f: recorded %s %s, sent %s %s\n", when, a,
                   k < expected.size() ? hex(expected[k].bytes).c_str() : "(nothing)", b,
                   k < replayed.size() ? hex(replayed[k].bytes).c_str() : "(nothing)");
    }
    replayed.clear();
  }
};

}  // namespace

// Closes any recording already open first. The header and start time are written at once, so a
// recording opened here begins with the two records replay_traffic requires.
bool record_traffic_to(const char* path, const ServerConfig& config, uint32_t seed, double start) {
  stop_recording();
  recording = gzopen(path, "wb6");
  if (!recording) return false;
  const std::string text = header_text(config, seed);
  write_block(RECORD_HEADER, text.data(), static_cast<unsigned>(text.size()));
  write_time(RECORD_START, start);
  return true;
}

void record_pass(double now) { write_time(RECORD_PASS, now); }

// The peer is written as address text so replay can resolve it again. Any direction other than 'i'
// is recorded as outbound, and a negative length writes nothing.
void record_datagram(char direction, const ServerAddress& peer, const uint8_t* bytes, int length) {
  if (!recording || length < 0) return;
  char text[96];
  address_text(peer, text, sizeof text);
  write_block(direction == 'i' ? RECORD_IN : RECORD_OUT, text, static_cast<unsigned>(std::strlen(text)));
  uint8_t size[2];
  put_u16(size, static_cast<unsigned>(length));
  gzwrite(recording, size, 2);
  gzwrite(recording, bytes, static_cast<unsigned>(length));
}

void record_shut_down(double now) { write_time(RECORD_SHUT_DOWN, now); }

void stop_recording() {
  if (recording) gzclose(recording);
  recording = nullptr;
}

int replay_traffic(const char* path, const ServerConfig& base, std::FILE* out, std::FILE* err) {
  gzFile f = gzopen(path, "rb");
  Record r;
  if (!f || !read_record(f, &r) || r.kind != RECORD_HEADER) {
    std::fprintf(err, "bermline-server: '%s' is not a traffic recording\n", path);
    if (f) gzclose(f);
    return 1;
  }
  // The options the recorded server ran with, on this machine's data.
  ServerConfig config = base;
  // Clears the port and record path so the replaying server doesn't reuse the recorded port or
  // recording path.
  config.port = 0;
  config.record_path.clear();
  const std::string header(r.bytes.begin(), r.bytes.end());
  size_t at = header.find('\n') + 1;
  while (at < header.size()) {
    const size_t end = header.find('\n', at);
    const std::string line = header.substr(at, end - at);
    at = end == std::string::npos ? header.size() : end + 1;
    const size_t gap = line.find(' ');
    const std::string name = line.substr(0, gap), value = gap == std::string::npos ? "" : line.substr(gap + 1);
    std::string why;
    // seed is not a set_server_option name, so it is read here. port is skipped to keep the value
    // cleared above. A rejected line is reported but doesn't stop the replay.
    if (name == "seed") config.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    else if (name != "port" && !set_server_option(name, value, &config, &why)) std::fprintf(err, "replay: %s\n", why.c_str());
  }
  if (!read_record(f, &r) || r.kind != RECORD_START) {
    std::fprintf(err, "bermline-server: '%s' has no start\n", path);
    gzclose(f);
    return 1;
  }
  replay_time = r.time;
  // From here on the server's clock reads replay_time, so every time the server sees is a recorded
  // one.
  set_server_clock([] { return replay_time; });
  if (!server_start(config, out, err)) {
    set_server_clock(nullptr);
    gzclose(f);
    return 1;
  }
  // Replaces the server's sink with collect, so its outbound datagrams land in replayed for
  // comparison.
  server.sink = collect;
  Comparison compare;
  std::vector<Sent> expected;
  uint64_t passes = 0, datagrams_in = 0;
  bool in_pass = false, shut_down = false;
  // Advances the server once for the pass just read, after that pass's inbound datagrams were
  // handled, then compares the pass's output. Before the first pass record, only the comparison
  // runs.
  auto end_pass = [&] {
    if (in_pass) server_advance(replay_time);
    compare.check(expected, replay_time, out);
    expected.clear();
    in_pass = false;
  };
  // Inbound datagrams are handled as they are read, at the current pass time. Outbound ones are
  // kept as the expected output for the end of the pass.
  while (read_record(f, &r)) {
    if (r.kind == RECORD_PASS) {
      end_pass();
      replay_time = r.time;
      in_pass = true;
      ++passes;
    } else if (r.kind == RECORD_IN) {
      ++datagrams_in;
      server.traffic.bytes_in += r.bytes.size();
      ++server.traffic.datagrams_in;
      server_handle_datagram(r.peer, r.bytes.data(), static_cast<int>(r.bytes.size()), replay_time);
    } else if (r.kind == RECORD_OUT) {
      expected.push_back({r.peer, r.bytes});
    } else if (r.kind == RECORD_SHUT_DOWN) {
      end_pass();
      replay_time = r.time;
      shut_down = true;
    }
  }
  gzclose(f);
  // A recording that ends without a shut-down record still advances and checks its last pass.
  if (!shut_down) end_pass();
  server_shut_down();
  // A recording cut short has no goodbyes to compare.
  if (shut_down) compare.check(expected, replay_time, out);
  else replayed.clear();
  server.sink = nullptr;
  set_server_clock(nullptr);
  std::fprintf(out, "replay passes=%llu datagrams_in=%llu recorded_out=%llu replayed_out=%llu identical=%llu differing=%llu\n",
               static_cast<unsigned long long>(passes), static_cast<unsigned long long>(datagrams_in),
               static_cast<unsigned long long>(compare.recorded), static_cast<unsigned long long>(compare.sent),
               static_cast<unsigned long long>(compare.identical), static_cast<unsigned long long>(compare.differing));
  return compare.differing == 0 ? 0 : 2;
}
