// The game-server client: contacting the server, the handshake through
// the race announcement, the riders' descriptions and the start, the
// clock and ping, the rider states both ways, reliable messages (chat,
// rider descriptions, lap crossings) with their resend queue, restarts and
// disconnects, and simulated lag and loss for testing. One connection, one
// global record; everything runs on the game thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "net/udp.h"
#include "protocol/datagram.h"
#include "protocol/reliable_channel.h"
#include "protocol/rider_description.h"
#include "race/demo_frame.h"
#include "race/race_setup.h"

struct Bike;

constexpr int STATE_HISTORY_LENGTH = 128;
constexpr double RESEND_INTERVAL = 1.0;  // handshake packets, seconds
constexpr double CHAT_INTERVAL = 2.0;
constexpr int FAKE_QUEUE_LENGTH = 1024;
// Outgoing reliable messages waiting at most; chat is refused beyond it.
constexpr int RELIABLE_QUEUE_MAX = 256;

enum NetState {
  NET_CONTACTING = 0,
  NET_ACCEPTED = 3,
  NET_TRACK_FOUND = 5,
  NET_RIDERS = 7,
  NET_STARTED = 9,
  NET_RACING = 11,
  NET_NEW_RACE = 14,
};

// The race the server announced.
struct RaceInfo {
  int32_t length_ticks = 0;
  int32_t laps = 0;
  int32_t gate_drop_tick = 0;
  std::array<uint8_t, 20> digest{};
  std::string track;
};

// A slot's received (or, for the local rider, sent) states.
struct StateHistory {
  DemoFrame frames[STATE_HISTORY_LENGTH];
  int32_t ticks[STATE_HISTORY_LENGTH];
  int newest = 0;
};

struct FakeDatagram {
  double arrival = 0;
  int length = 0;
  uint8_t bytes[MAX_DATAGRAM];
};

// Bytes and datagrams through the socket, for measurements.
struct NetTraffic {
  uint64_t bytes_sent = 0, bytes_received = 0;
  uint64_t datagrams_sent = 0, datagrams_received = 0;
  uint64_t refused = 0;  // from another sender, or malformed
};

struct NetClient {
  std::string server_name;  // set by net_connect; "" = stay offline
  std::string password;
  int server_socket = -1;
  ServerAddress server;
  int net_state = NET_CONTACTING;
  int my_slot = NO_SLOT;
  int my_gate = NO_SLOT;
  uint32_t connection_key = 0;
  int32_t session_id = 0;
  bool session_known = false;
  RaceInfo race_info;
  int32_t server_lineup[RACE_SLOTS] = {};
  RiderDescription server_riders[RACE_SLOTS];
  int last_rider_ack = NO_SLOT;
  int32_t last_state_tick[RACE_SLOTS] = {};
  int32_t ping_ticks[RACE_SLOTS] = {};
  int32_t rider_value[RACE_SLOTS] = {};
  StateHistory state_history[RACE_SLOTS];
  int32_t server_tick = 0;
  int32_t server_clock = 0;
  ReliableChannel reliable;  // chat, the rider's description, lap crossings
  int last_sent_gates = 0;
  bool rider_info_dirty = false;
  double last_send_time = 0;
  double last_chat_time = -1e9;
  int32_t restart_requests = 0;
  int races_started = 0;  // races the server started here (the view follows)
  // The bodies' positions as the newest state placed them (extrapolation
  // starts from there).
  double applied_position[RACE_SLOTS][7][3] = {};
  bool position_applied[RACE_SLOTS] = {};

  double fake_lag = 0;   // seconds
  int fake_loss = 0;     // percent
  std::vector<FakeDatagram> fake_queue;  // a ring of FAKE_QUEUE_LENGTH
  int fake_first = 0, fake_count = 0;
  uint32_t fake_random = 0x2545F491u;

  NetTraffic traffic;

  NetClient();
};

extern NetClient net;

// The seconds clock the client runs on (a monotonic clock by default; tests
// install their own).
void set_net_clock(double (*now)());
double net_now();

// Starts a race the server started. `server` is the server's part of the
// set-up (track, gates and their riders, length and laps, the gate drop,
// the local rider's place); the game adds the player's choices
// (app/game_flow.h). 0 when the race could not start. Until one is set the
// set-up starts as it is.
void set_online_race_start(int (*start)(const RaceSetup& server));

// What the client sends about the local rider: its description text.
void set_rider_description(const std::string& text);
// The description of the configured rider.
std::string settings_rider_description();

// Once per main-loop pass, before race_tick.
void net_update();
// Drains the socket and handles every waiting datagram.
void net_receive_all();
// Handles one datagram from the server (the sender already checked).
void net_handle_datagram(const uint8_t* bytes, int length);

// Sets the server name (and password); the next net_update contacts it.
void net_connect(const char* server_name, const char* password = "");
// Says goodbye to the server and resets the connection.
void net_disconnect();
// Resets every connection value without a word to the server.
void net_reset();
// Asks the server for a new race (while racing).
void net_request_restart();
// Queues a chat line.
void net_chat(const char* text);

bool net_connected();  // a socket is open
bool net_racing();     // in a race of the server

// A slot's state at tick t from its history.
DemoFrame history_frame(int slot, int32_t tick);
// Parses a description text into server_riders[slot].
void apply_rider_description(int slot, const char* text, int length);
// Moves a remote rider on from its newest state by n ticks.
void extrapolate_rider(Bike& b, int n);

// Installs the race's network table (remote riders, warm-up, history) and
// the client's settings (fake lag and loss) from run_settings.
void install_net_client();
