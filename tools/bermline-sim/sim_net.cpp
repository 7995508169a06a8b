/*
 * Rides one rider in a game server's race as a headless client and prints what it saw. run_net_sim
 * connects, then steps the race core in fixed dt ticks whose rate paced() adjusts so the local
 * race clock follows net.server_tick. The run ends when the result is final and sent, when the
 * server starts a new race or session, or on disconnect, silence or the wall limit. With
 * --net-trace, each remote rider's drawn position and the positions the server sent for it are
 * recorded per tick, and measure() scores the drawing against them.
 */
#include "sim_net.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "autopilot/autopilot.h"
#include "autopilot/coach.h"
#include "core/messages.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "core/units.h"
#include "net/client.h"
#include "physics/bike.h"
#include "race/lap_timing.h"
#include "race/race_core.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "race/standings.h"
#include "sim_options.h"
#include "sim_run.h"
#include "track/track.h"

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The game time of a frame stretched or shrunk so the race keeps in step
// with the server's clock: slowed when ahead, hurried before the gate drop
// and nudged after it.
double paced(double game_time) {
  // a is how far, in seconds, the local clock trails the server's by more than one tick; a
  // negative a means the local clock is ahead.
  const double a = (net.server_tick - race_clock - 1) * dt;
  // When ahead, the frame shrinks to between half and all of its length: a = -0.5 gives 0.75 of
  // it, and a of -1 or less gives 0.5.
  if (a < 0) return game_time * (0.5 + 0.5 * std::clamp(a + 1, 0.0, 1.0));
  // Before the gate drop, a lag of 1 s or more runs frames four times as fast, so a rider who is
  // behind catches up before the race starts.
  if (race_clock < race.gate_drop_tick) return game_time * (1 + 3 * std::clamp(a, 0.0, 1.0));
  // After the gate drop the speed-up is at most 1.125: a = 0.05 gives 1 + 0.125 * 0.4 = 1.05.
  return game_time * (1 + 0.125 * std::clamp(8 * a, 0.0, 1.0));
}

// What a remote rider was drawn at and where it really was, tick by tick.
struct RiderTrace {
  // Both lists hold (tick, position) pairs. truth stays strictly ascending by tick, and
  // newest_truth is the last tick appended to it.
  std::vector<std::pair<int32_t, Vec3>> drawn, truth;
  int32_t newest_truth = 0;
};

struct TraceReport {
  double max_jump = 0, max_error = 0, error_sum = 0, max_raw_step = 0;
  double p999_jump = 0;
  long samples = 0;
};

// Finds the true position at tick t by linear interpolation between the recorded ticks around it;
// truth must be sorted by tick for lower_bound. With (100, x=0) and (104, x=4), t = 101 gives f =
// 0.25 and x = 1.
bool truth_at(const std::vector<std::pair<int32_t, Vec3>>& truth, int32_t t, Vec3* out) {
  auto after = std::lower_bound(truth.begin(), truth.end(), t, [](const auto& e, int32_t v) { return e.first < v; });
  // A t past the last recorded tick, or at or before the first one, returns false, even when it
  // matches the first exactly.
  if (after == truth.end() || after == truth.begin()) return false;
  if (after->first == t) {
    *out = after->second;
    return true;
  }
  const auto before = after - 1;
  if (after->first - before->first > 16) return false;  // a gap: no truth here
  // Faster than 256 ft/s: the rider was put back on the track, a real jump.
  if (length(after->second - before->second) > 2.0 * (after->first - before->first)) return false;
  const double f = static_cast<double>(t - before->first) / (after->first - before->first);
  *out = before->second + (after->second - before->second) * f;
  return true;
}

// Scores how smoothly remote riders were drawn from from_tick on, using only drawn entries one
// tick apart, each checked against the truth four ticks earlier. error is the distance from the
// truth. jump is how far the drawn step differs from the true step, so a rider drawn steadily but
// with a constant offset scores zero jump.
TraceReport measure(const RiderTrace traces[RACE_SLOTS], int32_t from_tick) {
  TraceReport r;
  std::vector<double> jumps;
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const RiderTrace& tr = traces[slot];
    for (size_t k = 1; k < tr.drawn.size(); ++k) {
      const auto& [t, p] = tr.drawn[k];
      const auto& [t0, p0] = tr.drawn[k - 1];
      if (t < from_tick || t != t0 + 1) continue;
      // The drawn rider stands for the tick four before the clock.
      Vec3 q, q0;
      if (!truth_at(tr.truth, t - 4, &q) || !truth_at(tr.truth, t0 - 4, &q0)) continue;
      // A rider put back on the track really jumps: not the drawing's fault.
      if (length(q - q0) > 5) continue;
      const double error = length(p - q);
      const double jump = length((p - p0) - (q - q0));
      jumps.push_back(jump);
      r.max_error = std::max(r.max_error, error);
      r.max_jump = std::max(r.max_jump, jump);
      r.max_raw_step = std::max(r.max_raw_step, length(p - p0));
      r.error_sum += error;
      ++r.samples;
    }
  }
  if (!jumps.empty()) {
    std::sort(jumps.begin(), jumps.end());
    // This is the 99.9th percentile by index: 2000 jumps pick index 1998, and with 1000 or fewer
    // it is the largest jump.
    r.p999_jump = jumps[std::min(jumps.size() - 1, jumps.size() * 999 / 1000)];
  }
  return r;
}

