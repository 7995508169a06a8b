/*
 * Keeps one connection to a game server in the global record `net` and drives it forward from
 * contacting through accepted, track found, riders, started and racing. net_update runs once per
 * main-loop pass: it opens the socket once a server name is set, records the local rider's frame,
 * and drains the socket through net_handle_datagram. It then sends the handshake packet of the
 * current state at most once a second, or, while racing, lap claims, a state report every fourth
 * tick and any changed rider description. Each handler drops packets that do not fit the current
 * state or session. Received rider states go into a per-slot ring that history_frame interpolates
 * during warm-up; after the start the newest state is applied and extrapolated. Simulated lag and
 * loss hold incoming datagrams in a second ring before they are handled.
 */
#include "net/client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "core/messages.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "physics/bike.h"
#include "protocol/messages.h"
#include "protocol/password_proof.h"
#include "race/lap_timing.h"
#include "race/race_network.h"
#include "race/race_session.h"
#include "race/standings.h"
#include "track/terrain.h"
#include "track/track.h"
#include "track/track_list.h"

NetClient net;

NetClient::NetClient() {
  // A tick of -1 marks an empty history entry; history_frame stops its backward walk at the first
  // one.
  for (StateHistory& h : state_history) std::fill(std::begin(h.ticks), std::end(h.ticks), -1);
}

