/*
 * Wraps POSIX datagram sockets: it opens, binds, sends and receives on non-blocking sockets,
 * resolves "host[:port]" names, and compares, prints and converts address records. Each call that
 * can fail first clears a thread-local error text and sets it from errno on failure, so
 * net_error_text describes the latest such call on the calling thread. split_server_name parses a
 * name before net_resolve looks up its host. listed_address and address_of convert between
 * ServerAddress and the protocol's ListedAddress.
 */
#include "net/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Per thread: the server browser looks names up on threads of their own.
thread_local const char* error_text = nullptr;

// Texts for the socket errors a datagram socket meets; anything else gets
// the system's own description.
struct ErrorName {
  int number;
  const char* text;
};
constexpr ErrorName ERROR_NAMES[] = {
    {EFAULT, "Bad address"},
    {EINVAL, "Invalid argument"},
    {EINPROGRESS, "Operation in progress"},
    {ENOTSOCK, "Not a socket"},
    {EBADF, "Bad socket"},
    {EMSGSIZE, "Message too long"},
    {EOPNOTSUPP, "Operation not supported"},
    {ENETDOWN, "Network is down"},
    {ENETUNREACH, "Network is unreachable"},
    {EHOSTUNREACH, "Host is unreachable"},
    {ENETRESET, "Network dropped connection"},
    {ECONNRESET, "Connection reset"},
    {ECONNREFUSED, "Connection refused"},
    {EISCONN, "Already connected"},
    {ESHUTDOWN, "Socket shut down"},
    {ETIMEDOUT, "Timed out"},
    {EAFNOSUPPORT, "Address family not supported"},
    {EMFILE, "Too many open files"},
    {ENOBUFS, "No buffer space"},
    {EACCES, "Permission denied"},
    {EADDRINUSE, "Address in use"},
};

void set_error(int error_number) { error_text = net_error_for(error_number); }

bool read_port(const char* text, int* port) {
  // A leading decimal number, as "%d" reads it.
  int value = 0;
  // sscanf skips leading spaces and stops at the first non-digit, so "19800x" reads 19800, while
  // "abc" fails and leaves the port unchanged.
  if (std::sscanf(text, "%d", &value) != 1) return false;
  *port = value;
  return true;
}

bool copy_host(const char* from, size_t length, char* host, size_t host_size) {
  // The host must be non-empty and fit with its terminator: a 256-byte buffer takes at most 255
  // characters.
  if (length == 0 || length >= host_size) return false;
  std::memcpy(host, from, length);
  host[length] = 0;
  return true;
}

}  // namespace

const char* net_error_text() { return error_text; }

const char* net_error_for(int error_number) {
  // Interrupted and would-block calls are not errors on a non-blocking socket. They give null, so
  // a receive with nothing waiting leaves net_error_text null.
  if (error_number == EINTR || error_number == EAGAIN || error_number == EWOULDBLOCK) return nullptr;
  for (const ErrorName& e : ERROR_NAMES)
    if (e.number == error_number) return e.text;
  return "Unknown network error";
}

namespace {

// Whether two records name the same host, and the same port when asked.
bool same_peer(const ServerAddress& a, const ServerAddress& b, bool port_too) {
  // An empty record never matches, not even another empty one, and neither do records of different
  // families.
  if (a.length == 0 || b.length == 0 || a.address.ss_family != b.address.ss_family) return false;
  if (a.address.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a.address);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b.address);
    // Ports and addresses are compared as stored, in network order, and only the family's own
    // address bytes are compared.
    return (!port_too || x.sin_port == y.sin_port) && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.address.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a.address);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b.address);
    return (!port_too || x.sin6_port == y.sin6_port) && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return false;
}

}  // namespace

bool same_address(const ServerAddress& a, const ServerAddress& b) { return same_peer(a, b, true); }
bool same_host(const ServerAddress& a, const ServerAddress& b) { return same_peer(a, b, false); }

