/*
 * Turns a rider's settings (percentages, degrees, mph and tooth adjustments) into a Bike's setup
 * values and option bits, clamping each one on the way in. rider_tuning copies the Settings values
 * into a RiderTuning, and apply_tuning passes every field of it to its setter.
 * apply_stability_item updates one stability item by looking its setter up in a table.
 * setup_display converts a model's ranges into the millimetre and kg/mm texts a rider sees.
 * top_speed and fastest_top_speed estimate the tallest gearing's speed at max_rpm.
 */
#include "physics/bike_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/settings.h"
#include "physics/bike_load.h"

namespace {

// 5280 ft per 3600 s. For example, 15 mph is 22 ft/s.
constexpr double FEET_PER_SECOND_PER_MPH = 1.4666666666666666;
// 12 inches of 25.4 mm each.
constexpr double MM_PER_FOOT = 304.79999999999995;
// lbf/ft in kgf/mm, per fork leg (two legs share the rate) and for the shock.
constexpr double FORK_KG_PER_MM = 0.0007440819724087572;
constexpr double SHOCK_KG_PER_MM = 0.0014881639448175144;

// A NaN or infinite input, even +infinity, becomes the low bound rather than the nearest one.
double clamped(double v, double low, double high) { return std::isfinite(v) ? std::clamp(v, low, high) : low; }

// A percent value as a fraction of a model range [first, second].
double in_range(const double range[2], double percent) {
  // 25 % of the range [2, 6] gives 3, and 150 % is capped at 6.
  return range[0] + clamped(percent / 100, 0, 1) * (range[1] - range[0]);
}
// A percent value as a factor on a base damping: 0 % = half, 100 % = one and a half.
double damping_factor(double percent) { return clamped(0.5 + percent / 100, 0, 2); }

void set_flag(Bike& b, uint8_t bit, bool on) { b.flags = on ? (b.flags | bit) : (b.flags & ~bit); }

// The setter of each advanced stability item (the settings table holds
// their presets).
struct StabilitySetter {
  // Points at the member of Settings whose value the setter receives.
  SettingItem Settings::* item;
  void (*set)(Bike&, double);
};
// The twelve items listed here are the only ones apply_stability_item can apply. Any other item is
// reported as not handled.
const StabilitySetter STABILITY_SETTERS[] = {
    {&Settings::leveling, set_leveling},
    {&Settings::roll_damping, set_roll_damping},
    {&Settings::roll_limit_angle, set_roll_limit_angle},
    {&Settings::roll_limit_factor, set_roll_limit_factor},
    {&Settings::steering_damping, set_steering_damping},
    {&Settings::steering_strength, set_steering_strength},
    {&Settings::max_steering_force, set_max_steering_force},
    {&Settings::direct_steering, set_direct_steering},
    {&Settings::slow_damping_speed, set_slow_damping_speed},
    {&Settings::slow_damping_factor, set_slow_damping_factor},
    {&Settings::land_damping_falloff, set_landing_damping_falloff},
    {&Settings::land_damping_factor, set_landing_damping_factor},
};

// Longer results are cut at 63 characters.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

void set_leveling(Bike& b, double v) { b.setup.leveling = clamped(v, 0, 200); }
void set_roll_damping(Bike& b, double v) { b.setup.roll_damping = clamped(v, 0, 200); }
// The setting is in degrees: 45 gives pi/4, and anything above 180 is capped at pi.
void set_roll_limit_angle(Bike& b, double degrees) { b.setup.roll_limit_angle = clamped(degrees * M_PI / 180, 0, M_PI); }
void set_roll_limit_factor(Bike& b, double v) { b.setup.roll_limit_factor = clamped(v, 0, 64); }
void set_steering_damping(Bike& b, double v) { b.setup.steering_damping = clamped(v, 0, 100); }
void set_steering_strength(Bike& b, double v) { b.setup.steering_strength = clamped(v, 0, 200); }
void set_max_steering_force(Bike& b, double v) { b.setup.max_steering_force = clamped(v, 0, 1000); }
void set_direct_steering(Bike& b, double v) { b.setup.direct_steering = clamped(v, 0, 1); }
void set_slow_damping_speed(Bike& b, double v) { b.setup.slow_damping_speed = clamped(v, 0, 100); }
// The low bound is 1, so a NaN factor becomes 1.
void set_slow_damping_factor(Bike& b, double v) { b.setup.slow_damping_factor = clamped(v, 1, 10); }
void set_landing_damping_falloff(Bike& b, double s) { b.setup.landing_damping_falloff = clamped(s, 0, 1); }
void set_landing_damping_factor(Bike& b, double v) { b.setup.landing_damping_factor = clamped(v, 1, 3); }
void set_auto_clutch_rpm(Bike& b, double rpm) { b.setup.auto_clutch_rpm = clamped(rpm, 0, 5000); }
void set_front_braking_torque(Bike& b, double v) { b.setup.front_braking_torque = clamped(v, 0, 500); }
void set_rear_braking_torque(Bike& b, double v) { b.setup.rear_braking_torque = clamped(v, 0, 500); }
void set_max_dab_speed(Bike& b, double mph) {
  // The setting is in mph and is stored in ft/s within 16..30. For example, 10 mph is 14.67 ft/s,
  // raised to 16, and 20 mph is 29.33 ft/s.
  b.setup.max_dab_speed = clamped(mph * FEET_PER_SECOND_PER_MPH, DAB_SPEED_BASE + 1, DAB_SPEED_BASE + 15);
}

// Only index 1 turns the option on. Any other index turns it off.
void set_arcade(Bike& b, int index) { set_flag(b, OPTION_ARCADE, index == 1); }
void set_front_antilock(Bike& b, int index) { set_flag(b, OPTION_FRONT_ANTILOCK, index == 1); }
void set_rear_antilock(Bike& b, int index) { set_flag(b, OPTION_REAR_ANTILOCK, index == 1); }
void set_automatic_shifting(Bike& b, int index) { set_flag(b, OPTION_AUTO_SHIFT, index == 1); }
void set_dab_when_stopped(Bike& b, int index) { set_flag(b, OPTION_DAB_WHEN_STOPPED, index == 1); }

void set_stop_wheelies(Bike& b, int index) {
  // Index 0 sets neither bit, 1 sets both, and 2 sets only the front brake release. An index out
  // of range is treated as 0.
  static constexpr uint8_t bits[] = {0, OPTION_CUT_WHEELIE_DRIVE | OPTION_FRONT_BRAKE_RELEASE, OPTION_FRONT_BRAKE_RELEASE};
  uint8_t chosen = index >= 0 && index < 3 ? bits[index] : 0;
  // Both wheelie bits are cleared before the chosen ones are set, so no earlier choice lingers.
  b.flags = (b.flags & ~(OPTION_CUT_WHEELIE_DRIVE | OPTION_FRONT_BRAKE_RELEASE)) | chosen;
}

void set_sprockets(Bike& b, double front_adjustment, double rear_adjustment) {
  // Adjustments are clamped to ±SPROCKET_ADJUSTMENT_MAX and each count is floored at 3. Front 13 −
  // 1 and rear 50 + 2 give 52 / 12 ≈ 4.33.
  double front = std::max(b.info.front_sprocket + clamped(front_adjustment, -SPROCKET_ADJUSTMENT_MAX, SPROCKET_ADJUSTMENT_MAX), 3.0);
  double rear = std::max(b.info.rear_sprocket + clamped(rear_adjustment, -SPROCKET_ADJUSTMENT_MAX, SPROCKET_ADJUSTMENT_MAX), 3.0);
  b.final_drive_ratio = rear / front;
}

double top_speed(const BikeInfo& i) {
  double top_gear = 0;
  // The top gear is the smallest positive ratio. Zero and negative entries are skipped.
  for (double ratio : i.gear_ratios)
    if (ratio > 0 && (top_gear == 0 || ratio < top_gear)) top_gear = ratio;
  // Fewest rear teeth over most front teeth is the tallest final drive the adjustments allow.
  const double final_drive = std::max(i.rear_sprocket - SPROCKET_ADJUSTMENT_MAX, 3.0) / (i.front_sprocket + SPROCKET_ADJUSTMENT_MAX);
  const double overall = i.primary_ratio * top_gear * final_drive;
  // A zero, negative or NaN overall ratio gives 0.
  if (!(overall > 0)) return 0;
  const double wheel_radius = i.rear_rim_radius + i.rear_tyre_radius;
  // Engine rpm over the overall ratio is the wheel's rpm, and × 2π/60 turns it into rad/s. For
  // 12000 rpm, an overall ratio of 6 and a 1 ft wheel, that is 2000 rpm → 209.4 rad/s → 209.4
  // ft/s.
  return i.max_rpm / overall * 2 * M_PI / 60 * wheel_radius;
}

double fastest_top_speed() {
  // Computed once, on the first call, over every model in bike_table. It is 0 when none has a
  // positive top speed.
  static const double fastest = [] {
    double most = 0;
    for (const BikeInfo& i : bike_table()) most = std::max(most, top_speed(i));
    return most;
  }();
  return fastest;
}

void set_fork(Bike& b, double compression, double rebound, double spring_rate, double preload, double oil_level) {
  const BikeInfo& i = b.info;
  // Damping percent scales the model's base value, from half at 0 % to one and a half at 100 %.
  // The other values are percentages across the model's ranges.
  b.setup.fork_compression_damping = i.fork_compression_damping * damping_factor(compression);
  b.setup.fork_rebound_damping = i.fork_rebound_damping * damping_factor(rebound);
  b.setup.fork_spring_rate = in_range(i.fork_spring_rate, spring_rate);
  b.setup.fork_preload = in_range(i.fork_preload, preload);
  b.setup.fork_air_gap = in_range(i.fork_air_gap, oil_level);  // more oil, shorter air column
}

void set_shock(Bike& b, double compression, double rebound, double spring_rate, double preload) {
  const BikeInfo& i = b.info;
  b.setup.shock_compression_damping = i.shock_compression_damping * damping_factor(compression);
  b.setup.shock_rebound_damping = i.shock_rebound_damping * damping_factor(rebound);
  // The shock follows the same percent rules as the fork, without an oil level.
  b.setup.shock_spring_rate = in_range(i.shock_spring_rate, spring_rate);
  b.setup.shock_preload = in_range(i.shock_preload, preload);
}

void set_rider_springs(Bike& b, double vertical_spring, double vertical_damping, double forward_spring,
                       double forward_damping) {
  // Percentages become fractions in 0..1, so 50 gives 0.5, the load default.
  b.setup.rider_vertical_spring = clamped(vertical_spring / 100, 0, 1);
  b.setup.rider_vertical_damping = clamped(vertical_damping / 100, 0, 1);
  b.setup.rider_forward_spring = clamped(forward_spring / 100, 0, 1);
  b.setup.rider_forward_damping = clamped(forward_damping / 100, 0, 1);
}

// Numeric items are read through .value and choice items through .current, their selected index.
RiderTuning rider_tuning(const Settings& s) {
  RiderTuning t;
  t.leveling = s.leveling.value;
  t.roll_damping = s.roll_damping.value;
  t.roll_limit_angle = s.roll_limit_angle.value;
  t.roll_limit_factor = s.roll_limit_factor.value;
  t.steering_damping = s.steering_damping.value;
  t.steering_strength = s.steering_strength.value;
  t.max_steering_force = s.max_steering_force.value;
  t.direct_steering = s.direct_steering.value;
  t.slow_damping_speed = s.slow_damping_speed.value;
  t.slow_damping_factor = s.slow_damping_factor.value;
  t.landing_damping_falloff = s.land_damping_falloff.value;
  t.landing_damping_factor = s.land_damping_factor.value;
  t.auto_clutch_rpm = s.auto_clutch_rpms.value;
  t.front_braking_torque = s.brake_torque.value;
  t.rear_braking_torque = s.rear_brake_torque.value;
  t.max_dab_speed = s.max_dab_speed.value;
  t.arcade = s.arcade.current;
  t.front_antilock = s.front_brake.current;
  t.rear_antilock = s.rear_brake.current;
  t.stop_wheelies = s.stop_wheelies.current;
  t.automatic_shifting = s.auto_shift.current;
  t.dab_when_stopped = s.auto_dab.current;
  t.front_sprocket = s.front_sprocket_adjustment.value;
  t.rear_sprocket = s.rear_sprocket_adjustment.value;
  t.fork_compression = s.fork_compression_adjustment.value;
  t.fork_rebound = s.fork_rebound_adjustment.value;
  t.fork_spring_rate = s.fork_spring_rate_adjustment.value;
  t.fork_preload = s.fork_preload_adjustment.value;
  t.fork_oil_level = s.fork_oil_level_adjustment.value;
  t.shock_compression = s.shock_compression_adjustment.value;
  t.shock_rebound = s.shock_rebound_adjustment.value;
  t.shock_spring_rate = s.shock_spring_rate_adjustment.value;
  t.shock_preload = s.shock_preload_adjustment.value;
  t.rider_vertical_spring = s.rider_yspring.value;
  t.rider_vertical_damping = s.rider_ydamping.value;
  t.rider_forward_spring = s.rider_zspring.value;
  t.rider_forward_damping = s.rider_zdamping.value;
  t.rider_mass_distribution = s.rider_mass_distribution.value;
  return t;
}

// No setter here touches OPTION_STEER_IN_AIR, so that bit keeps whatever the bike had.
// set_sprockets and set_rider_mass_distribution recompute their results from the model's values,
// so calling this again does not stack adjustments.
void apply_tuning(Bike& b, const RiderTuning& t) {
  set_leveling(b, t.leveling);
  set_roll_damping(b, t.roll_damping);
  set_roll_limit_angle(b, t.roll_limit_angle);
  set_roll_limit_factor(b, t.roll_limit_factor);
  set_steering_damping(b, t.steering_damping);
  set_steering_strength(b, t.steering_strength);
  set_max_steering_force(b, t.max_steering_force);
  set_arcade(b, t.arcade);
  set_front_antilock(b, t.front_antilock);
  set_rear_antilock(b, t.rear_antilock);
  set_stop_wheelies(b, t.stop_wheelies);
  set_automatic_shifting(b, t.automatic_shifting);
  set_dab_when_stopped(b, t.dab_when_stopped);
  set_direct_steering(b, t.direct_steering);
  set_slow_damping_speed(b, t.slow_damping_speed);
  set_slow_damping_factor(b, t.slow_damping_factor);
  set_landing_damping_falloff(b, t.landing_damping_falloff);
  set_landing_damping_factor(b, t.landing_damping_factor);
  set_auto_clutch_rpm(b, t.auto_clutch_rpm);
  set_front_braking_torque(b, t.front_braking_torque);
  set_rear_braking_torque(b, t.rear_braking_torque);
  set_max_dab_speed(b, t.max_dab_speed);
  set_sprockets(b, t.front_sprocket, t.rear_sprocket);
  set_fork(b, t.fork_compression, t.fork_rebound, t.fork_spring_rate, t.fork_preload, t.fork_oil_level);
  set_shock(b, t.shock_compression, t.shock_rebound, t.shock_spring_rate, t.shock_preload);
  set_rider_springs(b, t.rider_vertical_spring, t.rider_vertical_damping, t.rider_forward_spring,
                    t.rider_forward_damping);
  set_rider_mass_distribution(b, t.rider_mass_distribution);
}

void apply_settings(Bike& b, const Settings& s) { apply_tuning(b, rider_tuning(s)); }

// Items are matched by address against the global settings object. An item belonging to any other
// Settings instance never matches and returns false.
bool apply_stability_item(Bike& b, const SettingItem& item) {
  for (const StabilitySetter& setter : STABILITY_SETTERS)
    if (&(settings.*setter.item) == &item) {
      setter.set(b, item.value);
      return true;
    }
  return false;
}

// An unknown model returns the default texts. The values go through the same in_range as set_fork
// and set_shock, so the texts show what would be applied. For example, a preload of 0.01 ft reads
// "3.05 mm".
SetupTexts setup_display(const char* model, const Settings& v) {
  SetupTexts texts;
  const BikeInfo* i = find_bike_info(model);
  if (!i) return texts;
  texts.fork_spring_rate = format("%.3f kg/mm", in_range(i->fork_spring_rate, v.fork_spring_rate_adjustment.value) * FORK_KG_PER_MM);
  texts.fork_preload = format("%.2f mm", in_range(i->fork_preload, v.fork_preload_adjustment.value) * MM_PER_FOOT);
  texts.fork_oil_level = format("%.2f mm", in_range(i->fork_air_gap, v.fork_oil_level_adjustment.value) * MM_PER_FOOT);
  texts.shock_spring_rate = format("%.2f kg/mm", in_range(i->shock_spring_rate, v.shock_spring_rate_adjustment.value) * SHOCK_KG_PER_MM);
  texts.shock_preload = format("%.2f mm", in_range(i->shock_preload, v.shock_preload_adjustment.value) * MM_PER_FOOT);
  texts.countershaft_sprocket = format("%.2f teeth", i->front_sprocket + v.front_sprocket_adjustment.value);
  texts.rear_sprocket = format("%.2f teeth", i->rear_sprocket + v.rear_sprocket_adjustment.value);
  return texts;
}