namespace {

// Seconds since the steady clock's epoch; only differences between two readings mean anything.
double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Both pointers can be swapped through set_net_clock and set_online_race_start; passing null there
// restores these defaults.
double (*clock_source)() = steady_seconds;
int (*online_race_start)(const RaceSetup& server) = start_race;

std::string rider_description = "";
bool description_set = false;

// Without a socket the bytes are dropped silently. A send error posts the error text and leaves
// the traffic counters untouched.
void send_bytes(const uint8_t* bytes, int length) {
  if (net.server_socket < 0) return;
  const int sent = net_send(net.server_socket, bytes, static_cast<size_t>(length), net.server);
  if (sent < 0) {
    if (const char* error = net_error_text()) post_message("sendto error (%.100s)", error);
    return;
  }
  net.traffic.bytes_sent += static_cast<uint64_t>(sent);
  ++net.traffic.datagrams_sent;
}

template <typename Message>
void send_message(const Message& m) {
  // An encoding of size 0 sends nothing.
  const Datagram d = encode(m);
  if (d.size > 0) send_bytes(d.bytes, d.size);
}

// Slot and key: every packet after the connect starts with them.
ClientHeader header(uint8_t type) { return {type, net.my_slot, net.connection_key}; }

// Until set_rider_description is called, the text is taken from the settings again on every call,
// so changes to the settings are picked up.
const std::string& own_description() {
  return description_set ? rider_description : (rider_description = settings_rider_description());
}

void send_connect() {
  ConnectRequest m;
  // Only a flag that a password exists is sent here; the password itself goes later as a proof
  // keyed by the connection key (send_client_info).
  m.password_set = !net.password.empty();
  send_message(m);
}

void send_client_info() {
  send_message(ClientInfo{header(PACKET_CLIENT_INFO), password_proof(net.password, net.connection_key), own_description()});
}

// A rider ack also carries the highest slot whose description has arrived; the other session acks
// carry only the session id.
void send_session_packet(uint8_t type) {
  if (type == PACKET_RIDER_ACK) send_message(RiderAck{header(type), net.session_id, net.last_rider_ack});
  else send_message(SessionAck{header(type), net.session_id});
}

// Sends the packet of the connection state (outside racing).
void send_state_packet() {
  // Called at most once per RESEND_INTERVAL, so every handshake packet is also its own retry until
  // the server's answer moves the state on. NET_RACING and unlisted states send nothing.
  switch (net.net_state) {
    case NET_CONTACTING:
      send_connect();
      break;
    case NET_ACCEPTED:
      send_client_info();
      post_message("Sending client info");
      break;
    case NET_TRACK_FOUND:
      send_session_packet(PACKET_TRACK_ACK);
      post_message("Sending track acknowledgment");
      break;
    case NET_RIDERS:
      send_session_packet(PACKET_RIDER_ACK);
      post_message("Sending bike acknowledgment %d", net.last_rider_ack);
      break;
    case NET_STARTED:
      send_session_packet(PACKET_STARTED_ACK);
      break;
    case NET_NEW_RACE:
      send_session_packet(PACKET_RESTART_ACK);
      post_message("Sending restart");
      break;
    default:
      break;
  }
}

void queue_reliable(uint8_t kind, const void* payload, int length) {
  // When the channel refuses the message, it is dropped after this notice and never retried.
  if (!net.reliable.push(kind, payload, length)) post_message("Too many messages waiting for the server");
}

// Null before the server has assigned a slot.
Bike* local_bike() { return net.my_slot < NO_SLOT ? race.slot_bike[net.my_slot] : nullptr; }

void push_history(int slot, int32_t tick, const uint8_t* frame) {
  StateHistory& h = net.state_history[slot];
  // The index is advanced before the write, so `newest` always points at the entry just written
  // and the entry after it is the oldest.
  h.newest = (h.newest + 1) % STATE_HISTORY_LENGTH;
  h.ticks[h.newest] = tick;
  std::memcpy(h.frames[h.newest].bytes, frame, DEMO_FRAME_BYTES);
}

int32_t newest_tick(int slot) {
  const StateHistory& h = net.state_history[slot];
  return h.ticks[h.newest];
}

void clear_race_values() {
  // The histories are emptied too, so no state from the previous race is interpolated into the new
  // one.
  for (int k = 0; k < RACE_SLOTS; ++k) {
    net.server_riders[k] = RiderDescription();
    net.server_lineup[k] = SLOT_EMPTY;
    net.last_state_tick[k] = 0;
    net.ping_ticks[k] = 0;
    net.rider_value[k] = 0;
    net.position_applied[k] = false;
    std::fill(std::begin(net.state_history[k].ticks), std::end(net.state_history[k].ticks), -1);
  }
  net.my_gate = NO_SLOT;
  net.last_rider_ack = NO_SLOT;
  net.server_clock = 0;
  // Every race has a clock of its own: its first value sets the race clock.
  net.server_tick = 0;
}

// False until a race announcement or a new-race packet has set the session id.
bool session_matches(int32_t id) { return net.session_known && id == net.session_id; }

// The track must be present locally by name; the digest is only compared after the race has loaded
// (handle_start).
bool track_known(const std::string& name) {
  return std::find(track_list.dirs.begin(), track_list.dirs.end(), name) != track_list.dirs.end();
}

// A description as the client reads it: at most MAX_DESCRIPTION bytes.
void apply_description(int slot, std::string_view text) {
  const std::string_view cut = text.substr(0, std::min(text.size(), static_cast<size_t>(MAX_DESCRIPTION)));
  apply_rider_description(slot, cut.data(), static_cast<int>(cut.size()));
}

void handle_accept(const Accept& m) {
  // Only in the contacting state, so repeated accepts after the first are ignored and cannot
  // change the slot or key.
  if (net.net_state != NET_CONTACTING) return;
  if (m.protocol != SERVER_PROTOCOL) {
    post_message("Server version does not match client version");
    return;
  }
  if (m.slot < 0 || m.slot >= RACE_SLOTS) return;
  net.my_slot = m.slot;
  net.connection_key = m.key;
  net.net_state = NET_ACCEPTED;
}

void handle_race(const RaceAnnouncement& m) {
  RaceInfo info;
  info.length_ticks = m.length_ticks;
  info.laps = m.laps;
  info.gate_drop_tick = m.gate_drop_tick;
  std::memcpy(info.digest.data(), m.digest, 20);
  info.track = text_field(m.track, MAX_DATAGRAM);
  // Accepted only after the accept, or after a new-race packet. When the track is missing, the
  // state stays as it was, so the resend loop keeps sending the previous state's packet.
  if (net.my_slot == NO_SLOT || (net.net_state != NET_ACCEPTED && net.net_state != NET_NEW_RACE)) return;
  // After a new-race packet the session id is already the new one, so only the announcement of
  // that race passes.
  if (net.session_known && m.session != net.session_id) return;
  if (!track_known(info.track)) {
    post_message("Can't find track '%.150s'", info.track.c_str());
    return;
  }
  net.session_id = m.session;
  net.session_known = true;
  net.race_info = info;
  net.net_state = NET_TRACK_FOUND;
  clear_race_values();
}

void handle_rider(const RiderInfo& m) {
  // Only the low 30 bits of the field are taken as the slot.
  const int32_t w = m.slot & 0x3FFFFFFF;
  if (!session_matches(m.session)) return;
  if (net.net_state != NET_TRACK_FOUND && net.net_state != NET_RIDERS) return;
  if (w >= RACE_SLOTS) return;
  // Descriptions are taken in rising slot order only: a slot at or below the last acknowledged one
  // is a duplicate and is skipped. The ack then reports the highest slot received.
  if (net.last_rider_ack != NO_SLOT && net.last_rider_ack >= w) return;
  apply_description(w, m.description);
  net.server_lineup[w] = SLOT_REMOTE;
  net.last_rider_ack = w;
  net.net_state = NET_RIDERS;
}

RiderIdentity identity_of(const RiderDescription& s) {
  return {s.bike, s.body_texture, s.head_texture, s.bike_texture, s.wheel_texture, s.number};
}

void handle_start(const StartRace& m) {
  if (!session_matches(m.session)) return;
  if (net.net_state != NET_TRACK_FOUND && net.net_state != NET_RIDERS) return;
  // An out-of-range gate becomes NO_SLOT, which the hooks treat as warming up
  // (install_net_client).
  net.my_gate = m.gate >= 0 && m.gate < NO_SLOT ? m.gate : NO_SLOT;
  apply_description(net.my_slot, m.description);
  net.server_lineup[net.my_slot] = SLOT_HUMAN;
  net.last_sent_gates = 0;

  RaceSetup setup;
  setup.track = net.race_info.track;
  for (int k = 0; k < RACE_SLOTS; ++k) setup.slots[k] = {net.server_lineup[k], identity_of(net.server_riders[k])};
  setup.race_length_ticks = net.race_info.length_ticks;
  setup.race_laps = net.race_info.laps;
  setup.skill = 0;
  setup.online = true;
  setup.gate_drop_tick = net.race_info.gate_drop_tick;
  // The local rider starts at its gate when it has one, otherwise at its slot number.
  setup.local_start_place = net.my_gate < NO_SLOT ? net.my_gate : net.my_slot;
  net.net_state = NET_STARTED;
  ++net.races_started;
  if (!online_race_start(setup)) {
    post_message("Can't load track '%.150s'", setup.track.c_str());
    return;
  }
  // A differing track digest only produces a warning; the race goes on.
  if (track().hash != net.race_info.digest)
    post_message("Client track modified - does not match server's track (%.100s)", setup.track.c_str());
}

void enter_racing() {
  if (net.net_state != NET_STARTED) return;
  net.net_state = NET_RACING;
  const RaceInfo& info = net.race_info;
  // length_ticks * dt is the race length in seconds, rounded to whole minutes: for example, 300
  // seconds gives 5. A length of 0 means a lap race, and 0 laps means a timed race.
  const int minutes = static_cast<int>(std::lround(info.length_ticks * dt / 60));
  if (info.length_ticks == 0) post_message("%d laps", info.laps);
  else if (info.laps == 0) post_message("%d minutes", minutes);
  else post_message("%d minutes + %d laps", minutes, info.laps);
}

void handle_clock_values(int32_t tick, int32_t echo) {
  // The echo is a clock value the server returns, so the difference is the round trip in ticks; 0
  // means no echo.
  if (echo != 0 && net.my_slot < NO_SLOT) net.ping_ticks[net.my_slot] = race_clock - echo;
  // Only the first positive tick of a race sets the local race clock; after that the two clocks
  // run on their own.
  if (tick > 0 && net.server_tick == 0) race_clock = tick;
  // server_tick only moves forward, so a late or reordered packet cannot step it back.
  if (tick > net.server_tick) {
    net.server_tick = tick;
    net.server_clock = tick;
  }
  // The first clock value received while started is what switches the client to racing.
  enter_racing();
}

bool in_race_state() { return net.net_state == NET_STARTED || net.net_state == NET_RACING; }

void handle_clock(const ClockTick& m) {
  if (!session_matches(m.session) || !in_race_state()) return;
  handle_clock_values(m.server_tick, m.echo);
}

// Puts the bodies back where the newest state left them, so the next state
// gives the velocity of the whole stretch between the two.
void undo_extrapolation(int slot, Bike& b) {
  if (!net.position_applied[slot]) return;
  for (int k = 0; k < BODY_COUNT; ++k) {
    const double* p = net.applied_position[slot][k];
    dBodySetPosition(bike_body(b, k), p[0], p[1], p[2]);
  }
}

void remember_applied(int slot, const Bike& b) {
  for (int k = 0; k < BODY_COUNT; ++k) {
    const dReal* p = dBodyGetPosition(bike_body(b, k));
    for (int i = 0; i < 3; ++i) net.applied_position[slot][k][i] = p[i];
  }
  net.position_applied[slot] = true;
}

void handle_states(const StateRelay& m) {
  if (!session_matches(m.session) || !in_race_state()) return;
  // A count beyond the records the packet holds is refused as a whole, before any record is read.
  if (m.count < 0 || m.count > m.records_held) {
    post_message("State packet too small");
    return;
  }
  handle_clock_values(m.server_tick, m.echo);
  for (int k = 0; k < m.count; ++k) {
    const StateRecord record = state_record(m, k);
    const uint32_t value = record.value;
    const int32_t rider_tick = record.tick;
    const uint8_t* frame = record.frame;
    // The low 6 bits are the slot and the rest is the rider value: for example, value 133 gives
    // slot 5 and rider value 2.
    const int slot = static_cast<int>(value & 63);
    if (slot >= RACE_SLOTS) continue;
    Bike* b = race.slot_bike[slot];
    // Only bikes driven from the network take states, and a state no newer than the last one
    // applied for that slot is skipped.
    if (!b || race.slot_control[slot] != CONTROL_EXTERNAL || rider_tick <= net.last_state_tick[slot]) continue;
    net.rider_value[slot] = static_cast<int32_t>(value >> 6);
    // During warm-up, states are only stored; move_remote_riders then plays them back with a delay
    // instead.
    if (net.my_gate != NO_SLOT) {
      // Ticks since the previous state, or the state's own tick for the first one: previous 100
      // and this 104 give 4. apply_frame gets at least 1.
      const int32_t since = net.last_state_tick[slot] > 0 ? rider_tick - net.last_state_tick[slot] : rider_tick;
      undo_extrapolation(slot, *b);
      apply_frame(*b, frame, DEMO_VERSION, std::max(since, 1));
      remember_applied(slot, *b);
    }
    net.last_state_tick[slot] = rider_tick;
    push_history(slot, rider_tick, frame);
  }
}

void handle_laps(Payload payload) {
  LapRelay m;
  if (!decode(payload, &m) || !session_matches(m.session)) return;
  if (m.count < 0 || m.count > m.records_held) return;
  const int most = crossing_positions_max(race.race_laps);
  bool changed = false;
  for (int k = 0; k < m.count; ++k) {
    const LapRecord c = lap_record(m, k);
    // The local rider's own crossings are skipped because they come from its own bike, as are
    // positions past the race's number of crossings.
    if (c.slot < 0 || c.slot >= RACE_SLOTS || c.slot == net.my_slot || c.position < 0 || c.position >= most) continue;
    Bike* b = race.slot_bike[c.slot];
    if (!b) continue;
    store_crossing(*b, c.position, c.tick);
    changed = true;
  }
  // Standings are recomputed once per packet, and only if a crossing was stored.
  if (changed) update_standings(race_clock);
}

void handle_reliable(const ServerReliable& m) {
  // The ack is sent before the duplicate check, so a resend caused by a lost ack is acknowledged
  // again but handled only once.
  send_message(ClientAck{header(PACKET_ACK), m.sequence});
  if (!net.reliable.accept(m.sequence)) return;
  if (m.kind == MESSAGE_CHAT) {
    const std::string text(text_field({reinterpret_cast<const char*>(m.payload.data()), m.payload.size()}, MAX_CHAT));
    post_message("%s", text.c_str());
  } else if (m.kind == MESSAGE_LAPS) {
    handle_laps(m.payload);
  }
}

// Connection values back to "not connected" (the server name stays).
void reset_connection() {
  // The server name is kept, so the next net_update contacts the server again; net_reset clears it
  // as well.
  net_close(net.server_socket);
  net.server_socket = -1;
  net.server = ServerAddress();
  net.net_state = NET_CONTACTING;
  net.my_slot = NO_SLOT;
  net.connection_key = 0;
  net.session_id = 0;
  net.session_known = false;
  clear_race_values();
  net.reliable.release();
  net.last_sent_gates = 0;
  net.restart_requests = 0;
  net.fake_count = 0;
}

bool open_connection() {
  if (!net_resolve(&net.server, net.server_name.c_str(), DEFAULT_SERVER_PORT)) {
    post_message("Can't resolve address");
    // Clearing the name stops net_update from retrying on every pass after a failure.
    net.server_name.clear();
    return false;
  }
  net.server_socket = net_open(net.server.address.ss_family);
  if (net.server_socket < 0) {
    post_message("Can't create socket");
    net.server_name.clear();
    return false;
  }
  net.net_state = NET_CONTACTING;
  // The reliable channel is set up anew for each connection, with room for the client's header
  // taken off the largest message.
  net.reliable.set_up(RELIABLE_QUEUE_MAX, RELIABLE_MAX - CLIENT_RELIABLE_HEADER);
  net.last_send_time = net_now();
  send_connect();
  post_message("Contacting server");
  return true;
}

uint32_t fake_next() {
  // A xorshift generator; it only decides which datagrams the simulated loss drops.
  uint32_t x = net.fake_random;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return net.fake_random = x;
}

void enqueue_fake(const uint8_t* bytes, int length, double now) {
  // A draw of 0–99 below the loss percentage drops the datagram: with fake_loss 10, draws 0 to 9
  // drop it, about one in ten. A full queue drops it as well.
  if (static_cast<int>(fake_next() % 100) < net.fake_loss) return;
  if (net.fake_count >= FAKE_QUEUE_LENGTH) return;
  if (net.fake_queue.empty()) net.fake_queue.resize(FAKE_QUEUE_LENGTH);
  // Ring index after the waiting entries: first 1020 with 6 waiting writes entry 1026 % 1024 = 2.
  FakeDatagram& d = net.fake_queue[static_cast<size_t>((net.fake_first + net.fake_count) % FAKE_QUEUE_LENGTH)];
  d.arrival = now;
  d.length = length;
  std::memcpy(d.bytes, bytes, static_cast<size_t>(length));
  ++net.fake_count;
}

bool faking() { return net.fake_lag > 0 || net.fake_loss > 0; }

// Remote riders at the start of a connected tick.
void move_remote_riders() {
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    Bike* b = race.slot_bike[slot];
    if (!b || race.slot_control[slot] != CONTROL_EXTERNAL) continue;
    // During warm-up each remote bike is set from its history a fixed lag behind the race clock,
    // which can be interpolated between two received states.
    if (net.my_gate == NO_SLOT) {
      const DemoFrame frame = history_frame(slot, race_clock - CONNECTED_RECORDING_LAG);
      apply_frame(*b, frame.bytes, DEMO_VERSION, 1);
      continue;
    }
    // A state is not counted as late until 4 ticks past its tick: newest state at tick 200 and
    // race clock 210 give a lag of 6 ticks of extrapolation, never more than 64.
    const int32_t lag = race_clock - (net.last_state_tick[slot] + 4);
    if (lag > 0 && net.position_applied[slot]) extrapolate_rider(*b, std::min(lag, 64));
  }
}

}  // namespace

