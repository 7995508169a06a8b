// The command line of bermline-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimOptions {
  std::string track = "rabbithill";
  std::string data_dir, home_dir;
  int32_t lineup[40] = {};
  bool lineup_given = false;
  int laps = 5;
  double minutes = 0;
  int skill = 0;
  double max_seconds = 20 * 60;  // simulated
  std::string record_file, play_file;
  bool practice = false;  // robots explore untried lines
  bool learning = true;   // robots' racing lines are saved after the race
  double erosion = 0;     // 0 .. 1: how much dirt the roost moves
  int roost_frequency = 250;  // percent, 0 .. 1000
  std::string ground_diff_file;  // a picture of how the ground changed
  // A client of a game server: the coach (or with --robot a robot) rides
  // in the server's races; the results as seen here are printed at the end.
  std::string connect;
  std::string password;
  bool robot = false;
  double fake_lag_ms = 0;
  int fake_loss_percent = 0;
  std::string trace_file;  // per-tick remote rider positions for measuring
  std::string series_file;       // run a points series event by event
  // The live servers: those list servers name, those answering a
  // broadcast on the local network (to every network, or to the
  // addresses given).
  std::vector<std::string> list_servers;
  bool lan = false;
  std::vector<std::string> broadcast;
};

// Parses argv[1..]. False after writing the reason to `error`.
bool parse_sim_options(int argc, char** argv, SimOptions* options, std::string* error);

// What --help prints.
inline constexpr const char* SIM_USAGE =
    "usage: bermline-sim [options]\n"
    "  --track NAME        track folder (default rabbithill)\n"
    "  --data DIR          game data folder (default: beside the program)\n"
    "  --home DIR          home folder for demos, results and the log\n"
    "  --robots N          the first N gates hold robots\n"
    "  --lineup CODES      slot codes by gate, e.g. 1,2,2,2 (0 empty, 1 the coach,\n"
    "                      2 robot, 3 robot on a 125, 4 robot on a 250, 1000+n robot number n)\n"
    "  --laps N            laps (default 5)\n"
    "  --minutes M         race length in minutes, then --laps more laps\n"
    "  --skill S           novice, amateur or expert\n"
    "  --max-seconds S     stop after S simulated seconds (default 1200)\n"
    "  --practice          robots explore racing lines they have not tried\n"
    "  --nolearn           keep the racing lines as they were (nothing learned is saved)\n"
    "  --record FILE       record the race as a demo\n"
    "  --play FILE         play a demo (with a lineup: race against it)\n"
    "  --erode F           erosion 0..1: the roost takes dirt where it leaves and drops it where it lands\n"
    "  --roostfrequency N  roost density in percent, 0..1000 (default 250)\n"
    "  --ground-diff FILE  write how the ground changed as a PNG (ruts dark, piles bright)\n"
    "  --connect HOST[:PORT] race on a game server (the coach rides; --robot: a robot)\n"
    "  --password TEXT     the server's password\n"
    "  --robot             with --connect: a robot rides instead of the coach\n"
    "  --fake-lag MS       with --connect: received datagrams delayed by MS milliseconds\n"
    "  --fake-loss P       with --connect: P percent of received datagrams dropped\n"
    "  --net-trace FILE    with --connect: remote riders' drawn and received positions\n"
    "  --list HOST[:PORT]  print the live servers this list server names (port 19790 unless given)\n"
    "  --lan               print the live servers on the local network (a broadcast to ports 19800..19815)\n"
    "  --broadcast ADDRESS[:PORT]  with --lan: broadcast there instead (port 19800 unless given)\n"
    "  --series FILE       run a points series (a \".series\" file of the game data or on disk) event\n"
    "                      by event, the coach in the player's gate, and print the championship\n"
    "A value follows its option or is joined to it with '=' (--laps=3).\n";
