// A whole race over loopback: bermline-server and two headless clients
// (bermline-sim --connect) on the flats, one lap. Both clients see each
// other, hold the same lap crossings for each rider, and print the result
// the server printed.
#include <sys/socket.h>

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "loopback_kit.h"
#include "race_kit.h"
#include "testkit.h"

namespace {

// "rider slot=N ..." lines: slot -> (local or remote, crossings).
std::map<int, std::pair<std::string, std::string>> riders_seen(const std::string& out) {
  std::map<int, std::pair<std::string, std::string>> seen;
  std::istringstream in(out);
  std::string text;
  while (std::getline(in, text)) {
    if (text.rfind("rider slot=", 0) != 0) continue;
    const int slot = std::stoi(text.substr(11));
    const std::string kind = text.find(" local ") != std::string::npos ? "local" : "remote";
    const size_t at = text.find("crossings=");
    seen[slot] = {kind, at == std::string::npos ? "" : text.substr(at + 10)};
  }
  return seen;
}

// The result rows of the first results table, one text.
std::string rows_text(const std::string& out) {
  std::string text;
  for (const std::string& row : result_rows(out)) text += row + "\n";
  return text;
}

class LoopbackRace : public race_kit::RaceTest {};

TEST_F(LoopbackRace, TwoClientsRaceAndAgreeWithTheServer) {
  write_track();
  const std::string home = testkit::scratch_dir("loopback");
  const std::string port = std::to_string(free_port());
  const std::string data = folders->data;
  const std::string sim = std::string(BL_BERMLINE_SIM) + " --data " + data + " --track flats --connect 127.0.0.1:" + port +
                          " --max-seconds 150 --home " + home;
  // Everything bounded: the server ends after one race, each program is
  // killed if it runs past its time.
  const std::string script = "timeout 170 " + std::string(BL_BERMLINE_SERVER) + " --data " + data + " --home " + home +
                             "server --port " + port +
                             " --tracks flats --laps 1 --races 1 --gate-drop 1 --finish-wait 40 --max-minutes 2 > " + home +
                             "server.out 2>&1 &\n"
                             "sleep 0.5\n"
                             "timeout 160 " + sim + "a > " + home + "a.out 2>&1 &\n" +
                             "timeout 160 " + sim + "b > " + home + "b.out 2>&1 &\n" + "wait\n";
  const testkit::ProcessResult run = testkit::run_process({"/bin/sh", "-c", script});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string server_out = testkit::read_file(home + "server.out");
  const std::string a = testkit::read_file(home + "a.out"), b = testkit::read_file(home + "b.out");
  ASSERT_NE(server_out.find("results of race 1 (final)"), std::string::npos) << server_out;

  const auto seen_a = riders_seen(a), seen_b = riders_seen(b);
  ASSERT_EQ(seen_a.size(), 2u) << a;
  ASSERT_EQ(seen_b.size(), 2u) << b;
  for (const auto& [slot, what] : seen_a) {
    ASSERT_TRUE(seen_b.count(slot)) << slot;
    // Each client rides one rider and sees the other.
    EXPECT_NE(what.first, seen_b.at(slot).first) << slot;
    // The crossings a rider made here are the ones the other client holds.
    EXPECT_EQ(what.second, seen_b.at(slot).second) << slot;
    EXPECT_FALSE(what.second.empty());
  }
  const std::string rows = rows_text(server_out);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2) << server_out;
  EXPECT_EQ(rows_text(a), rows) << a;
  EXPECT_EQ(rows_text(b), rows) << b;
}

}  // namespace