// A null clock restores the steady clock.
void set_net_clock(double (*now)()) { clock_source = now ? now : steady_seconds; }
double net_now() { return clock_source(); }

void set_online_race_start(int (*start)(const RaceSetup& server)) { online_race_start = start ? start : start_race; }

void set_rider_description(const std::string& text) {
  // Cut to MAX_DESCRIPTION bytes. While racing it is queued as a reliable message on the next
  // net_update; before that, the next client info carries it.
  rider_description = text.substr(0, MAX_DESCRIPTION);
  description_set = true;
  // Before the race the client info carries it; in a race it is sent again.
  if (net.net_state == NET_RACING) net.rider_info_dirty = true;
}

std::string settings_rider_description() {
  const RiderIdentity p = player_identity(settings);
  return format_rider_description({p.bike, p.body_texture, p.bike_texture, p.wheel_texture, p.head_texture, p.number, settings.name.text});
}

void apply_rider_description(int slot, const char* text, int length) {
  if (slot < 0 || slot >= RACE_SLOTS) return;
  // Null text or a negative length parse as an empty description.
  parse_rider_description(text ? std::string_view(text, static_cast<size_t>(std::max(length, 0))) : std::string_view(),
                          &net.server_riders[slot]);
}

void net_handle_datagram(const uint8_t* bytes, int length) {
  switch (datagram_type(bytes, length)) {
    case PACKET_FULL:
      // A one-byte packet is enough for this notice.
      if (length >= 1) post_message("Server is full");
      break;
    case PACKET_ACCEPT:
      dispatch<Accept>(bytes, length, handle_accept);
      break;
    case PACKET_RACE:
      dispatch<RaceAnnouncement>(bytes, length, handle_race);
      break;
    case PACKET_RIDER:
      dispatch<RiderInfo>(bytes, length, handle_rider);
      break;
    case PACKET_START:
      dispatch<StartRace>(bytes, length, handle_start);
      break;
    case PACKET_CLOCK:
      dispatch<ClockTick>(bytes, length, handle_clock);
      break;
    case PACKET_STATES:
      dispatch<StateRelay>(bytes, length, handle_states);
      break;
    case PACKET_RESTART_COUNT:
      dispatch<RestartCount>(bytes, length, [](const RestartCount& m) {
        if (in_race_state()) net.restart_requests = m.count;
      });
      break;
    case PACKET_NEW_RACE:
      dispatch<NewRace>(bytes, length, [](const NewRace& m) {
        // Only a later session than the current one starts a new race, so repeats and stale
        // packets are ignored.
        if (net.my_slot == NO_SLOT || m.session <= net.session_id) return;
        net.session_id = m.session;
        net.session_known = true;
        net.net_state = NET_NEW_RACE;
      });
      break;
    case PACKET_DISCONNECTED:
      post_message("Disconnected");
      reset_connection();
      // Clearing the name keeps net_update from contacting the server again.
      net.server_name.clear();
      break;
    case PACKET_TEXT:
      dispatch<ServerText>(bytes, length, [](const ServerText& m) {
        const std::string text(text_field(m.text, MESSAGE_LINE_BYTES - 1));
        post_message("%s", text.c_str());
      });
      break;
    case PACKET_SERVER_RELIABLE:
      dispatch<ServerReliable>(bytes, length, handle_reliable);
      break;
    case PACKET_SERVER_ACK:
      dispatch<ServerAck>(bytes, length, [](const ServerAck& m) { net.reliable.acknowledge(m.sequence); });
      break;
    default:
      break;
  }
}

