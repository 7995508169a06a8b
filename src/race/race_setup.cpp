/*
 * Builds race setups from the player's settings: the identity from the bike, number and texture
 * choices, the tuning, and the record choice and robot flags from the run settings.
 */
#include "race/race_setup.h"

#include <cstring>

#include "core/run_settings.h"
#include "core/settings.h"

namespace {

std::string texture_choice(const SettingItem& item) {
  // An out-of-range choice index yields "", the model's default texture.
  if (item.current < 0 || item.current >= static_cast<int>(item.option_values.size())) return "";
  return item.option_values[static_cast<size_t>(item.current)];
}

}  // namespace

RiderIdentity player_identity(const Settings& s) {
  RiderIdentity p;
  p.bike = s.bike.choice();
  // An empty number field rides as "999".
  p.number = s.number.text.empty() ? "999" : s.number.text;
  p.body_texture = texture_choice(s.rider_texture);
  p.head_texture = texture_choice(s.head_texture);
  p.bike_texture = texture_choice(s.bike_texture);
  p.wheel_texture = texture_choice(s.wheel_texture);
  return p;
}

RaceSetup player_race_setup(const Settings& s, const std::string& track, int32_t laps) {
  RaceSetup setup;
  setup.track = track;
  // Zero is SLOT_EMPTY, so every gate starts empty.
  const int32_t empty[RACE_SLOTS] = {};
  setup.set_lineup(empty, player_identity(s));
  setup.race_laps = laps;
  setup.player_tuning = rider_tuning(s);
  return setup;
}

void add_player_choices(RaceSetup* setup, const Settings& s, const RunSettings& run) {
  setup->player_tuning = rider_tuning(s);
  // Recording is on only when the setting reads exactly "Yes".
  setup->record = std::strcmp(s.record.choice(), "Yes") == 0;
  setup->practice = run.practice;
  setup->learning = run.learning;
}

void RaceSetup::set_lineup(const int32_t* codes, const RiderIdentity& player) {
  // codes must hold RACE_SLOTS entries; every slot gets a copy of the player's identity whatever
  // its code, and only human and remote slots read it.
  for (int k = 0; k < RACE_SLOTS; ++k) slots[k] = {codes[k], player};
}
