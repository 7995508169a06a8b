/*
 * Runs the race server on one UDP socket, with all state in the global server record. run_server
 * polls; server_receive hands each datagram to server_handle_datagram, which admits connects and
 * then checks a client's slot, key, address and datagram rate before dispatching by packet type.
 * server_advance then runs the due session ticks, drops silent clients and resends reliable
 * messages. A client moves from JOINED to INFO, DESCRIBING, STARTING and RACING, and back to
 * NEW_RACE when finish_race announces the next session. The session clock starts with the first
 * started acknowledgement, and the race itself is built at the gate-drop tick.
 */
#include "server/server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/settings.h"
#include "core/units.h"
#include "data/data_dirs.h"
#include "data/safe_write.h"
#include "physics/bike.h"
#include "physics/bike_info.h"
#include "platform/base/log.h"
#include "race/lap_timing.h"
#include "race/race_core.h"
#include "race/race_network.h"
#include "race/race_session.h"
#include "race/results_file.h"
#include "race/standings.h"
#include "race/starting_gate.h"
#include "protocol/messages.h"
#include "protocol/password_proof.h"
#include "server/traffic_record.h"
#include "track/timing_gates.h"
#include "track/track.h"
#include "track/track_list.h"
#include "track/track_load.h"

// The one record every function here reads and changes: clients by slot, the session, counters and
// the socket; server_start_bare resets it.
GameServer server;