void net_receive_all() {
  if (net.server_socket < 0) return;
  const double now = net_now();
  uint8_t buffer[MAX_DATAGRAM];
  // A flood cannot hold the game here: at most this many a pass.
  for (int n = 0; n < 4096 && net.server_socket >= 0; ++n) {
    ServerAddress from;
    const int length = net_receive(net.server_socket, buffer, sizeof buffer, &from);
    if (length < 0) break;
    net.traffic.bytes_received += static_cast<uint64_t>(length);
    ++net.traffic.datagrams_received;
    // Only the server speaks to us.
    if (!same_address(from, net.server)) {
      ++net.traffic.refused;
      continue;
    }
    // With simulated lag or loss, every datagram first goes through the queue, even ones that are
    // due at once.
    if (faking()) enqueue_fake(buffer, length, now);
    else net_handle_datagram(buffer, length);
  }
  while (net.fake_count > 0 && net.server_socket >= 0) {
    const FakeDatagram& d = net.fake_queue[static_cast<size_t>(net.fake_first)];
    // The queue is in arrival order, so the first datagram still too young ends the release.
    if (now - d.arrival < net.fake_lag) break;
    net.fake_first = (net.fake_first + 1) % FAKE_QUEUE_LENGTH;
    --net.fake_count;
    net_handle_datagram(d.bytes, d.length);
  }
}

