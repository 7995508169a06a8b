// The rule of a rescue: a robot that has not got anywhere for a while is
// put back on its path a little further on. The robots keep it, and the
// game server knows it, so that a rescued rider's ride is still followed
// through the gates it was put into.
#pragma once

#include <cstdint>

#include "core/units.h"

// A rider that has stayed this near one spot (ft) ...
constexpr double RESCUE_STILL_FT = 15;
// ... for this long is hung up.
constexpr int32_t RESCUE_STILL_TICKS = 15 * TICKS_PER_SECOND;
// It is put back no further on than its racing line goes in this time.
constexpr int32_t RESCUE_REACH_TICKS = 3 * TICKS_PER_SECOND;
