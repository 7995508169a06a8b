/*
 * Runs the server in process against client sockets on loopback. start_server brings up a bare
 * server and its socket, and peer opens client sockets. from hands each datagram straight to
 * server_handle_datagram at the fixture's clock `now`, and replies reads what the server sent
 * back. join, info and ack build on these, and race chains them in handshake order.
 */
#include "server_peers.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "race/race_network.h"

void ServerPeers::start_server(const ServerConfig& config, const char* track) {
  // Closing the old socket first lets a test call start_server again with a new config.
  net_close(server.socket);
  server_start_bare(config, track);
  server.out = nullptr;
  ServerAddress loopback;
  ASSERT_EQ(net_resolve(&loopback, "127.0.0.1", 0), 1);
  server.socket = net_open_bound(0, &loopback);
  ASSERT_GE(server.socket, 0);
}

void ServerPeers::stop_server() {
  for (Peer& p : peers) net_close(p.socket);
  peers.clear();
  net_close(server.socket);
  server.socket = -1;
  set_race_network_hooks({});
}

Peer& ServerPeers::peer(const char* host) {
  Peer p;
  ServerAddress bind_to;
  net_resolve(&bind_to, host, 0);
  p.socket = net_open_bound(0, &bind_to);
  // Binding to port 0 lets the system pick a free port; resolving with that port gives the address
  // the server sees as the sender.
  net_resolve(&p.address, (std::string(host) + ":" + std::to_string(net_local_port(p.socket))).c_str(), 0);
  peers.push_back(p);
  return peers.back();
}

void ServerPeers::from(const Peer& p, const Datagram& d) { server_handle_datagram(p.address, d.bytes, d.size, now); }

std::vector<Bytes> ServerPeers::replies(const Peer& p) {
  std::vector<Bytes> all;
  uint8_t buffer[2048];
  // quiet is never reset, so reading stops after twenty empty reads in all, each followed by a 0.5
  // ms wait.
  for (int quiet = 0; quiet < 20;) {
    ServerAddress sender;
    const int n = net_receive(p.socket, buffer, sizeof buffer, &sender);
    if (n < 0) {
      ++quiet;
      usleep(500);
      continue;
    }
    all.emplace_back(buffer, buffer + n);
  }
  return all;
}

bool ServerPeers::has_type(const std::vector<Bytes>& all, uint8_t type) {
  for (const Bytes& b : all)
    if (!b.empty() && b[0] == type) return true;
  return false;
}

void ServerPeers::join(Peer& p) {
  from(p, encode(ConnectRequest{}));
  for (const Bytes& b : replies(p))
    if (b[0] == PACKET_ACCEPT && b.size() == 13) {
      p.slot = static_cast<int32_t>(get_u32(&b[1]));
      p.key = get_u32(&b[5]);
    }
}

void ServerPeers::info(const Peer& p, int32_t proof, const char* text) {
  from(p, encode(ClientInfo{head(p, PACKET_CLIENT_INFO), proof, text}));
}

void ServerPeers::ack(const Peer& p, uint8_t type, int32_t session) { from(p, encode(SessionAck{head(p, type), session})); }

void ServerPeers::race(Peer& p, const char* description) {
  join(p);
  info(p, 0, description);
  const int32_t session = server.session.id;
  ack(p, PACKET_TRACK_ACK, session);
  from(p, encode(RiderAck{head(p, PACKET_RIDER_ACK), session, NO_SLOT - 1}));
  ack(p, PACKET_STARTED_ACK, session);
  ASSERT_EQ(server.clients[p.slot].phase, PHASE_RACING);
}