void net_update() {
  if (net.server_socket < 0) {
    if (net.server_name.empty() || !open_connection()) return;
  }
  // Once the server clock has been set, it counts one per pass.
  if (net.server_clock > 0) ++net.server_clock;
  Bike* mine = local_bike();
  if (net.my_gate < NO_SLOT && mine) {
    const DemoFrame frame = encode_frame(*mine);
    // When the race clock has not moved since the last pass, no second entry is pushed for the
    // same tick.
    if (race_clock != newest_tick(net.my_slot)) push_history(net.my_slot, race_clock, frame.bytes);
  }
  net_receive_all();
  // Handling a disconnect closes the socket, and nothing more may be sent.
  if (net.server_socket < 0) return;

  const double now = net_now();
  if (const ReliableMessage* head = net.reliable.due(now))
    send_message(ClientReliable{header(PACKET_RELIABLE), head->sequence, head->kind, {head->payload, static_cast<size_t>(head->length)}});
  if (net.net_state != NET_RACING) {
    if (now - net.last_send_time < RESEND_INTERVAL) return;
    net.last_send_time = now;
    send_state_packet();
    return;
  }
  // Fetched again because a start handled while receiving may have created the bikes.
  mine = local_bike();
  if (mine && net.my_gate < NO_SLOT && mine->gates_passed != net.last_sent_gates) {
    // The newest crossing index: 3 gates passed gives crossing 2.
    const int position = mine->gates_passed - 1;
    uint8_t payload[LAP_CLAIM_BYTES];
    encode(LapClaim{net.session_id, position, crossing_tick(*mine, position)}, payload, sizeof payload);
    queue_reliable(MESSAGE_LAPS, payload, sizeof payload);
    net.last_sent_gates = mine->gates_passed;
  }
  if (mine && net.my_gate < NO_SLOT && race_clock % 4 == 0) {
    const DemoFrame frame = encode_frame(*mine);
    send_message(StateReport{header(PACKET_STATE), net.session_id, net.server_tick, race_clock, frame.bytes});
  }
  if (net.rider_info_dirty) {
    const std::string& text = own_description();
    queue_reliable(MESSAGE_RIDER, text.data(), static_cast<int>(text.size()));
    net.rider_info_dirty = false;
  }
}