const char* address_text(const ServerAddress& a, char* text, size_t size) {
  char host[INET6_ADDRSTRLEN] = "?";
  if (a.length > 0 && a.address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a.address);
    inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
    std::snprintf(text, size, "%s:%d", host, ntohs(v4.sin_port));
  } else if (a.length > 0 && a.address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a.address);
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    std::snprintf(text, size, "[%s]:%d", host, ntohs(v6.sin6_port));
  } else {
    std::snprintf(text, size, "?");
  }
  return text;
}

bool split_server_name(const char* name, int default_port, char* host, size_t host_size, int* port) {
  *port = default_port;
  if (!name) return false;
  const size_t length = std::strlen(name);
  // Bracketed form: "[::1]:19790" gives host "::1" and port 19790. Text after "]" other than
  // ":port" is ignored, and an unreadable port keeps the default.
  if (name[0] == '[') {
    const char* close = std::strchr(name, ']');
    if (!close) return false;
    if (close[1] == ':') read_port(close + 2, port);
    return copy_host(name + 1, static_cast<size_t>(close - name - 1), host, host_size);
  }
  // A bare IPv6 literal keeps its colons and takes the default port.
  in6_addr v6;
  if (inet_pton(AF_INET6, name, &v6) == 1) return copy_host(name, length, host, host_size);
  // Otherwise the last colon splits host from port: "host:19791" gives port 19791, while
  // "name:abc" keeps the whole text as host with the default port. An empty name fails in
  // copy_host.
  const char* last = std::strrchr(name, ':');
  if (last && read_port(last + 1, port)) return copy_host(name, static_cast<size_t>(last - name), host, host_size);
  *port = default_port;
  return copy_host(name, length, host, host_size);
}

int net_resolve(ServerAddress* out, const char* name, int default_port) {
  // The record is emptied first, so any failure returns 0 with length 0.
  error_text = nullptr;
  *out = ServerAddress();
  char host[256];
  int port = default_port;
  if (!split_server_name(name, default_port, host, sizeof host, &port)) return 0;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // No service is passed: the port comes from the name and is written into the chosen result
  // below.
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
  const addrinfo* pick = nullptr;
  // The first IPv4 result is preferred; an IPv6 result is used only when there is no IPv4 one.
  for (const addrinfo* a = found; a && !pick; a = a->ai_next)
    if (a->ai_family == AF_INET) pick = a;
  for (const addrinfo* a = found; a && !pick; a = a->ai_next)
    if (a->ai_family == AF_INET6) pick = a;
  if (pick) {
    std::memcpy(&out->address, pick->ai_addr, pick->ai_addrlen);
    out->length = pick->ai_addrlen;
    // The port is taken as a 16-bit value.
    const uint16_t net_port = htons(static_cast<uint16_t>(port));
    if (pick->ai_family == AF_INET) reinterpret_cast<sockaddr_in&>(out->address).sin_port = net_port;
    else reinterpret_cast<sockaddr_in6&>(out->address).sin6_port = net_port;
  }
  freeaddrinfo(found);
  return pick ? 1 : 0;
}

int net_open(int family) {
  error_text = nullptr;
  const int s = socket(family, SOCK_DGRAM, 0);
  if (s < 0) {
    set_error(errno);
    return -1;
  }
  // Non-blocking, so net_receive returns at once when nothing waits; close-on-exec, so a child
  // process does not inherit the socket. A failure at any step closes the socket again.
  const int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0 || fcntl(s, F_SETFD, FD_CLOEXEC) < 0) {
    set_error(errno);
    close(s);
    return -1;
  }
  return s;
}

int net_open_bound(int port, const ServerAddress* bind_address) {
  // Without a bind address the socket binds to every IPv4 interface; with one, it takes that
  // address's family.
  const bool named = bind_address && bind_address->length > 0;
  const int family = named ? bind_address->address.ss_family : AF_INET;
  const int s = net_open(family);
  if (s < 0) return -1;
  sockaddr_storage where{};
  socklen_t length = 0;
  if (named) {
    where = bind_address->address;
    length = bind_address->length;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(where);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
    length = sizeof v4;
  }
  // Port 0 lets the system choose one, which net_local_port can read back.
  const uint16_t net_port = htons(static_cast<uint16_t>(port));
  if (family == AF_INET6) reinterpret_cast<sockaddr_in6&>(where).sin6_port = net_port;
  else reinterpret_cast<sockaddr_in&>(where).sin_port = net_port;
  if (bind(s, reinterpret_cast<const sockaddr*>(&where), length) < 0) {
    set_error(errno);
    close(s);
    return -1;
  }
  return s;
}

