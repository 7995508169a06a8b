/*
 * Gives the main loop its sound table and the race its engine-voice table. Each race slot owns one
 * engine voice in a file-level array: attach sets it up, according to whether the bike is
 * two-stroke, when audio is active; update_engine feeds it the bike's rpm, throttle, torque,
 * position and velocity as heard from the last drawn camera; release frees it. Closing the output
 * releases every voice before the audio driver closes. The stored loop is read only for the view
 * mode and the chase camera's velocity.
 */
#include "app/sound_layer.h"

#include <algorithm>
#include <cstring>

#include "app/game_hooks.h"
#include "app/main_loop.h"
#include "physics/bike.h"
#include "physics/bike_controls.h"
#include "app/sound_output.h"
#include "race/race_hooks.h"
#include "race/race_session.h"
#include "render/scene_camera.h"
#include "sound/audio_driver.h"
#include "sound/engine_sound.h"
#include "sound/readback_audio.h"

namespace {

const GameLoop* sound_loop = nullptr;
EngineSoundVoice engine_voices[RACE_SLOTS];

void copy3(const Vec3& v, double out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The camera of the last frame drawn. The chase camera moves with the bike
// it follows, which the scene does not know.
SoundListener camera_listener() {
  SoundListener listener;
  copy3(scene_camera.position, listener.position);
  copy3(scene_camera.right, listener.right);
  // Before install the pointer is null, and the scene camera's velocity is used.
  const bool chasing = sound_loop && sound_loop->view.view_mode == VIEW_CHASE;
  copy3(chasing ? sound_loop->view.listener_velocity : scene_camera.velocity, listener.velocity);
  return listener;
}

void attach_voice(int slot, const Bike& b) {
  // Out-of-range slots and inactive audio are ignored, which leaves the voice unset and later
  // updates skip it.
  if (slot < 0 || slot >= RACE_SLOTS || !audio_active()) return;
  set_up_engine_voice(&engine_voices[slot], b.info.two_stroke != 0);
}

void release_voice(int slot) {
  if (slot >= 0 && slot < RACE_SLOTS) release_engine_voice(&engine_voices[slot]);
}

void update_engine(int slot, double volume) {
  if (slot < 0 || slot >= RACE_SLOTS) return;
  EngineSoundVoice& voice = engine_voices[slot];
  const Bike* b = race.slot_bike[slot];
  // Nothing is sent for a slot without a bike or whose voice was never set up.
  if (!b || !voice.voice) return;
  EngineSoundInput in;
  in.rpm = engine_rpm(*b);
  in.throttle = b->controls.throttle;
  in.torque = engine_torque(*b);
  copy3(body_position(b->frame), in.position);
  copy3(body_velocity(b->frame), in.velocity);
  update_engine_sound(&voice, in, camera_listener(), volume);
}

void close_output() {
  for (int slot = 0; slot < RACE_SLOTS; ++slot) release_voice(slot);
  audio_close();
}

void render_tick(uint8_t* out, int frames) {
  // Two bytes per frame; a negative frame count copies nothing. When no block is rendered, the
  // tick is filled with 128 instead of keeping stale bytes.
  const size_t bytes = static_cast<size_t>(std::max(frames, 0)) * 2;
  if (const uint8_t* block = audio_render_tick())
    std::memcpy(out, block, bytes);
  else
    std::memset(out, 128, bytes);
}

}  // namespace

// Out-of-range slots clamp to the nearest end, so -3 reads slot 0 and 40 reads slot 39.
const EngineSoundVoice& slot_engine_voice(int slot) { return engine_voices[std::clamp(slot, 0, RACE_SLOTS - 1)]; }

void install_sound_layer(const GameLoop* loop) {
  sound_loop = loop;
  SoundHooks sound;
  sound.open_output = open_sound_output;
  sound.open_readback = open_readback_audio;
  sound.close_output = close_output;
  sound.update_engine = update_engine;
  sound.update_mixer = [] { audio_update(); };
  sound.render_tick = render_tick;
  set_sound_hooks(sound);

  EngineVoiceHooks voices;
  voices.attach = attach_voice;
  voices.release = release_voice;
  set_engine_voice_hooks(voices);
}
