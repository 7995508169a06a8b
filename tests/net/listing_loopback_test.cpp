// Finding races over loopback with the real programs: bermline-master, four
// bermline-server processes registering with it (one killed, so it falls
// silent without saying goodbye), and bermline-sim --list, which must print
// exactly the three live servers as they stand; then the same servers found
// by a status query sent straight to them, as a broadcast would reach them.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loopback_kit.h"
#include "race_kit.h"
#include "testkit.h"

namespace {

// The "server ..." lines of bermline-sim --list.
std::vector<std::string> server_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string text;
  while (std::getline(in, text))
    if (text.rfind("server ", 0) == 0) lines.push_back(text);
  return lines;
}

std::string line_of(const std::vector<std::string>& lines, const std::string& port) {
  for (const std::string& l : lines)
    if (l.rfind("server 127.0.0.1:" + port + " ", 0) == 0) return l;
  return "";
}

class ListingLoopback : public race_kit::RaceTest {};

TEST_F(ListingLoopback, ListHoldsExactlyTheLiveServers) {
  write_track();
  const std::string home = testkit::scratch_dir("listing");
  const std::string master_port = std::to_string(free_port());
  std::vector<std::string> ports;
  for (int k = 0; k < 4; ++k) ports.push_back(std::to_string(free_port()));
  auto server = [&](int k, const std::string& lifetime, const std::string& extra) {
    return "timeout -s KILL " + lifetime + " " + std::string(BL_BERMLINE_SERVER) + " --data " + folders->data +
           " --home " + home + "s" + std::to_string(k) + " --port " + ports[static_cast<size_t>(k)] +
           " --tracks flats --gate-drop 600 --master 127.0.0.1:" + master_port + " --name 'Server " +
           std::to_string(k) + "' " + extra + " > " + home + "s" + std::to_string(k) + ".out 2>&1 &\n";
  };
  // The list server forgets a server after 2 silent seconds (heartbeats
  // every second); the fourth server is killed after 2.5 s. Everything
  // ends by itself: the programs are killed when their time is up.
  const std::string sim = "timeout -k 3 20 " + std::string(BL_BERMLINE_SIM);
  const std::string script =
      "timeout -k 3 14 " + std::string(BL_BERMLINE_MASTER) + " --port " + master_port + " --silence 2 > " + home +
      "master.out 2>&1 &\n"
      "sleep 0.3\n" +
      server(0, "13", "--laps 2") + server(1, "13", "--password secret --max-riders 8") +
      server(2, "13", "--minutes 5 --laps 1") + server(3, "2.5", "") +
      "sleep 6.5\n" + sim + " --list 127.0.0.1:" + master_port + " > " + home + "list.out 2> " + home + "list.err\n" +
      "echo list_status=$? >> " + home + "list.out\n" + sim + " --lan --broadcast 127.0.0.1:" + ports[0] +
      " --broadcast 127.0.0.1:" + ports[1] + " > " + home + "lan.out 2>&1\n" + "wait\n";
  const testkit::ProcessResult run = testkit::run_process({"/bin/sh", "-c", script});
  const std::string master_out = testkit::read_file(home + "master.out");
  const std::string list = testkit::read_file(home + "list.out");
  const std::string why = "master:\n" + master_out + "list:\n" + list + testkit::read_file(home + "list.err") +
                          "server 0:\n" + testkit::read_file(home + "s0.out");

  // The fourth server was listed, then left by silence.
  EXPECT_NE(master_out.find("listed 127.0.0.1:" + ports[3]), std::string::npos) << why;
  EXPECT_NE(master_out.find("127.0.0.1:" + ports[3] + " went silent"), std::string::npos) << why;

  const std::vector<std::string> lines = server_lines(list);
  EXPECT_EQ(lines.size(), 3u) << why;
  EXPECT_NE(list.find("servers=3\n"), std::string::npos) << why;
  EXPECT_NE(list.find("list_status=0"), std::string::npos) << why;
  EXPECT_EQ(line_of(lines, ports[3]), "") << why;
  // Each line tells that server's own race.
  struct Want {
    std::string name, riders, password, race;
  } want[] = {{"\"Server 0\"", "riders=0/40", "password=no", "race=\"2 laps\""},
              {"\"Server 1\"", "riders=0/8", "password=yes", "race=\"3 laps\""},
              {"\"Server 2\"", "riders=0/40", "password=no", "race=\"5 min + 1 lap\""}};
  for (int k = 0; k < 3; ++k) {
    const std::string l = line_of(lines, ports[static_cast<size_t>(k)]);
    ASSERT_FALSE(l.empty()) << k << "\n" << why;
    const Want& w = want[k];
    for (const std::string& field : {"name=" + w.name, " " + w.riders + " ", " " + w.password + " ",
                                     std::string(" track=\"flats\" "), std::string(" stage=warm-up "), " " + w.race + " "})
      EXPECT_NE(l.find(field), std::string::npos) << field << " in " << l;
    EXPECT_NE(l.find(" ping_ms="), std::string::npos) << l;
  }

  // Asked directly, as a broadcast asks: the two servers answer, marked as
  // found on the local network.
  const std::string lan = testkit::read_file(home + "lan.out");
  const std::vector<std::string> lan_lines = server_lines(lan);
  EXPECT_EQ(lan_lines.size(), 2u) << lan;
  EXPECT_NE(lan.find("servers=2\n"), std::string::npos) << lan;
  for (const std::string& l : lan_lines) EXPECT_NE(l.find(" lan=yes"), std::string::npos) << l;
  EXPECT_GE(run.status, 0) << run.err;
}

TEST(ListingPrograms, UnreachableListServerIsReportedNotWaitedOn) {
  // Nobody listens on this port: the list is empty, the reason is said and
  // the exit status tells the script.
  const std::string port = std::to_string(free_port());
  const testkit::ProcessResult run =
      testkit::run_process({"/usr/bin/timeout", "-k", "3", "20", BL_BERMLINE_SIM, "--list", "127.0.0.1:" + port});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "servers=0\n");
  EXPECT_NE(run.err.find("no answer"), std::string::npos) << run.err;
  const testkit::ProcessResult bad = testkit::run_process({"/usr/bin/timeout", "-k", "3", "20", BL_BERMLINE_SIM, "--list", "no.such.host.invalid"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("can't resolve"), std::string::npos) << bad.err;
}

TEST(ListingPrograms, MasterRefusesBadOptions) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--port", "99999"}, {"--silence", "-1"}, {"--colour", "red"}, {"--port"}}) {
    std::vector<std::string> argv{BL_BERMLINE_MASTER};
    argv.insert(argv.end(), args.begin(), args.end());
    const testkit::ProcessResult run = testkit::run_process(argv);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find("bermline-master:"), std::string::npos) << run.err;
  }
}

}  // namespace
