// The dedicated game server: up to 40 riders over UDP, races announced
// from a track rotation, every rider's description to every client, the
// race clock, the riders' states relayed 32 times a second (those no bike
// could ride refused, ride_check.h), lap crossings credited only when the
// rider's states rode them and relayed with chat as reliable messages,
// standings and results per race, restart requests, floods cut down
// (net/rate_limit.h), and silent or misbehaving clients dropped or ignored.
// One race at a time per process; headless.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/rate_limit.h"
#include "net/udp.h"
#include "protocol/listing_messages.h"
#include "protocol/datagram.h"
#include "protocol/reliable_channel.h"
#include "protocol/rider_description.h"
#include "race/demo_frame.h"
#include "race/race_setup.h"
#include "server/ride_check.h"

struct ServerConfig {
  int port = DEFAULT_SERVER_PORT;
  std::vector<std::string> tracks = {"rabbithill"};
  int laps = 3;
  double minutes = 0;  // a timed race, then `laps` more
  std::string password;
  int max_riders = RACE_SLOTS;
  int races = 0;  // stop after this many races (0: run until stopped)
  std::string motd;
  std::string name;                  // in the server lists ("": the host's name and the port)
  std::vector<std::string> masters;  // list servers to register with, host[:port]
  double gate_drop_seconds = -1;  // after the clock starts; < 0: 13 to 15 s
  double finish_wait_seconds = 60;  // after the first finisher
  double max_race_minutes = 30;     // a race that never ends is ended
  double silence_seconds = 10;      // a client silent this long is dropped
  std::string data_dir, home_dir;
  std::string record_path;  // a recording of every datagram in and out ("" = none)
  uint32_t seed = 0;        // the random numbers' start (0: from the time of day)
};

// Reads "key value" lines (the options without their dashes: "port 19800",
// "tracks a,b"; "master" may be repeated); '#' starts a comment. False with a reason on a bad line.
bool read_server_config_text(const std::string& text, ServerConfig* config, std::string* error);
// Applies one option by name; false when the name or value is bad.
bool set_server_option(const std::string& name, const std::string& value, ServerConfig* config, std::string* error);

// Datagrams one client may send: many times what a rider sends (32 states
// a second, acknowledgments, crossings, chat).
constexpr double CLIENT_DATAGRAMS_PER_SECOND = 256;
constexpr double CLIENT_DATAGRAM_BURST = 512;
// Connect requests from one host (riders behind one address share it).
constexpr double HOST_CONNECTS_PER_SECOND = 8;
constexpr double HOST_CONNECT_BURST = 40;
constexpr int CONNECT_HOSTS = 64;

// Status queries answered to one host, and in all: a flood of forged
// queries costs at most this many answers, each no larger than its query.
constexpr double STATUS_HOST_PER_SECOND = 4, STATUS_HOST_BURST = 16;
constexpr double STATUS_ANSWERS_PER_SECOND = 200, STATUS_ANSWER_BURST = 400;
constexpr int STATUS_HOSTS = 256;
// An unresolved list server is looked up again this often, while no
// rider is on the server (a lookup may block).
constexpr double LIST_SERVER_RESOLVE_SECONDS = 60;

constexpr int SERVER_OUT_QUEUE = 64;  // reliable messages waiting per client
// Refused states counted against a rider (one forgiven a second) before it
// is disconnected.
constexpr double STRIKE_LIMIT = 32;
constexpr double STRIKES_FORGIVEN_PER_SECOND = 1;
// Clients of one host that have connected but not yet described their rider.
constexpr int HALF_OPEN_PER_HOST = 16;
// Refused crossings of one rider logged one by one in a race.
constexpr int CROSSINGS_LOGGED = 16;

enum ClientPhase { PHASE_FREE, PHASE_JOINED, PHASE_INFO, PHASE_DESCRIBING, PHASE_STARTING, PHASE_RACING, PHASE_NEW_RACE };

struct ServerClient {
  int phase = PHASE_FREE;
  ServerAddress address;
  uint32_t key = 0;
  double last_heard = 0;
  std::string description;  // as the client sent it (relayed as it is)
  RiderDescription rider;   // read from it
  int gate = NO_SLOT;
  bool has_state = false;
  int32_t state_tick = 0;         // the rider's own tick of its newest state
  int32_t state_server_tick = 0;  // the server tick it arrived at
  DemoFrame frame;
  int32_t echo = 0;
  int32_t sent_tick[RACE_SLOTS] = {};  // newest state of each slot sent to this client
  ReliableChannel reliable;  // chat, descriptions, lap crossings
  double last_new_race_sent = 0;
  bool restart_requested = false;
  // Crossings made before the gate drop, kept for the standings until the
  // race is built there.
  int32_t early_positions[16] = {}, early_ticks[16] = {};
  int early_count = 0;
  uint64_t bytes_up = 0, bytes_down = 0;
  double joined_at = 0;
  // The path its states ride and the crossings it claims.
  RideCheck ride;
  double strikes = 0, strike_time = 0;
  int refused_in_row = 0;
  int crossings_refused = 0;  // in this race
  TokenBucket datagrams;
  bool limited = false;  // its datagrams over the rate are being dropped
};