namespace {

// Relays and the patience check on claims run on every fourth tick of the session clock.
constexpr int TICKS_PER_RELAY = 4;           // 32 relays a second
// A client starting within this many ticks of the gate drop, or after it, gets no gate (see
// send_start).
constexpr int32_t LATE_GATE_MARGIN = 128;    // no gate within a second of the drop
// Caps one server_receive call so that a flood still leaves the pass time for ticks, time-outs and
// resends.
constexpr int RECEIVE_BURST = 4096;          // datagrams read per pass at most

// Checked by run_server's loop on each pass and cleared when it starts; request_server_stop sets
// it.
volatile bool stop_requested = false;

// An xorshift step on server.random: a nonzero state never turns zero, which is why server_start
// forces a nonzero seed. It draws client keys, the session id and random gate-drop times.
uint32_t next_random() {
  uint32_t x = server.random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return server.random = x;
}

// With a sink installed, datagrams go to it instead of the socket and count as fully sent. A
// failed send (negative) is neither recorded nor counted; a given client is charged the bytes for
// its traffic log.
void send_to(const ServerAddress& to, const uint8_t* bytes, int length, ServerClient* c = nullptr) {
  if ((server.socket < 0 && !server.sink) || length <= 0) return;
  int sent = length;
  if (server.sink) server.sink(to, bytes, length);
  else sent = net_send(server.socket, bytes, static_cast<size_t>(length), to);
  if (sent < 0) return;
  record_datagram('o', to, bytes, length);
  server.traffic.bytes_out += static_cast<uint64_t>(sent);
  ++server.traffic.datagrams_out;
  if (c) c->bytes_down += static_cast<uint64_t>(sent);
}

template <typename Message>
void send_message(const ServerAddress& to, const Message& m, ServerClient* c = nullptr) {
  // A message that encodes to size 0 is not sent.
  const Datagram d = encode(m);
  if (d.size > 0) send_to(to, d.bytes, d.size, c);
}

template <typename Message>
void send_message(ServerClient& c, const Message& m) {
  send_message(c.address, m, &c);
}

// The name a server without "--name" is listed under: its host's and port.
std::string default_server_name(int port) {
  // The buffer starts with a fallback name, and its last byte is forced to 0 because a truncated
  // gethostname need not terminate it.
  char host[256] = "bermline";
  gethostname(host, sizeof host - 1);
  host[sizeof host - 1] = 0;
  // The host part is cut to STATUS_NAME_MAX - 6 characters, leaving room for the colon and a port
  // of up to five digits.
  return std::string(host).substr(0, STATUS_NAME_MAX - 6) + ":" + std::to_string(port);
}

// Valid only for elements of server.clients, since the slot is the pointer's offset into that
// array.
int slot_of(const ServerClient& c) { return static_cast<int>(&c - server.clients); }

bool in_race_phase(const ServerClient& c) { return c.phase == PHASE_STARTING || c.phase == PHASE_RACING; }

// --- reliable messages -------------------------------------------------

void drop_client(ServerClient& c, const char* why);
// Declared ahead because queuing drops clients and ending a race settles claims before their
// definitions appear.
void settle_claims(ServerClient& c, bool race_over = false);

// The server's clock as the wall clock has it: the tick due now, even when
// the datagram is read before the pass runs the ticks up to it.
int32_t clock_now() {
  const ServerSession& s = server.session;
  if (!s.clock_running) return s.clock;
  // Tick 1 falls at clock_origin, so due = floor(elapsed / dt) + 1; with dt = 1/128 s, 0.02 s
  // after the origin gives floor(2.56) + 1 = 3. The result never falls below the ticks already run
  // and is capped to fit an int32.
  const double due = std::floor((server.now - s.clock_origin) / dt) + 1;
  return static_cast<int32_t>(std::clamp(due, static_cast<double>(s.clock), 2e9));
}

void queue_chat(ServerClient& c, const char* text, int length) {
  // Text over MAX_CHAT is cut; a message the reliable queue will not take means the client is too
  // far behind, and it is dropped.
  if (!c.reliable.push(MESSAGE_CHAT, text, std::clamp(length, 0, MAX_CHAT))) drop_client(c, "too far behind");
}

// Adds a lap crossing to the client's newest lap message while it waits
// unsent, or starts one.
void queue_lap(ServerClient& c, int slot, int32_t position, int32_t tick) {
  // Room for a whole message: the waiting message's records are copied in, the new one is
  // appended, and all are re-encoded over the same payload.
  LapRecord records[LAP_RECORDS_MAX];
  LapRelay relay{server.session.id, 0, records};
  ReliableMessage* m = c.reliable.newest();
  LapRelay waiting;
  // Only the newest message that is still unsent is merged into, so payloads already sent stay
  // unchanged for their resends; a full one starts a new message.
  if (m && m->kind == MESSAGE_LAPS && !m->sent && decode(Payload(m->payload, static_cast<size_t>(m->length)), &waiting) &&
      waiting.count < LAP_RECORDS_MAX) {
    // A merged message keeps the session it was started for.
    relay.session = waiting.session;
    for (; relay.count < waiting.count; ++relay.count) records[relay.count] = lap_record(waiting, relay.count);
  } else if (!(m = c.reliable.push(MESSAGE_LAPS, nullptr, 0))) {
    drop_client(c, "too far behind");
    return;
  }
  records[relay.count++] = {slot, position, tick};
  // Encoded to at most the queue's per-message limit.
  m->length = encode(relay, m->payload, c.reliable.limit);
}

void send_reliable_head(ServerClient& c, double now) {
  // A message goes out only when due hands back the head for this time.
  if (const ReliableMessage* head = c.reliable.due(now))
    send_message(c, ServerReliable{head->sequence, head->kind, Payload(head->payload, static_cast<size_t>(head->length))});
}

// --- packets to a client ----------------------------------------------

void send_race(ServerClient& c) {
  const ServerSession& s = server.session;
  // Sent again whenever a described client repeats ClientInfo or acknowledges a restart.
  send_message(c, RaceAnnouncement{s.id, s.length_ticks, s.laps, s.gate_drop_tick, s.digest, s.track});
}

void send_description(ServerClient& c, int slot) {
  send_message(c, RiderInfo{server.session.id, slot, server.clients[slot].description});
}

// Every phase ordered at or after PHASE_INFO counts as described.
bool described(int slot) { return server.clients[slot].phase >= PHASE_INFO; }

// The riders after `after` whose descriptions a client still needs; false
// when there are none (the client has them all).
bool send_descriptions_after(ServerClient& c, int after) {
  // Sends every remaining description in one pass; the client's acknowledgement of the last one it
  // holds sets `after` for the next pass (handle_rider_ack).
  bool any = false;
  for (int slot = after + 1; slot < RACE_SLOTS; ++slot) {
    if (slot == slot_of(c) || !described(slot)) continue;
    send_description(c, slot);
    any = true;
  }
  return any;
}

void send_start(ServerClient& c) {
  ServerSession& s = server.session;
  // The gate is decided only on the first call; later calls repeat the same StartRace for a client
  // whose copy was lost.
  if (c.phase != PHASE_STARTING) {
    // A gate goes only to a client starting while the clock is stopped or more than
    // LATE_GATE_MARGIN ticks before the drop, before build_race has run, and while gates remain.
    // Gates are handed out 0, 1, 2 in order, and others get NO_SLOT.
    const bool early = !s.clock_running || s.clock < s.gate_drop_tick - LATE_GATE_MARGIN;
    c.gate = early && !s.race_tried && s.next_gate < RACE_SLOTS ? s.next_gate++ : NO_SLOT;
    c.phase = PHASE_STARTING;
  }
  send_message(c, StartRace{s.id, c.gate, c.description});
}

void free_client(ServerClient& c) {
  // The reliable queue's storage stays (reset, not freed); clear_client redoes the slot's other
  // fields on the next connect.
  c.phase = PHASE_FREE;
  c.address = ServerAddress();
  c.key = 0;
  c.has_state = false;
  c.reliable.reset();
  c.restart_requested = false;
}

void log_client_traffic(const ServerClient& c, double now) {
  const double seconds = std::max(now - c.joined_at, 1e-3);
  server_log("rider %d traffic up_Bps=%.0f down_Bps=%.0f seconds=%.1f\n", slot_of(c), c.bytes_up / seconds, c.bytes_down / seconds,
      seconds);
}

void drop_client(ServerClient& c, const char* why) {
  // A free slot is left alone, so a client dropped twice in one pass (by several chat lines, say)
  // is counted and logged once.
  if (c.phase == PHASE_FREE) return;
  ++server.refusals.clients_dropped;
  server_log("rider %d (%s) dropped: %s\n", slot_of(c), c.rider.name.c_str(), why);
  // Sent before free_client wipes the address it goes to.
  send_message(c, Disconnected{});
  log_client_traffic(c, server.now);
  free_client(c);
}

// --- the race ----------------------------------------------------------

int32_t draw_gate_drop() {
  // A configured time maps to ticks plus 1, because tick 1 is at the clock's origin.
  if (server.config.gate_drop_seconds >= 0) return static_cast<int32_t>(server.config.gate_drop_seconds / dt) + 1;
  // u lies in [0, 1) from the low 31 random bits, so the drop falls between 13 and 15 seconds; u =
  // 0.5 gives 14 seconds' worth of ticks.
  const double u = (next_random() & 0x7FFFFFFF) * (1.0 / 2147483648.0);
  return static_cast<int32_t>((13 + 2 * u) / dt);
}

bool load_session_track(const std::string& name) {
  // A track already loaded under this name is reused unless its heights were modified; any other
  // loaded track is unloaded first.
  if (!track().terrain.heights.empty() && track().name == name && !track().terrain.heights_modified) return true;
  if (!track().terrain.heights.empty()) UnloadTrack();
  return LoadTrack(name) != 0;
}

void clear_race_session() {
  // Frees every race slot and clears the standings before a new race.
  for (int slot = 0; slot < RACE_SLOTS; ++slot) free_slot(slot);
  reset_standings();
}

void announce_session(bool load) {
  ServerSession& s = server.session;
  const std::vector<std::string>& tracks = server.config.tracks;
  // Tracks are taken in turn, and server_start_bare guarantees the list is not empty; with tracks
  // {a, b}, race_number 3 picks b.
  const std::string name = tracks[static_cast<size_t>(s.race_number) % tracks.size()];
  ++s.race_number;
  ++s.id;
  s.track = name;
  s.length_ticks = static_cast<int32_t>(server.config.minutes * 60 / dt);
  s.laps = server.config.laps;
  s.gate_drop_tick = draw_gate_drop();
  s.clock_running = false;
  s.clock = 0;
  s.race_built = false;
  s.race_tried = false;
  s.next_gate = 0;
  s.first_finish = -1;
  s.over = false;
  // Filled from the first 20 bytes of the track's hash once the track loads.
  std::memset(s.digest, 0, sizeof s.digest);
  if (load) {
    clear_race_session();
    if (!load_session_track(name)) server_log("can't load track '%s'\n", name.c_str());
    else std::memcpy(s.digest, track().hash.data(), 20);
  }
  server_log("race %d announced: session %d, track %s, %d laps, %.1f minutes\n", s.race_number, s.id, name.c_str(), s.laps,
      server.config.minutes);
  const double now = server.now;
  // Every client's per-race state is reset. JOINED clients keep their phase; described ones move
  // to NEW_RACE and get NewRace, which server_advance repeats each second until the restart
  // acknowledgement.
  for (ServerClient& c : server.clients) {
    if (c.phase == PHASE_FREE) continue;
    c.gate = NO_SLOT;
    c.has_state = false;
    c.state_tick = 0;
    std::fill(std::begin(c.sent_tick), std::end(c.sent_tick), 0);
    c.restart_requested = false;
    c.early_count = 0;
    c.limited = false;
    c.crossings_refused = 0;
    if (c.phase >= PHASE_INFO) {
      c.phase = PHASE_NEW_RACE;
      send_message(c, NewRace{s.id});
      c.last_new_race_sent = now;
    }
  }
}

void build_race() {
  ServerSession& s = server.session;
  RaceSetup setup;
  setup.track = s.track;
  int riders = 0;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const ServerClient& c = server.clients[slot];
    // Only clients in a race phase holding a gate get a remote slot.
    if (!in_race_phase(c) || c.gate >= NO_SLOT) continue;
    setup.slots[slot].code = SLOT_REMOTE;
    setup.slots[slot].rider.bike = c.rider.bike;
    setup.slots[slot].rider.number = c.rider.number;
    ++riders;
  }
  // With no riders the race is not built, and because server_tick already set race_tried, it is
  // not tried again this session.
  if (riders == 0) return;
  setup.race_length_ticks = s.length_ticks;
  setup.race_laps = s.laps;
  setup.online = true;
  setup.gate_drop_tick = s.gate_drop_tick;
  setup.learning = false;
  if (!start_race(setup)) {
    server_log("can't start the race on '%s'\n", s.track.c_str());
    return;
  }
  s.race_built = true;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    ServerClient& c = server.clients[slot];
    Bike* b = race.slot_bike[slot];
    // Crossings credited before the build, which credit_crossing kept per client, go into the new
    // bikes now.
    for (int k = 0; b && k < c.early_count; ++k) store_crossing(*b, c.early_positions[k], c.early_ticks[k]);
    c.early_count = 0;
  }
  update_standings(server.session.clock);
  server_log("gate drop: %d riders\n", riders);
}

