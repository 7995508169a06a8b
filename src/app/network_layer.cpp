/*
 * Connects the network client to the game. install_network_layer records the loop, installs the
 * client, gives the game flow its server-race start, and fills the main loop's network table and
 * the ping overlay's table from the client's shared net state. The exchange entry runs one client
 * update, moves the view when the server has started a race, and tells the scene how stale each
 * slot's last state is. Tick counts become milliseconds by multiplying by dt, the seconds per
 * tick, and 1000.
 */
#include "app/network_layer.h"

#include "app/game_flow.h"
#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "core/race_clock.h"
#include "core/run_settings.h"
#include "core/units.h"
#include "net/client.h"
#include "race/race_session.h"
#include "render/overlay_lines.h"
#include "render/scene.h"

namespace {

GameLoop* game_loop = nullptr;
// Seconds since each slot's newest state, for the scene (stale riders hide).
double state_age_seconds[RACE_SLOTS];

void exchange() {
  // A rise in races_started across net_update means the server began a race, and the view then
  // jumps to that race's first viewed slot.
  const int before = net.races_started;
  net_update();
  if (game_loop && net.races_started != before) game_loop->view.viewed_slot = race.first_viewed_slot;
  const bool connected = net_connected();
  for (int slot = 0; slot < RACE_SLOTS; ++slot)
    state_age_seconds[slot] = net.last_state_tick[slot] > 0 ? (race_clock - net.last_state_tick[slot]) * dt : 1e9;
  // While disconnected the scene gets no ages at all.
  set_scene_network({connected, connected ? state_age_seconds : nullptr});
}

}  // namespace

void install_network_layer(GameLoop* loop) {
  game_loop = loop;
  install_net_client();
  set_online_race_start(start_server_race);
  NetworkHooks hooks;
  hooks.connected = net_connected;
  hooks.server_tick = [] { return net.server_tick; };
  hooks.warming_up = [] { return net.my_gate == NO_SLOT; };
  hooks.exchange = exchange;
  hooks.send_chat = net_chat;
  hooks.disconnect = net_disconnect;
  // The Multiplayer page.
  hooks.connect = [](const char* server) { net_connect(server, run_settings.server_password.c_str()); };
  hooks.request_restart = net_request_restart;
  hooks.rider_ping = [](int slot) { return static_cast<int>(net.ping_ticks[slot] * dt * 1000); };
  hooks.rider_name = [](int slot) { return net.server_riders[slot].name.c_str(); };
  set_network_hooks(hooks);

  PingReport ping;
  ping.in_race = net_racing;
  ping.round_trip_ms = [] { return static_cast<int>(net.ping_ticks[net.my_slot] * dt * 1000); };
  // Positive when the server's clock runs ahead of the local race clock.
  ping.clock_offset_ms = [] { return static_cast<int>((net.server_clock - race_clock) * dt * 1000); };
  set_ping_report(ping);

  // A server address from the command line is connected at install time with the configured
  // password.
  if (!run_settings.server_address.empty())
    net_connect(run_settings.server_address.c_str(), run_settings.server_password.c_str());
}