struct ServerSession {
  int32_t id = 0;
  int race_number = 0;  // races announced so far
  std::string track;
  int32_t length_ticks = 0, laps = 0, gate_drop_tick = 0;
  uint8_t digest[20] = {};
  bool clock_running = false;
  int32_t clock = 0;          // server tick, 1 at the start
  double clock_origin = 0;    // the time of tick 1
  bool race_built = false;    // the standings' race session stands
  bool race_tried = false;    // the gate dropped (the race built, or it could not be)
  int next_gate = 0;
  double first_finish = -1;
  bool over = false;
};

struct ServerTraffic {
  uint64_t datagrams_in = 0, datagrams_out = 0, bytes_in = 0, bytes_out = 0, ignored = 0;
  uint64_t status_answered = 0, status_limited = 0;
};

// A list server this server registers with.
struct ListServerLink {
  std::string name;       // host[:port] as configured
  ServerAddress address;  // length 0: not resolved yet
  double resolve_tried = -1e9;
  uint64_t cookie = 0;    // its newest challenge's
  double last_heartbeat = -1e9, last_heard = -1e9, last_prompt = -1e9;
  double heartbeat_seconds = HEARTBEAT_SECONDS;  // as the list server asks, never faster than 1 s
  bool listed = false;    // it said the server is on its list
};

// What the server refused during the race running, reported at its end.
struct RaceRefusals {
  int crossings = 0, states = 0, clients_dropped = 0;
  uint64_t datagrams_limited = 0, connects_limited = 0;
};

struct GameServer {
  ServerConfig config;
  int socket = -1;
  ServerClient clients[RACE_SLOTS];
  ServerSession session;
  ServerTraffic traffic;
  RaceRefusals refusals;
  HostLimiter connects{CONNECT_HOSTS, HOST_CONNECTS_PER_SECOND, HOST_CONNECT_BURST};
  HostLimiter status_hosts{STATUS_HOSTS, STATUS_HOST_PER_SECOND, STATUS_HOST_BURST};
  TokenBucket status_answers;
  std::vector<ListServerLink> list_servers;
  int races_done = 0;
  bool stop = false;
  std::FILE* out = nullptr;
  uint32_t random = 0x9E3779B9u;
  double started = 0;
  // The time of the datagram or the pass being handled: everything the
  // server decides reads it, so a recorded race runs again the same.
  double now = 0;
  // Takes the datagrams the server sends instead of the socket (a replay).
  void (*sink)(const ServerAddress& to, const uint8_t* bytes, int length) = nullptr;
};

extern GameServer server;

// Opens the socket and the game data, announces the first race. False with
// a message on `err` when it cannot.
bool server_start(const ServerConfig& config, std::FILE* out, std::FILE* err);
// Server state for handling packets without game data or a socket (the
// fuzz target): a session on a named track, nothing loaded.
void server_start_bare(const ServerConfig& config, const char* track);
// Handles one datagram from `from` at time `now` (seconds).
void server_handle_datagram(const ServerAddress& from, const uint8_t* bytes, int length, double now);
// Runs the clock up to `now`: ticks, relays, resends, time-outs, race ends.
void server_advance(double now);
// Reads every waiting datagram (at most a bounded number) and handles them.
void server_receive(double now);
// Says "Disconnected" to every client, closes the socket, frees the race.
void server_shut_down();
// The whole program: runs until stopped or the races are done.
int run_server(const ServerConfig& config, std::FILE* out, std::FILE* err);
// Asks a running server to stop (signal handlers).
void request_server_stop();

int server_rider_count();
// A line in the server's log.
__attribute__((format(printf, 1, 2))) void server_log(const char* format, ...);
// Sends a datagram (counted, recorded) to anyone.
void server_send(const ServerAddress& to, const Datagram& d);

// The server in the lists (server_listing.cpp): status queries answered,
// heartbeats to the list servers and their challenges. The datagrams
// outside the race go to handle_listing_datagram.
void start_listing();
void handle_listing_datagram(const ServerAddress& from, const uint8_t* bytes, int length, double now);
void advance_listing(double now);
// Tells every list server the server is leaving.
void stop_listing();
// Where the race stands, as the status answer gives it.
RaceStage race_stage();
// Riders who have described themselves (those a status answer counts).
int server_described_riders();
// The seconds clock the server runs on (a monotonic clock unless a replay
// installs its own).
double server_now();
void set_server_clock(double (*now)());