void print_results() {
  const RaceResults& r = race.results;
  std::string text;
  // Final results add the crossings table; otherwise the current standings go out marked
  // unfinished.
  if (r.results_final) text = results_table(r.final_standings, r.final_standings_count, false, std::time(nullptr)) +
                              results_crossings(r.final_standings, r.final_standings_count);
  else text = results_table(r.standings, r.standings_count, true, std::time(nullptr));
  server_log("results of race %d (%s)\n%s", server.session.race_number, r.results_final ? "final" : "unfinished", text.c_str());
  const std::string home = home_folder();
  // The copy on disk is named by race number, such as results_007.txt.
  if (!home.empty()) {
    char name[64];
    std::snprintf(name, sizeof name, "results_%03d.txt", server.session.race_number);
    write_file_safely(home + name, text);
  }
}

void report_refusals() {
  const RaceRefusals& r = server.refusals;
  server_log("race %d refusals: crossings_refused=%d states_refused=%d clients_dropped=%d datagrams_limited=%llu "
      "connects_limited=%llu\n",
      server.session.race_number, r.crossings, r.states, r.clients_dropped,
      static_cast<unsigned long long>(r.datagrams_limited), static_cast<unsigned long long>(r.connects_limited));
}

void finish_race(const char* why) {
  ServerSession& s = server.session;
  server_log("race %d over: %s\n", s.race_number, why);
  // Claims still waiting for the states that would decide them are decided now.
  for (ServerClient& c : server.clients) {
    if (c.phase == PHASE_RACING) settle_claims(c, true);
    // Only the first CROSSINGS_LOGGED refusals were logged one by one, so the total is given here.
    if (c.crossings_refused > CROSSINGS_LOGGED)
      server_log("rider %d (%s): %d crossings refused in all\n", slot_of(c), c.rider.name.c_str(), c.crossings_refused);
  }
  if (s.race_built) print_results();
  report_refusals();
  server.refusals = RaceRefusals();
  ++server.races_done;
  // A races setting of 0 means no limit.
  if (server.config.races > 0 && server.races_done >= server.config.races) {
    server.stop = true;
    return;
  }
  // announce_session clears clock_running, which ends server_advance's tick loop for this pass.
  announce_session(true);
}

// Every racing client gets the states newer than what it has, as many
// datagrams as they need, or the clock alone.
void relay_states() {
  const ServerSession& s = server.session;
  StateRecord records[STATE_RECORDS_MAX];
  // records is reused for each client; a client gets another rider's state only when it is newer
  // than the one last sent to it (sent_tick per slot).
  for (ServerClient& c : server.clients) {
    if (c.phase != PHASE_RACING) continue;
    StateRelay relay{s.id, s.clock, c.echo, 0, records};
    bool sent = false;
    for (int slot = 0; slot < RACE_SLOTS; ++slot) {
      const ServerClient& o = server.clients[slot];
      if (&o == &c || o.phase != PHASE_RACING || !o.has_state || o.state_tick <= c.sent_tick[slot]) continue;
      // A full batch is sent only when one more record is due, so a final partial batch always
      // goes out after the loop.
      if (relay.count == STATE_RECORDS_MAX) {
        send_message(c, relay);
        sent = true;
        relay.count = 0;
      }
      records[relay.count++] = {static_cast<uint32_t>(slot), o.state_tick, o.frame.bytes};
      c.sent_tick[slot] = o.state_tick;
    }
    // With nothing new, the client still gets the clock and its echo as a ClockTick.
    if (relay.count > 0) send_message(c, relay);
    else if (!sent) send_message(c, ClockTick{s.id, s.clock, c.echo});
  }
}

int racing_riders_with_gate() {
  int n = 0;
  for (const ServerClient& c : server.clients)
    if (in_race_phase(c) && c.gate < NO_SLOT) ++n;
  return n;
}

