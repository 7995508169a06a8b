/*
 * Holds the one installed copy of each hook table; a setter replaces that copy by value and a
 * getter returns a reference to it, so a reference taken earlier sees a table installed later.
 */
#include "race/race_hooks.h"

namespace {

AutopilotHooks autopilot;
RaceDisplayHooks display;
EngineVoiceHooks engine_voices;

}  // namespace

void set_autopilot_hooks(const AutopilotHooks& hooks) { autopilot = hooks; }
void set_race_display_hooks(const RaceDisplayHooks& hooks) { display = hooks; }
void set_engine_voice_hooks(const EngineVoiceHooks& hooks) { engine_voices = hooks; }
const AutopilotHooks& autopilot_hooks() { return autopilot; }
const RaceDisplayHooks& race_display_hooks() { return display; }
const EngineVoiceHooks& engine_voice_hooks() { return engine_voices; }

const char* lines_file_name(int skill) {
  static const char* const names[] = {"lines_novice", "lines_amateur", "lines_expert"};
  // The skill is clamped to 0..2, so -1 gives "lines_novice" and 5 gives "lines_expert".
  return names[skill < 0 ? 0 : skill > 2 ? 2 : skill];
}
