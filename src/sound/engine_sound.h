// Engine sound: each bike's note made sample by sample. A firing pulse from
// a small wave table fires at the engine's firing rate, with random jitter
// and throttle-dependent misfires, through an eight-tap echo comb that gives
// the note its body. The samples stream into one looping mixer voice per
// bike; every frame the voice's rate, volume and pan follow the bike's place
// and motion against the listener: Doppler shift, distance and stereo.
#pragma once

#include <cstdint>

struct Voice;

constexpr int ENGINE_RING = 32768;           // samples in the ring and the voice
constexpr int ENGINE_SAMPLE_RATE = 44100;
constexpr int ENGINE_WAVE_SIZE = 1024;
constexpr int ENGINE_ECHO_TAPS = 8;
constexpr int ENGINE_LEAD = 4410;            // samples made ahead of playback (0.1 s)
constexpr int ENGINE_MOST_PER_FRAME = 8820;  // samples made in one frame at most (0.2 s)
constexpr int ENGINE_FIRST_WRITE = 11025;
constexpr double SPEED_OF_SOUND = 1140.63;   // ft/s
constexpr double ENGINE_MIN_FIRING_HZ = 20;

struct EngineSoundProfile {
  float wave[ENGINE_WAVE_SIZE];  // one firing pulse
  float echo_gain;               // on the mean of the eight taps
  float firing_factor;           // firings per crankshaft revolution
  float torque_low;              // every firing misfires at or below this torque
  float torque_high;             // no firing misfires from this torque on
  float amplitude_closed;        // pulse amplitude at closed throttle
  float amplitude_open;          // and at full throttle
  float echo_distance;           // one-way, ft
  int taps[ENGINE_ECHO_TAPS];    // ring offsets that read that many samples back
};

// The four-stroke and two-stroke profiles, built on first use and kept.
const EngineSoundProfile& engine_sound_profile(bool two_stroke);

struct EngineSoundVoice {
  Voice* voice = nullptr;  // null: no sound output, nothing is made
  const EngineSoundProfile* profile = nullptr;
  float ring[ENGINE_RING] = {};  // the note, mono, -1..1
  float amplitude = 0;           // of the pulse firing now
  float firing_frequency = 10;   // Hz
  float gain = 1;
  int write_position = ENGINE_FIRST_WRITE;
  uint32_t phase = 0;            // 24-bit pulse phase
  uint32_t phase_step = 0;
  int firings = 0;
  bool misfire = false;
};

// What the note follows, read from the bike each frame.
struct EngineSoundInput {
  double rpm = 0;
  double throttle = 0;  // 0..1
  double torque = 0;    // engine torque, ft lbf
  double position[3] = {0, 0, 0};  // of the frame body, ft
  double velocity[3] = {0, 0, 0};  // ft/s
};

// Where the sound is heard from: the camera.
struct SoundListener {
  double position[3] = {0, 0, 0};
  double right[3] = {1, 0, 0};  // unit
  double velocity[3] = {0, 0, 0};
};

// A fresh note and its looping voice (32768 silent samples at the output
// rate, volume 0, playing). Without a sound output the voice stays null.
void set_up_engine_voice(EngineSoundVoice* v, bool two_stroke);
// Releases the voice; the record can be set up again.
void release_engine_voice(EngineSoundVoice* v);

// Samples made this frame: enough to stay ENGINE_LEAD ahead of the voice's
// play offset, at most ENGINE_MOST_PER_FRAME.
int engine_samples_wanted(int play_offset, int write_position);

// Makes `count` samples into the ring from the write position on.
void synthesise_engine(EngineSoundVoice* v, const EngineSoundInput& in, int count);

// The rate, volume (0..0x7FFF) and pan (-0x7FFF..0x7FFF) the voice gets
// for a bike heard by a listener, `volume` 0..1.
struct EngineVoiceSettings {
  int rate = ENGINE_SAMPLE_RATE;
  int volume = 0;
  int pan = 0;
};
EngineVoiceSettings engine_voice_settings(const EngineSoundInput& in, const SoundListener& listener, double volume,
                                          double gain);

// Once per rendered frame: new samples into the voice, then its rate,
// volume and pan.
void update_engine_sound(EngineSoundVoice* v, const EngineSoundInput& in, const SoundListener& listener,
                         double volume);