int clients_in_race() {
  int n = 0;
  for (const ServerClient& c : server.clients)
    if (in_race_phase(c)) ++n;
  return n;
}

void check_race_end(double now) {
  ServerSession& s = server.session;
  if (!s.clock_running) return;
  // An empty race ends even before it is built; the later checks need the built race.
  if (clients_in_race() == 0) {
    // Everyone left: the next race waits for riders.
    finish_race("no riders left");
    return;
  }
  if (!s.race_built) return;
  if (race.results.results_final) {
    finish_race("every rider finished");
    return;
  }
  if (s.first_finish < 0)
    for (int slot = 0; slot < RACE_SLOTS; ++slot)
      if (race.slot_bike[slot] && race.slot_bike[slot]->finished) s.first_finish = now;
  if (s.first_finish >= 0 && now - s.first_finish > server.config.finish_wait_seconds) {
    finish_race("the wait after the first finisher ran out");
    return;
  }
  // Measured in ticks since the gate drop: max_race_minutes * 60 / dt.
  if (s.clock - s.gate_drop_tick > server.config.max_race_minutes * 60 / dt) {
    finish_race("the race ran too long");
    return;
  }
  // Riders without a gate do not keep a race going.
  if (racing_riders_with_gate() == 0) finish_race("no racing riders left");
}

void server_tick(double now) {
  ServerSession& s = server.session;
  ++s.clock;
  // Tried once per session, on the first tick at or past the gate drop, whether or not a race gets
  // built.
  if (!s.race_built && !s.race_tried && s.clock >= s.gate_drop_tick) {
    s.race_tried = true;
    build_race();
  }
  // Every TICKS_PER_RELAY ticks, states are relayed and waiting claims get their chance to run out
  // of patience.
  if (s.clock % TICKS_PER_RELAY == 0) {
    relay_states();
    // Claims the states never came near run out of patience.
    for (ServerClient& c : server.clients)
      if (c.phase == PHASE_RACING && c.ride.claim_count > 0) settle_claims(c);
  }
  check_race_end(now);
}

// --- packets from clients --------------------------------------------

int restart_requests() {
  int n = 0;
  for (const ServerClient& c : server.clients)
    if (c.phase == PHASE_RACING && c.restart_requested) ++n;
  return n;
}

// A fresh client record in a free slot; the room its queue and texts took
// stays, so a connect allocates nothing once every slot has been used.
void clear_client(ServerClient& c) {
  // The queue, rider, description and ride log are moved out and back, so the record is reset but
  // their allocations are kept. Their contents are cleared, and the rider takes what an empty
  // description parses to.
  ReliableChannel reliable = std::move(c.reliable);
  RiderDescription rider = std::move(c.rider);
  std::string description = std::move(c.description);
  std::vector<int32_t> ride_log = std::move(c.ride.log);
  c = ServerClient();
  c.reliable = std::move(reliable);
  c.reliable.reset();
  c.rider = std::move(rider);
  c.description = std::move(description);
  c.description.clear();
  parse_rider_description({}, &c.rider);
  c.ride.log = std::move(ride_log);
}

int half_open_from(const ServerAddress& from) {
  // Counts this host's JOINED slots: connected but not yet past ClientInfo.
  int n = 0;
  for (const ServerClient& c : server.clients)
    if (c.phase == PHASE_JOINED && same_host(c.address, from)) ++n;
  return n;
}

void handle_connect(const ServerAddress& from, const ConnectRequest&, double now) {
  // A host connecting too often, or holding too many slots it never
  // describes a rider for, is not answered (not even "full").
  if (!admit_host(server.connects, from, now)) {
    ++server.refusals.connects_limited;
    return;
  }
  for (ServerClient& c : server.clients) {
    // An address already holding a slot gets its slot and key again, not a second slot.
    if (c.phase != PHASE_FREE && same_address(c.address, from)) {
      // The accept was lost: the same slot and key again.
      send_message(c, Accept{slot_of(c), c.key});
      return;
    }
  }
  // Each host may hold at most HALF_OPEN_PER_HOST slots it has not described a rider for.
  if (half_open_from(from) >= HALF_OPEN_PER_HOST) {
    ++server.refusals.connects_limited;
    return;
  }
  ServerClient* free_one = nullptr;
  // max_riders caps occupied slots; at the cap no free slot is searched for, and ServerFull goes
  // back.
  if (server_rider_count() < server.config.max_riders)
    for (ServerClient& c : server.clients)
      if (c.phase == PHASE_FREE) {
        free_one = &c;
        break;
      }
  if (!free_one) {
    send_message(from, ServerFull{});
    return;
  }
  ServerClient& c = *free_one;
  clear_client(c);
  c.phase = PHASE_JOINED;
  c.address = from;
  // free_client sets a free slot's key to 0, so a live key is drawn again until it is nonzero.
  do c.key = next_random(); while (c.key == 0);
  c.last_heard = now;
  c.joined_at = now;
  char where[96];
  server_log("rider %d joined from %s\n", slot_of(c), address_text(from, where, sizeof where));
  send_message(c, Accept{slot_of(c), c.key});
}

void set_description(ServerClient& c, std::string_view text) {
  // Cut to MAX_DESCRIPTION bytes; a description with no name gets "rider".
  c.description.assign(text.substr(0, std::min(text.size(), static_cast<size_t>(MAX_DESCRIPTION))));
  parse_rider_description(c.description, &c.rider);
  if (c.rider.name.empty()) c.rider.name.assign("rider");
}

void handle_client_info(ServerClient& c, const ClientInfo& m) {
  // The proof is checked against the password combined with this slot's key; a mismatch gets a
  // text and a drop.
  if (m.proof != password_proof(server.config.password, c.key)) {
    send_message(c, ServerText{"Wrong password"});
    drop_client(c, "wrong password");
    return;
  }
  set_description(c, m.description);
  if (c.phase == PHASE_JOINED) {
    c.phase = PHASE_INFO;
    server_log("rider %d is %s\n", slot_of(c), c.rider.name.c_str());
    if (!server.config.motd.empty()) send_message(c, ServerText{server.config.motd});
  }
  // A repeated ClientInfo in INFO gets the race announcement again; later phases only take the new
  // description.
  if (c.phase == PHASE_INFO) send_race(c);
}