void net_connect(const char* server_name, const char* password) {
  if (net.server_socket >= 0) net_disconnect();
  // Only the name and password are stored here; the socket opens on the next net_update.
  net.server_name = server_name ? server_name : "";
  // "bermline:" before the host is the link form of the address.
  if (net.server_name.rfind("bermline:", 0) == 0) net.server_name.erase(0, 9);
  net.password = password ? password : "";
}

void net_disconnect() {
  if (net.server_socket >= 0) {
    const Datagram bye = encode(Goodbye{header(PACKET_DISCONNECT)});
    // The goodbye is sent once, with no retry; the connection is reset whatever the outcome.
    const int sent = net_send(net.server_socket, bye.bytes, static_cast<size_t>(bye.size), net.server);
    if (sent >= 0) {
      net.traffic.bytes_sent += static_cast<uint64_t>(sent);
      post_message("Disconnecting");
    } else if (const char* error = net_error_text()) {
      post_message("sendto error (%.100s)", error);
    }
  }
  net_reset();
}

void net_reset() {
  reset_connection();
  net.server_name.clear();
}

void net_request_restart() {
  if (net.server_socket < 0 || net.net_state != NET_RACING) return;
  send_message(RestartRequest{header(PACKET_RESTART_REQUEST)});
  post_message("Requesting restart");
}

