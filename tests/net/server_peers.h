// The server in process on a loopback socket, and client sockets talking
// to it: the tests hand each datagram to the server themselves and read
// what it sent back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/udp.h"
#include "protocol/messages.h"
#include "server/server.h"

using Bytes = std::vector<uint8_t>;

// One client socket and the address the server sees it at.
struct Peer {
  int socket = -1;
  ServerAddress address;
  int32_t slot = -1;
  uint32_t key = 0;
};

class ServerPeers {
 public:
  // A bare server (no game data) on `track`, with no log.
  void start_server(const ServerConfig& config, const char* track = "flats");
  void stop_server();
  // A new client socket on this loopback address.
  Peer& peer(const char* host = "127.0.0.1");
  void from(const Peer& p, const Datagram& d);
  // Everything the server sent to a peer since the last look.
  std::vector<Bytes> replies(const Peer& p);
  static bool has_type(const std::vector<Bytes>& all, uint8_t type);
  // Connects and reads the accept.
  void join(Peer& p);
  static ClientHeader head(const Peer& p, uint8_t type) { return {type, p.slot, p.key}; }
  void info(const Peer& p, int32_t proof, const char* text);
  void ack(const Peer& p, uint8_t type, int32_t session);
  // Joins, describes the rider and takes it through the handshake into
  // the race (the clock runs from the first).
  void race(Peer& p, const char* description);

  std::deque<Peer> peers;  // references stay valid as peers are added
  double now = 100;
};