void handle_track_ack(ServerClient& c) {
  // Acknowledging the track moves INFO, DESCRIBING or NEW_RACE to DESCRIBING and starts
  // descriptions from slot 0. In STARTING it repeats the start; any other phase is ignored.
  if (c.phase != PHASE_INFO && c.phase != PHASE_DESCRIBING && c.phase != PHASE_NEW_RACE) {
    if (c.phase == PHASE_STARTING) send_start(c);
    return;
  }
  c.phase = PHASE_DESCRIBING;
  if (!send_descriptions_after(c, -1)) send_start(c);
}

void handle_rider_ack(ServerClient& c, int32_t last) {
  if (c.phase == PHASE_STARTING) {
    send_start(c);
    return;
  }
  if (c.phase != PHASE_DESCRIBING) return;
  // An out-of-range last rider restarts the descriptions from the first slot.
  const int after = last >= 0 && last < RACE_SLOTS ? last : -1;
  if (!send_descriptions_after(c, after)) send_start(c);
}

void handle_started_ack(ServerClient& c, double now) {
  if (c.phase != PHASE_STARTING) return;
  c.phase = PHASE_RACING;
  ServerSession& s = server.session;
  // The first client to start sets the session clock to tick 1 with its origin now; later clients
  // join the running clock.
  if (!s.clock_running) {
    s.clock_running = true;
    s.clock = 1;
    s.clock_origin = now;
  }
  server_log("rider %d racing from gate %d\n", slot_of(c), c.gate);
  if (c.gate < NO_SLOT) {
    // Followed from its starting place from here on.
    const StartPose start = start_pose(c.gate);
    reserve_ride_check(c.ride, s.laps);
    start_ride_check(c.ride, &choose_bike_info(c.rider.bike.c_str()), Vec3{start.x, 0, start.z}, s.gate_drop_tick);
  }
  // Lines crossed before the gate drop by riders who started earlier.
  for (const ServerClient& o : server.clients)
    for (int k = 0; &o != &c && k < o.early_count; ++k) queue_lap(c, slot_of(o), o.early_positions[k], o.early_ticks[k]);
  // The clock is sent at once with echo 0, before any state of this client has been accepted.
  send_message(c, ClockTick{s.id, s.clock, 0});
}

// A state no bike could ride: not relayed, logged (once a run), counted
// against the rider, and a rider who keeps sending them is disconnected.
void refuse_state(ServerClient& c) {
  ++server.refusals.states;
  // Only the first refusal of a run is logged; handle_state logs the run's length when a state is
  // next accepted.
  if (c.refused_in_row++ == 0) server_log("rider %d (%s): state refused: %s\n", slot_of(c), c.rider.name.c_str(), c.ride.why);
  // Strikes fall linearly by STRIKES_FORGIVEN_PER_SECOND for each second since the last refusal,
  // not below 0, and this refusal adds 1. The client is dropped once the strikes pass
  // STRIKE_LIMIT.
  c.strikes = std::max(0.0, c.strikes - (server.now - c.strike_time) * STRIKES_FORGIVEN_PER_SECOND) + 1;
  c.strike_time = server.now;
  if (c.strikes <= STRIKE_LIMIT) return;
  // (Sent cut to a text line's length.)
  char text[sizeof c.ride.why + 64];
  std::snprintf(text, sizeof text, "Disconnected: states no bike can ride (%s)", c.ride.why);
  send_message(c, ServerText{text});
  drop_client(c, "kept sending states no bike can ride");
}

void handle_state(ServerClient& c, const StateReport& m) {
  // Only racing clients with a gate are followed; other states are ignored.
  if (c.phase != PHASE_RACING || c.gate >= NO_SLOT) return;
  // Older states and repeats are the network's doing, not the rider's.
  const int32_t tick = m.client_tick;
  if (tick <= c.state_tick) return;
  // Judged against clock_now, the tick due by wall time, not the last tick run.
  if (check_state(c.ride, tick, m.frame, clock_now()) != STATE_ACCEPTED) {
    refuse_state(c);
    return;
  }
  if (c.refused_in_row > 1) server_log("rider %d (%s): %d states refused in a row\n", slot_of(c), c.rider.name.c_str(), c.refused_in_row);
  c.refused_in_row = 0;
  c.state_tick = tick;
  // Kept in server ticks so the state_age hook can tell how old the relayed state is.
  c.state_server_tick = server.session.clock;
  c.echo = tick;
  std::memcpy(c.frame.bytes, m.frame, DEMO_FRAME_BYTES);
  c.has_state = true;
  // A newly accepted state can decide claims that were waiting for it.
  settle_claims(c);
}

void relay_chat(ServerClient& from, const uint8_t* text, int length) {
  char line[MAX_CHAT + 1];
  int n = std::snprintf(line, sizeof line, "%s: ", from.rider.name.c_str());
  // snprintf returns the length it would have written, which a long name can push past MAX_CHAT;
  // once clamped, the text gets no room and line[n] stays in bounds.
  n = std::clamp(n, 0, MAX_CHAT);
  const int room = MAX_CHAT - n;
  int k = 0;
  // Copying stops at the first 0 byte, and bytes below 32 become spaces.
  for (; k < length && k < room && text[k] != 0; ++k) line[n + k] = static_cast<char>(text[k] >= 32 ? text[k] : ' ');
  line[n + k] = 0;
  server_log("chat %s\n", line);
  // Queued to every described client, the sender included.
  for (ServerClient& c : server.clients)
    if (c.phase >= PHASE_INFO) queue_chat(c, line, n + k);
}

// A refused crossing is logged with the reason (the first few of a rider's
// in a race; the rest are counted at its end).
void refuse_crossing(ServerClient& c, const RideClaim& claim, const char* why) {
  ++server.refusals.crossings;
  // Every refusal is counted; only the first CROSSINGS_LOGGED per rider per race are logged.
  if (++c.crossings_refused > CROSSINGS_LOGGED) return;
  server_log("rider %d (%s): crossing %d (gate %d) at tick %d refused: %s\n", slot_of(c), c.rider.name.c_str(), claim.position,
      sequence_gate(claim.position), claim.tick, why);
}

