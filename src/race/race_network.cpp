/*
 * Keeps the installed network table; until a setter runs, the defaults answer as offline.
 */
#include "race/race_network.h"

namespace {
RaceNetworkHooks network;
}

void set_race_network_hooks(const RaceNetworkHooks& hooks) { network = hooks; }
const RaceNetworkHooks& race_network_hooks() { return network; }