void net_set_receive_buffer(int socket, int bytes) { setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

int net_local_port(int socket) {
  sockaddr_storage where{};
  socklen_t length = sizeof where;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&where), &length) < 0) return 0;
  if (where.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6&>(where).sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in&>(where).sin_port);
}

void net_close(int socket) {
  if (socket >= 0) close(socket);
}

int net_send(int socket, const void* bytes, size_t length, const ServerAddress& to) {
  error_text = nullptr;
  // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE. The call returns the bytes sent, or -1
  // with the error text set.
  const ssize_t sent = sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to.address), to.length);
  if (sent < 0) {
    set_error(errno);
    return -1;
  }
  return static_cast<int>(sent);
}

int net_receive(int socket, void* buffer, size_t size, ServerAddress* from) {
  error_text = nullptr;
  // The length goes both ways: it starts as the full storage size and recvfrom sets the sender's
  // actual size. On failure it is zeroed, so `from` is not taken for a sender. A datagram longer
  // than `size` is cut short.
  from->length = sizeof from->address;
  const ssize_t got = recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&from->address), &from->length);
  if (got < 0) {
    set_error(errno);
    from->length = 0;
    return -1;
  }
  return static_cast<int>(got);
}

ListedAddress listed_address(const ServerAddress& a) {
  ListedAddress out;
  // Ports become host order here. Other families leave the result as ListedAddress constructs it.
  if (a.length > 0 && a.address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a.address);
    out.family = 4;
    std::memcpy(out.bytes, &v4.sin_addr, 4);
    out.port = ntohs(v4.sin_port);
  } else if (a.length > 0 && a.address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a.address);
    out.family = 6;
    std::memcpy(out.bytes, &v6.sin6_addr, 16);
    out.port = ntohs(v6.sin6_port);
  }
  return out;
}

ServerAddress address_of(const ListedAddress& a) {
  ServerAddress out;
  // Family 4 or 6 fills the matching socket address in network order. Any other value gives an
  // empty record, which same_address never matches.
  if (a.family == 4) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(out.address);
    v4.sin_family = AF_INET;
    std::memcpy(&v4.sin_addr, a.bytes, 4);
    v4.sin_port = htons(a.port);
    out.length = sizeof v4;
  } else if (a.family == 6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(out.address);
    v6.sin6_family = AF_INET6;
    std::memcpy(&v6.sin6_addr, a.bytes, 16);
    v6.sin6_port = htons(a.port);
    out.length = sizeof v6;
  }
  return out;
}

bool net_allow_broadcast(int socket) {
  const int on = 1;
  return setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

std::vector<ServerAddress> broadcast_addresses(int port) {
  std::vector<ServerAddress> found;
  auto add = [&](in_addr host) {
    ServerAddress a;
    auto& v4 = reinterpret_cast<sockaddr_in&>(a.address);
    v4.sin_family = AF_INET;
    v4.sin_addr = host;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    a.length = sizeof v4;
    for (const ServerAddress& f : found)
      if (same_address(f, a)) return;
    found.push_back(a);
  };
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    // Only interfaces that are up, have an IPv4 address and are flagged for broadcast give their
    // broadcast address.
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next)
      if (i->ifa_broadaddr && i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_BROADCAST) &&
          (i->ifa_flags & IFF_UP))
        add(reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr);
    freeifaddrs(interfaces);
  }
  // The limited broadcast address is added last whatever getifaddrs returned, so the result is
  // never empty.
  in_addr everyone{};
  everyone.s_addr = htonl(INADDR_BROADCAST);
  add(everyone);
  return found;
}