// A crossing the rider's states rode: into the standings (or kept for them
// until the race is built at the gate drop) and relayed to the others.
void credit_crossing(ServerClient& c, const RideClaim& claim) {
  const ServerSession& s = server.session;
  const int slot = slot_of(c);
  // Before the race is built, crossings wait in early_positions and early_ticks (16 at most;
  // further ones are dropped) for build_race and for clients that start later.
  if (s.race_built) {
    Bike* b = race.slot_bike[slot];
    if (!b) return;
    store_crossing(*b, claim.position, claim.tick);
    update_standings(server.session.clock);
  } else {
    if (c.early_count == 16) return;
    c.early_positions[c.early_count] = claim.position;
    c.early_ticks[c.early_count++] = claim.tick;
  }
  // Relayed through the lap message of every other client in a race phase.
  for (ServerClient& o : server.clients)
    if (&o != &c && in_race_phase(o)) queue_lap(o, slot, claim.position, claim.tick);
}

// Decides the rider's waiting claims in the order they came, up to the
// first that must still wait; at the race's end none waits.
void settle_claims(ServerClient& c, bool race_over) {
  RideCheck& r = c.ride;
  int decided = 0;
  // Claims are decided in order, and the first one that must still wait stops the loop, unless the
  // race is over.
  for (; decided < r.claim_count; ++decided) {
    const RideClaim claim = r.claims[decided];
    const ClaimVerdict verdict = judge_claim(r, claim, clock_now());
    if (verdict == CLAIM_CREDITED) credit_crossing(c, claim);
    else if (verdict == CLAIM_REFUSED) refuse_crossing(c, claim, r.why);
    else if (race_over) refuse_crossing(c, claim, "the race ended before its states came");
    else break;
  }
  // Decided claims are removed by shifting the rest to the front: with 3 waiting and the first
  // decided, decided is 1 and two remain.
  std::copy(r.claims + decided, r.claims + r.claim_count, r.claims);
  r.claim_count -= decided;
}

void handle_lap(ServerClient& c, const LapClaim& m) {
  const ServerSession& s = server.session;
  // A crossing of an earlier race arriving late is not the rider's fault.
  if (m.session != s.id || !s.clock_running) return;
  const RideClaim claim{m.position, m.tick};
  // Checked in order: a gate, a position within the race's crossings, a tick no further ahead than
  // a state may be, and room in the queue.
  if (c.gate >= NO_SLOT) refuse_crossing(c, claim, "the rider has no gate in this race");
  else if (m.position < 0 || m.position >= crossing_positions_max(s.laps)) refuse_crossing(c, claim, "no such position in this race");
  else if (m.tick < 0 || m.tick > clock_now() + STATE_TICKS_AHEAD) refuse_crossing(c, claim, "its tick is ahead of the server's clock");
  else if (!add_claim(c.ride, m.position, m.tick)) refuse_crossing(c, claim, "too many crossings waiting");
  else settle_claims(c);
}

void handle_reliable(ServerClient& c, const ClientReliable& m) {
  // Every copy is acknowledged, including those accept turns down, so a sender whose
  // acknowledgement was lost hears it again.
  send_message(c, ServerAck{m.sequence});
  if (!c.reliable.accept(m.sequence)) return;
  const int length = static_cast<int>(m.payload.size());
  if (m.kind == MESSAGE_RIDER) {
    set_description(c, {reinterpret_cast<const char*>(m.payload.data()), m.payload.size()});
  } else if (m.kind == MESSAGE_CHAT) {
    relay_chat(c, m.payload.data(), length);
  } else if (m.kind == MESSAGE_LAPS) {
    LapClaim claim;
    if (decode(m.payload, &claim)) handle_lap(c, claim);
  }
}

void handle_restart_request(ServerClient& c) {
  if (c.phase != PHASE_RACING || c.restart_requested) return;
  c.restart_requested = true;
  const int count = restart_requests();
  server_log("rider %d asks for a restart (%d)\n", slot_of(c), count);
  for (ServerClient& o : server.clients)
    if (in_race_phase(o)) send_message(o, RestartCount{count});
  int racing = 0;
  for (const ServerClient& o : server.clients)
    if (o.phase == PHASE_RACING) ++racing;
  // More than half the racing clients must ask: with 3 racing, 2 requests give 4 > 3.
  // server_advance then finishes the race.
  if (count * 2 > racing) server.session.over = true;
}

}  // namespace

namespace {
// Seconds of the monotonic clock, unaffected by changes to the wall clock.
double steady_now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
double (*clock_source)() = steady_now;
}  // namespace

double server_now() { return clock_source(); }
// A null clock restores the steady clock.
void set_server_clock(double (*now)()) { clock_source = now ? now : steady_now; }

void server_log(const char* format, ...) {
  // Without an output stream nothing is logged; each line is flushed at once.
  if (!server.out) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(server.out, format, args);
  va_end(args);
  std::fflush(server.out);
}

void server_send(const ServerAddress& to, const Datagram& d) { send_to(to, d.bytes, d.size); }

int server_rider_count() {
  int n = 0;
  for (const ServerClient& c : server.clients)
    if (c.phase != PHASE_FREE) ++n;
  return n;
}

void request_server_stop() { stop_requested = true; }