void net_chat(const char* text) {
  const double now = net_now();
  // The spam check comes before the connection check, and the time is stored only when a line is
  // actually queued.
  if (now - net.last_chat_time < CHAT_INTERVAL) {
    post_message("No one likes a spammer");
    return;
  }
  if (net.server_socket < 0) {
    post_message("Not connected to server");
    return;
  }
  net.last_chat_time = now;
  // Longer lines are cut to MAX_CHAT bytes.
  queue_reliable(MESSAGE_CHAT, text, static_cast<int>(std::min<size_t>(std::strlen(text), MAX_CHAT)));
}

bool net_connected() { return net.server_socket >= 0; }
bool net_racing() { return net.server_socket >= 0 && net.net_state == NET_RACING; }

DemoFrame history_frame(int slot, int32_t t) {
  const Bike* bike = slot >= 0 && slot < RACE_SLOTS ? race.slot_bike[slot] : nullptr;
  auto current = [&] { return bike ? encode_frame(*bike) : DemoFrame{}; };
  if (!bike) return DemoFrame{};
  const StateHistory& h = net.state_history[slot];
  int a = -1;
  // Walks back from the newest entry to the newest state strictly before t, stopping at the first
  // empty entry.
  for (int k = 0, i = h.newest; k < STATE_HISTORY_LENGTH; ++k, i = (i + STATE_HISTORY_LENGTH - 1) % STATE_HISTORY_LENGTH) {
    if (h.ticks[i] == -1) break;
    if (h.ticks[i] < t) {
      a = i;
      break;
    }
  }
  // With no stored state before t, the bike's current state is returned.
  if (a < 0) return current();
  // Past the newest state the newest is held (the ring's next entry is its
  // oldest, never a state to show).
  if (a == h.newest) return h.frames[a];
  const int b = (a + 1) % STATE_HISTORY_LENGTH;
  const int32_t ta = h.ticks[a], tb = h.ticks[b];
  if (tb == -1 || tb <= ta) return h.frames[a];
  // Linear in ticks: states at 100 and 104 and t = 102 give a fraction of 0.5. When t equals the
  // later tick, that state is returned unblended.
  if (t < tb) return interpolate_frames(h.frames[a], h.frames[b], static_cast<double>(t - ta) / (tb - ta));
  return h.frames[b];
}

