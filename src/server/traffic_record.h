// A recording of the server's traffic: the options and random seed it
// started with, every pass of its loop with the time, and every datagram
// in and out with its peer (gzip-compressed records). Running a recording
// again offline (`replay_traffic`) feeds the same datagrams at the same
// times into the server and compares what it sends with what was sent:
// the way to see that a change keeps the bytes on the wire, or to measure
// the server's work on a real race without the clients.
#pragma once

#include <cstdint>
#include <cstdio>

#include "net/udp.h"

struct ServerConfig;

// Starts a recording (false when the file can't be written).
bool record_traffic_to(const char* path, const ServerConfig& config, uint32_t seed, double start);
// The rest record only while a recording is open.
void record_pass(double now);
void record_datagram(char direction, const ServerAddress& peer, const uint8_t* bytes, int length);
void record_shut_down(double now);
void stop_recording();

// Runs the recorded race again with the game data of `base` and prints,
// after the server's own log, "replay passes=... identical=N differing=M"
// and the first differences. 0 when every datagram sent is the recorded
// one, 2 when some differ, 1 when the recording can't be read.
int replay_traffic(const char* path, const ServerConfig& base, std::FILE* out, std::FILE* err);