void server_handle_datagram(const ServerAddress& from, const uint8_t* bytes, int length, double now) {
  // Set first, so every handler and drop for this datagram sees its arrival time.
  server.now = now;
  const uint8_t type = datagram_type(bytes, length);
  if (length < 1) return;
  // Status queries and list servers' challenges: outside the race.
  if (type == PACKET_OUT_OF_BAND) {
    handle_listing_datagram(from, bytes, length, now);
    return;
  }
  if (type == PACKET_CONNECT) {
    dispatch<ConnectRequest>(bytes, length, [&](const ConnectRequest& m) { handle_connect(from, m, now); });
    return;
  }
  // Only the client of a slot, from its own address, with its own key.
  ClientHeader h;
  if (!decode(bytes, length, &h) || h.slot < 0 || h.slot >= RACE_SLOTS) {
    ++server.traffic.ignored;
    return;
  }
  ServerClient& c = server.clients[h.slot];
  // A free slot, a wrong key or another address is ignored and counted, with no reply.
  if (c.phase == PHASE_FREE || c.key != h.key || !same_address(c.address, from)) {
    ++server.traffic.ignored;
    return;
  }
  // A client sending far more than any rider does is cut down to a sane
  // rate before its datagrams cost anything more.
  if (!take_token(c.datagrams, now, CLIENT_DATAGRAMS_PER_SECOND, CLIENT_DATAGRAM_BURST)) {
    ++server.refusals.datagrams_limited;
    // Logged once per race; announce_session clears limited.
    if (!c.limited) server_log("rider %d (%s) sends too many datagrams: those over the rate are dropped\n", h.slot, c.rider.name.c_str());
    c.limited = true;
    return;
  }
  // Silence is measured only from datagrams that pass the checks above.
  c.last_heard = now;
  c.bytes_up += static_cast<uint64_t>(length);
  // Every packet but the goodbye carries at least one value after the header.
  if (type != PACKET_DISCONNECT && length < CLIENT_HEADER_BYTES + 4) return;
  // Race packets of another session are dropped as late copies from an earlier race.
  auto this_race = [](int32_t session) { return session == server.session.id; };
  switch (type) {
    case PACKET_CLIENT_INFO:
      dispatch<ClientInfo>(bytes, length, [&](const ClientInfo& m) { handle_client_info(c, m); });
      break;
    case PACKET_TRACK_ACK:
      dispatch<SessionAck>(bytes, length, [&](const SessionAck& m) {
        if (this_race(m.session)) handle_track_ack(c);
      });
      break;
    case PACKET_RIDER_ACK:
      dispatch<RiderAck>(bytes, length, [&](const RiderAck& m) {
        if (this_race(m.session)) handle_rider_ack(c, m.last_rider);
      });
      break;
    case PACKET_STARTED_ACK:
      dispatch<SessionAck>(bytes, length, [&](const SessionAck& m) {
        if (this_race(m.session)) handle_started_ack(c, now);
      });
      break;
    case PACKET_STATE:
      dispatch<StateReport>(bytes, length, [&](const StateReport& m) {
        if (this_race(m.session)) handle_state(c, m);
      });
      break;
    case PACKET_RESTART_REQUEST:
      handle_restart_request(c);
      break;
    case PACKET_RESTART_ACK:
      dispatch<SessionAck>(bytes, length, [&](const SessionAck& m) {
        // A restart acknowledgement moves the client back to INFO and sends the new race, as
        // ClientInfo would.
        if (!this_race(m.session) || (c.phase != PHASE_NEW_RACE && c.phase != PHASE_INFO)) return;
        c.phase = PHASE_INFO;
        send_race(c);
      });
      break;
    case PACKET_DISCONNECT:
      // A leaving client gets no Disconnected reply; the slot is simply freed.
      server_log("rider %d (%s) left\n", h.slot, c.rider.name.c_str());
      log_client_traffic(c, now);
      free_client(c);
      break;
    case PACKET_RELIABLE:
      dispatch<ClientReliable>(bytes, length, [&](const ClientReliable& m) { handle_reliable(c, m); });
      break;
    case PACKET_ACK:
      dispatch<ClientAck>(bytes, length, [&](const ClientAck& m) { c.reliable.acknowledge(m.sequence); });
      break;
    default:
      ++server.traffic.ignored;
      break;
  }
}

void server_advance(double now) {
  server.now = now;
  ServerSession& s = server.session;
  if (s.clock_running) {
    // Tick 1 is at the clock's origin; never more than a second of ticks at once.
    const int64_t due = static_cast<int64_t>(std::floor((now - s.clock_origin) / dt)) + 1;
    int64_t behind = due - s.clock;
    // When more than 128 ticks are due, the origin moves forward so that only 128 run: due 500
    // with clock 300 shifts the origin by 72 ticks. That time is not made up, and clock_now moves
    // with the origin.
    if (behind > 128) {
      s.clock_origin += (behind - 128) * dt;
      behind = 128;
    }
    // Stops early when a race finish stops the clock or the server.
    for (int64_t k = 0; k < behind && s.clock_running && !server.stop; ++k) server_tick(now);
  }
  // A restart majority ends the race after this pass's ticks.
  if (s.over && !server.stop) finish_race("restart requested");
  for (ServerClient& c : server.clients) {
    if (c.phase == PHASE_FREE) continue;
    // Loading the race (track and bikes) may take a client a while.
    const double allowed = server.config.silence_seconds * (c.phase == PHASE_STARTING ? 6 : 1);
    if (now - c.last_heard > allowed) {
      drop_client(c, "silent");
      continue;
    }
    // NewRace is repeated each second until the client acknowledges it.
    if (c.phase == PHASE_NEW_RACE && now - c.last_new_race_sent >= 1.0) {
      send_message(c, NewRace{s.id});
      c.last_new_race_sent = now;
    }
    send_reliable_head(c, now);
  }
  advance_listing(now);
}

void server_receive(double now) {
  if (server.socket < 0) return;
  uint8_t buffer[MAX_DATAGRAM];
  for (int n = 0; n < RECEIVE_BURST; ++n) {
    ServerAddress from;
    const int length = net_receive(server.socket, buffer, sizeof buffer, &from);
    // A negative length means there is nothing more to read this pass.
    if (length < 0) break;
    server.traffic.bytes_in += static_cast<uint64_t>(length);
    ++server.traffic.datagrams_in;
    record_datagram('i', from, buffer, length);
    server_handle_datagram(from, buffer, length, now);
  }
}