void extrapolate_rider(Bike& b, int n) {
  const int slot = b.slot;
  if (slot < 0 || slot >= RACE_SLOTS || !net.position_applied[slot]) return;
  // Each call starts from the positions the newest state set, not from the current ones, so
  // repeated calls do not add up.
  const double (*at)[3] = net.applied_position[slot];
  const Vec3 v = body_velocity(b.frame);
  Vec3 move = v * (n * dt);
  // The bottom of the rear wheel stays above the ground.
  const double radius = b.info.rear_rim_radius + b.info.rear_tyre_radius;
  const Vec3 down = body_to_world(b.frame, Vec3{0, -radius, 0});
  const Vec3 bottom = Vec3{at[BODY_REAR_WHEEL][0], at[BODY_REAR_WHEEL][1], at[BODY_REAR_WHEEL][2]} + move + down;
  const double ground = TerrainHeightAt(track().terrain, static_cast<float>(bottom.x), static_cast<float>(bottom.z));
  // When the terrain is above the wheel's lowest point, the whole bike is lifted by the
  // difference: ground 2.0 and bottom 1.7 raise it 0.3.
  if (ground > bottom.y) move.y += ground - bottom.y;
  for (int k = 0; k < BODY_COUNT; ++k) dBodySetPosition(bike_body(b, k), at[k][0] + move.x, at[k][1] + move.y, at[k][2] + move.z);
}

void install_net_client() {
  net.fake_lag = run_settings.fake_lag_seconds;
  net.fake_loss = run_settings.fake_loss_percent;
  RaceNetworkHooks hooks;
  hooks.online = [] { return net.server_socket >= 0 && net.session_known; };
  hooks.warming_up = [] { return net.my_gate == NO_SLOT; };
  hooks.remote_riders = move_remote_riders;
  hooks.state_age = [](int slot) -> int32_t {
    if (slot == net.my_slot) return 0;
    // A slot that has not had a state yet reports INT32_MAX; the local rider's age is always 0.
    if (slot < 0 || slot >= RACE_SLOTS || net.last_state_tick[slot] <= 0) return INT32_MAX;
    return race_clock - net.last_state_tick[slot];
  };
  hooks.history_frame = history_frame;
  set_race_network_hooks(hooks);
}
