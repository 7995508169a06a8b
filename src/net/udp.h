// The UDP transport: resolving the server's name, one non-blocking datagram
// socket, sending and receiving datagrams, and the last socket error as a
// short text for the message list.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/listing_messages.h"

constexpr int DEFAULT_SERVER_PORT = 19800;
// The list server's port: below the game servers', so a host running many
// of them on 19800, 19801, ... never meets it.
constexpr int DEFAULT_LIST_SERVER_PORT = 19790;

// A peer's address: an IPv4 or IPv6 socket address and its length (0 when
// the record names nobody).
struct ServerAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Two records name the same peer (family, address and port).
bool same_address(const ServerAddress& a, const ServerAddress& b);
// Two records name the same host (family and address, any port).
bool same_host(const ServerAddress& a, const ServerAddress& b);
// The peer as net_resolve reads it back: "1.2.3.4:5" or "[::1]:5" ("?" for
// a record naming nobody).
const char* address_text(const ServerAddress& a, char* text, size_t size);

// A peer's address as a list of servers carries it, and back (a record
// naming nobody for a family other than IPv4 and IPv6).
ListedAddress listed_address(const ServerAddress& a);
ServerAddress address_of(const ListedAddress& a);

// The text naming the last failed operation, or null. Every operation
// clears it first.
const char* net_error_text();
// The text for a socket error number: null for "would block" and an
// interrupted call (not errors on a non-blocking socket).
const char* net_error_for(int error_number);

// Fills `out` from "host", "host:port", "[v6 address]" or "[v6 address]:port".
// A port is read as a leading decimal number after the last colon (the
// rest of that text is ignored); when the text after the last colon does
// not start with a number the whole name is the host. A bare IPv6 literal
// is a host with the default port. IPv4
// addresses are preferred; an IPv6 one is taken when the host has no IPv4
// address. Returns 1 on success, 0 when the name does not resolve.
int net_resolve(ServerAddress* out, const char* name, int default_port);

// Splits a server name as net_resolve does, without looking anything up:
// the host and the port. Returns false for an empty host.
bool split_server_name(const char* name, int default_port, char* host, size_t host_size, int* port);

// A non-blocking datagram socket of the address family (AF_INET or
// AF_INET6), or -1.
int net_open(int family = AF_INET);
// The same, bound to a port on every local address (or on `bind_address`
// when it names one; port 0: any free port). -1 on failure.
int net_open_bound(int port, const ServerAddress* bind_address = nullptr);
// Asks for a receive buffer of this many bytes (the system may give less).
void net_set_receive_buffer(int socket, int bytes);
// The port a socket is bound to, or 0.
int net_local_port(int socket);
void net_close(int socket);
// Lets a socket send to broadcast addresses; false when it may not.
bool net_allow_broadcast(int socket);
// The broadcast address of every local IPv4 network that has one, then
// 255.255.255.255, each with `port`.
std::vector<ServerAddress> broadcast_addresses(int port);

// Bytes sent, or -1.
int net_send(int socket, const void* bytes, size_t length, const ServerAddress& to);
// Bytes received with the sender in `from`, or -1 when nothing was waiting
// (no error text then) or on an error.
int net_receive(int socket, void* buffer, size_t size, ServerAddress* from);