// Resets every part of the server state without opening a socket or loading a track; server_start
// adds those around it.
void server_start_bare(const ServerConfig& config, const char* track_name) {
  for (ServerClient& c : server.clients) {
    free_client(c);
    // Each slot's reliable queue is set up once, to SERVER_OUT_QUEUE messages, and kept.
    if (c.reliable.capacity() != SERVER_OUT_QUEUE) c.reliable.set_up(SERVER_OUT_QUEUE, RELIABLE_PAYLOAD_MAX);
  }
  server.config = config;
  if (server.config.tracks.empty()) server.config.tracks = {track_name};
  server.session = ServerSession();
  server.traffic = ServerTraffic();
  server.refusals = RaceRefusals();
  forget_hosts(server.connects);
  forget_hosts(server.status_hosts);
  server.status_answers = TokenBucket();
  server.list_servers.clear();
  server.races_done = 0;
  server.stop = false;
  server.random = 0x9E3779B9u;
  RaceNetworkHooks hooks;
  hooks.online = [] { return true; };
  // Ticks since a slot's state was accepted, or INT32_MAX when the slot has no racing state.
  hooks.state_age = [](int slot) -> int32_t {
    if (slot < 0 || slot >= RACE_SLOTS) return INT32_MAX;
    const ServerClient& c = server.clients[slot];
    if (c.phase != PHASE_RACING || !c.has_state) return INT32_MAX;
    return server.session.clock - c.state_server_tick;
  };
  set_race_network_hooks(hooks);
  ServerSession& s = server.session;
  s.track = track_name;
  s.id = 1;
  s.laps = server.config.laps;
  s.length_ticks = static_cast<int32_t>(server.config.minutes * 60 / dt);
  s.gate_drop_tick = draw_gate_drop();
}

bool server_start(const ServerConfig& config, std::FILE* out, std::FILE* err) {
  server.out = out;
  // Set before the data layer is reset and the home folder and log are opened, which follow.
  if (!config.data_dir.empty()) setenv("BL_HOME", config.data_dir.c_str(), 1);
  if (!config.home_dir.empty()) setenv("BL_USER_HOME", config.home_dir.c_str(), 1);
  reset_data_layer();
  open_home_and_log("serverlog.txt");
  reset_settings();
  if (!build_track_list()) {
    std::fprintf(err, "No tracks found\n");
    return false;
  }
  // Every configured track must be in the track list.
  for (const std::string& name : config.tracks)
    if (std::find(track_list.dirs.begin(), track_list.dirs.end(), name) == track_list.dirs.end()) {
      std::fprintf(err, "bermline-server: no track '%s'\n", name.c_str());
      return false;
    }
  server.socket = net_open_bound(config.port);
  // Room for a burst of datagrams from every rider (and a flood besides)
  // between two passes of the loop.
  if (server.socket >= 0) net_set_receive_buffer(server.socket, 4 << 20);
  if (server.socket < 0) {
    const char* why = net_error_text();
    std::fprintf(err, "bermline-server: can't open port %d (%s)\n", config.port, why ? why : "unknown error");
    return false;
  }
  start_race_core();
  server_start_bare(config, config.tracks.front().c_str());
  server.random = config.seed;
  // A seed of 0 is replaced by one mixed with the time, and by 1 as a last resort, because the
  // xorshift state must not be 0.
  if (server.random == 0) server.random = 0x9E3779B9u ^ static_cast<uint32_t>(std::time(nullptr)) * 2654435761u;
  if (server.random == 0) server.random = 1;
  server.now = server_now();
  // Named after the port the socket actually bound.
  if (server.config.name.empty()) server.config.name = default_server_name(net_local_port(server.socket));
  if (!config.record_path.empty() &&
      !record_traffic_to(config.record_path.c_str(), server.config, server.random, server.now)) {
    std::fprintf(err, "bermline-server: can't write '%s'\n", config.record_path.c_str());
    net_close(server.socket);
    server.socket = -1;
    stop_race_core();
    return false;
  }
  start_listing();
  server.session.race_number = 0;
  // A random 16-bit starting id; announce_session adds 1 to it and makes race_number 1.
  server.session.id = static_cast<int32_t>(next_random() & 0xFFFF);
  announce_session(true);
  // The start time for the CPU share logged at shutdown.
  server.started = server.now;
  server_log("bermline-server listening on port %d (%d riders at most)\n", net_local_port(server.socket), config.max_riders);
  return true;
}

void server_shut_down() {
  const double now = server.now = server_now();
  record_shut_down(now);
  stop_listing();
  for (ServerClient& c : server.clients) {
    if (c.phase == PHASE_FREE) continue;
    // Said three times: one lost datagram must not leave a client waiting.
    for (int k = 0; k < 3; ++k) send_message(c, Disconnected{});
    log_client_traffic(c, now);
    free_client(c);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User plus system CPU time in seconds; cpu_share divides it by the wall time since the start.
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  const double wall = std::max(now - server.started, 1e-3);
  server_log("server cpu_s=%.3f wall_s=%.1f cpu_share=%.4f datagrams_in=%llu datagrams_out=%llu bytes_in=%llu bytes_out=%llu ignored=%llu "
      "status_answered=%llu status_limited=%llu\n",
      cpu, wall, cpu / wall, static_cast<unsigned long long>(server.traffic.datagrams_in),
      static_cast<unsigned long long>(server.traffic.datagrams_out), static_cast<unsigned long long>(server.traffic.bytes_in),
      static_cast<unsigned long long>(server.traffic.bytes_out), static_cast<unsigned long long>(server.traffic.ignored),
      static_cast<unsigned long long>(server.traffic.status_answered),
      static_cast<unsigned long long>(server.traffic.status_limited));
  net_close(server.socket);
  server.socket = -1;
  stop_recording();
  stop_race_core();
}

int run_server(const ServerConfig& config, std::FILE* out, std::FILE* err) {
  stop_requested = false;
  if (!server_start(config, out, err)) return 1;
  while (!server.stop && !stop_requested) {
    const double now = server_now();
    // Sleep until the next tick or a datagram, whichever comes first.
    int wait_ms = 1000;
    if (server.session.clock_running) {
      // Tick clock + 1 is due at clock_origin + clock * dt, because tick 1 is at the origin.
      const double next = server.session.clock_origin + server.session.clock * dt;
      // Rounded up: a poll of 0 ms before a tick that is nearly due would spin.
      wait_ms = static_cast<int>(std::ceil(std::clamp((next - now) * 1000.0, 0.0, 1000.0)));
    }
    pollfd p{server.socket, POLLIN, 0};
    // The wait is capped at 100 ms so time-outs, NewRace resends and listing work still run with
    // no traffic or no clock.
    poll(&p, 1, std::min(wait_ms, 100));
    // The time is read again after waking, and that one reading is used for both receiving and
    // advancing.
    const double after = server_now();
    record_pass(after);
    server_receive(after);
    server_advance(after);
  }
  if (stop_requested) server_log("stopping\n");
  server_shut_down();
  return 0;
}