// The server's races ride with the configured rider's choices.
int start_server_race(const RaceSetup& server) {
  // Copies the server's setup and adds this rider's choices from settings and run_settings. It is
  // set as the online race starter before connecting, so every race the server starts goes through
  // it.
  RaceSetup setup = server;
  add_player_choices(&setup, settings, run_settings);
  return start_race(setup);
}

void describe_rider(const SimOptions& o) {
  const RiderIdentity p = player_identity(settings);
  // The rider number and name follow the slot: slot 0 is number 1, named "coach 1", or "robot 1"
  // with --robot.
  const std::string number = std::to_string(net.my_slot + 1);
  const std::string name = std::string(o.robot ? "robot " : "coach ") + number;
  set_rider_description(format_rider_description({p.bike, p.body_texture, p.bike_texture, p.wheel_texture, p.head_texture, number, name}));
}

}  // namespace

int run_net_sim(const SimOptions& o, std::FILE* out, std::FILE* err) {
  if (!prepare_sim(o, err)) return 1;
  install_autopilot();
  start_race_core();
  reset_coaches();
  install_net_client();
  set_online_race_start(start_server_race);
  net.fake_lag = o.fake_lag_ms / 1000.0;
  net.fake_loss = o.fake_loss_percent;
  net_connect(o.connect.c_str(), o.password.c_str());

  // One trace for each race slot, indexed by slot.
  static RiderTrace traces[RACE_SLOTS];
  const bool tracing = !o.trace_file.empty();
  bool described = false, raced = false, over = false;
  int32_t session = -1;
  const double started = now_seconds();
  double last = started, target = 0, simulated = 0;
  const double wall_limit = o.max_seconds;
  int32_t racing_from = 0;
  // These are copied on every racing tick, so the report prints the last slot and gate seen while
  // racing.
  int my_slot = NO_SLOT, my_gate = NO_SLOT;
  double flush_until = -1;
  uint64_t heard_count = 0;
  double heard_at = started;
  while (!over) {
    const double now = now_seconds();
    if (now - started > wall_limit) {
      std::fprintf(err, "bermline-sim: the race did not end in %.0f s\n", wall_limit);
      break;
    }
    // A server silent for 10 s is gone (its goodbye was lost).
    if (net.traffic.datagrams_received != heard_count) {
      heard_count = net.traffic.datagrams_received;
      heard_at = now;
    }
    if (raced && now - heard_at > 10) {
      std::fprintf(err, "bermline-sim: the server fell silent\n");
      break;
    }
    // A frame counts for at most 0.125 s, so a stalled loop adds no more than that much game time
    // at once.
    double frame = std::min(now - last, 0.125);
    last = now;
    // Pacing starts only once a server tick is known.
    if (net.server_tick > 0) frame = paced(frame);
    target += frame;
    // Fixed dt steps run until the simulated time reaches target; any remainder carries over to
    // the next frame.
    while (simulated < target && !over) {
      simulated += dt;
      net_update();
      if (!net_connected()) {
        over = true;
        break;
      }
      // A net.my_slot below NO_SLOT means a slot has been given, and the rider description is sent
      // only once.
      if (!described && net.my_slot < NO_SLOT) {
        describe_rider(o);
        described = true;
      }
      // A new race of the server after ours ends our run.
      if (raced && (net.net_state == NET_NEW_RACE || net.session_id != session)) {
        over = true;
        break;
      }
      // net_update still runs on every step, but race ticks wait until the terrain is loaded, a
      // server tick is known and the race is started or running.
      if (track().terrain.heights.empty() || net.server_tick < 1) continue;
      if (net.net_state != NET_RACING && net.net_state != NET_STARTED) continue;
      my_slot = net.my_slot;
      my_gate = net.my_gate;
      // The first racing tick fixes the session and the gate-drop tick; racing_from later lets
      // measure() skip the start.
      if (!raced) {
        raced = true;
        session = net.session_id;
        racing_from = race.gate_drop_tick;
        Bike* b = race.slot_bike[net.my_slot];
        if (o.robot && b) set_personality(*b, "birch");
      }
      Bike* mine = race.slot_bike[net.my_slot];
      // With --robot the autopilot drives the local bike; otherwise, or when the slot has no bike,
      // the coaches drive.
      if (mine && o.robot) autopilot_tick(*mine);
      else drive_coaches();
      race_tick();
      if (tracing && net.my_gate < NO_SLOT) {
        for (int slot = 0; slot < RACE_SLOTS; ++slot) {
          const Bike* b = race.slot_bike[slot];
          if (!b || race.slot_control[slot] != CONTROL_EXTERNAL) continue;
          RiderTrace& tr = traces[slot];
          tr.drawn.emplace_back(race_clock - 1, body_position(b->frame));
          const StateHistory& h = net.state_history[slot];
          // Walks the history ring from its oldest entry to its newest and appends only ticks past
          // newest_truth. Entries already taken on earlier ticks are not added again, and truth
          // stays ascending for truth_at's binary search.
          for (int k = STATE_HISTORY_LENGTH - 1; k >= 0; --k) {
            const int i = (h.newest + STATE_HISTORY_LENGTH - k) % STATE_HISTORY_LENGTH;
            if (h.ticks[i] > tr.newest_truth) {
              tr.truth.emplace_back(h.ticks[i], frame_position(h.frames[i].bytes));
              tr.newest_truth = h.ticks[i];
            }
          }
        }
      }
      // The result stands here: ride on until the server has every
      // crossing of ours (at most a few seconds), then stop.
      if (race.results.results_final) {
        // The first tick with a final result starts a 5 s limit. The run stops sooner once nothing
        // reliable is queued and the server has been sent as many gates as the bike has passed.
        if (flush_until < 0) flush_until = now + 5;
        const Bike* own = race.slot_bike[net.my_slot];
        const bool told = net.reliable.empty() && (!own || own->gates_passed == net.last_sent_gates);
        if (told || now > flush_until) over = true;
      }
    }
    if (!over) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::fputs(standings_text().c_str(), out);
  std::fprintf(out, "net slot=%d gate=%d\n", my_slot, my_gate);
  for (int slot = 0; slot < RACE_SLOTS; ++slot) {
    const Bike* b = race.slot_bike[slot];
    if (!b) continue;
    std::string log;
    // The log lists the tick of each gate the bike passed, separated by spaces.
    for (int p = 0; p < b->gates_passed; ++p) {
      if (p) log += ' ';
      log += std::to_string(crossing_tick(*b, p));
    }
    std::fprintf(out, "rider slot=%d number=%s %s laps=%d gates=%d finished=%d crossings=%s\n", slot, b->number,
                 race.slot_control[slot] == CONTROL_EXTERNAL ? "remote" : "local", completed_laps(*b), b->gates_passed,
                 b->finished ? 1 : 0, log.c_str());
  }
  // A 1 ms floor keeps the per-second rates finite on a very short run.
  const double wall = std::max(now_seconds() - started, 1e-3);
  std::fprintf(out, "traffic up_Bps=%.0f down_Bps=%.0f datagrams_up=%llu datagrams_down=%llu refused=%llu wall_s=%.1f\n",
               net.traffic.bytes_sent / wall, net.traffic.bytes_received / wall,
               static_cast<unsigned long long>(net.traffic.datagrams_sent),
               static_cast<unsigned long long>(net.traffic.datagrams_received),
               static_cast<unsigned long long>(net.traffic.refused), wall);
  if (tracing) {
    // The first 128 ticks after the gate drop are left out of the score.
    const TraceReport r = measure(traces, racing_from + 128);
    std::fprintf(out, "remote_track max_jump_ft=%.3f p999_jump_ft=%.3f max_step_ft=%.3f max_error_ft=%.3f mean_error_ft=%.3f samples=%ld\n",
                 r.max_jump, r.p999_jump, r.max_raw_step, r.max_error, r.samples ? r.error_sum / r.samples : 0.0, r.samples);
    if (std::FILE* f = std::fopen(o.trace_file.c_str(), "w")) {
      for (int slot = 0; slot < RACE_SLOTS; ++slot) {
        for (const auto& [t, p] : traces[slot].drawn) std::fprintf(f, "drawn %d %d %.3f %.3f %.3f\n", slot, t, p.x, p.y, p.z);
        for (const auto& [t, p] : traces[slot].truth) std::fprintf(f, "truth %d %d %.3f %.3f %.3f\n", slot, t, p.x, p.y, p.z);
      }
      std::fclose(f);
    }
  }
  // Status 0 means this client reached the racing state, not that the race finished.
  const bool finished_race = raced;
  net_disconnect();
  stop_race_core();
  return finished_race ? 0 : 1;
}
