/*
 * Synthesises an engine's sound into a looping 8-bit voice. Each voice owns a float ring of
 * ENGINE_RING samples, and set_up_engine_voice starts a looping silent voice. Each
 * update_engine_sound call checks how far playback has come and synthesises that many samples
 * ahead of it. It converts them to unsigned 8-bit and writes them into the voice at the same ring
 * offset, then sets rate, volume and pan from the listener. The synthesis plays a wave table once
 * per firing, with the firing rate taken from rpm, misfires drawn against torque, and a feedback
 * echo read from earlier ring samples.
 */
#include "sound/engine_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "sound/audio_driver.h"

namespace {

// This mask wraps ring indexes only when ENGINE_RING is a power of two.
constexpr int RING_MASK = ENGINE_RING - 1;
// Phase is a 24-bit fraction of one firing, held in a uint32_t. A step of at most PHASE_ONE/2,
// which is half the sample rate, leaves room for the sum before it wraps.
constexpr int PHASE_BITS = 24;
constexpr uint32_t PHASE_ONE = 1u << PHASE_BITS;
constexpr uint32_t PHASE_MAX = PHASE_ONE - 1;
// Example: phase 0x800000, half a firing, shifted right by 14 gives entry 512.
constexpr int WAVE_SHIFT = PHASE_BITS - 10;  // the top 10 bits pick the table entry
constexpr float MISFIRE_CAP = 0.25f;
constexpr double NEAREST = 1.0 / 1024;  // squared distance within which the bike is at the ear
constexpr double MAX_DOPPLER = 8;
constexpr double MIN_RATE = 100, MAX_RATE = 1000000;
constexpr double FADE_DISTANCE = 48;  // ft per step of attenuation
constexpr double FULL_VOLUME = 32767;
constexpr double PI = 3.14159265358979323846;
// Beyond half the sample rate a pulse train means nothing; an absurd engine
// speed stays a high note instead of overflowing the phase step.
constexpr double ENGINE_MAX_FIRING_HZ = ENGINE_SAMPLE_RATE / 2;

double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The runtime's random numbers, 0..1.
float random_unit() { return static_cast<float>(std::rand() % 32768) / 32767.0f; }

// Phase increment per sample: frequency / sample rate × 2^24. A firing rate of a quarter of the
// sample rate steps 2^22 and wraps every 4 samples.
uint32_t phase_step(float frequency) {
  return static_cast<uint32_t>(std::lround(static_cast<double>(frequency) / ENGINE_SAMPLE_RATE * PHASE_ONE));
}

// Added to the write index before masking. Because it is ENGINE_RING minus the delay in samples,
// (w + offset) & mask reads that many samples behind w.
int tap_offset(double seconds) {
  return ENGINE_RING - static_cast<int>(std::lround(seconds * ENGINE_SAMPLE_RATE));
}

struct ProfileSource {
  float echo_gain, firing_factor, torque_low, torque_high, amplitude_closed, amplitude_open, echo_distance;
  double shortening[ENGINE_ECHO_TAPS - 1];
};

// The four-stroke wave is a rectified sine ripple plus a decaying burst in its first quarter; the
// two-stroke wave is the burst alone, then silence. The first echo tap lies at the round trip to
// echo_distance, and each further tap is shortened by its entry in shortening.
EngineSoundProfile make_profile(const ProfileSource& s, bool two_stroke) {
  EngineSoundProfile p{};
  for (int i = 0; i < ENGINE_WAVE_SIZE; ++i) {
    const double x = i / 1023.0;
    double value;
    if (two_stroke) {
      value = x < 0.25 ? std::sin(8 * PI * x) * (1 - 4 * x) : 0;
    } else {
      value = (std::fabs(std::sin(3 * PI * x + 0.5246)) - 0.5) * 0.5;
      if (x < 0.25) value += std::sin(16 * PI * x) * (1 - 4 * x);
    }
    p.wave[i] = static_cast<float>(value);
  }
  p.echo_gain = s.echo_gain;
  p.firing_factor = s.firing_factor;
  p.torque_low = s.torque_low;
  p.torque_high = s.torque_high;
  p.amplitude_closed = s.amplitude_closed;
  p.amplitude_open = s.amplitude_open;
  p.echo_distance = s.echo_distance;
  const double round_trip = 2 * s.echo_distance / SPEED_OF_SOUND;
  p.taps[0] = tap_offset(round_trip);
  for (int k = 1; k < ENGINE_ECHO_TAPS; ++k) p.taps[k] = tap_offset(round_trip - s.shortening[k - 1]);
  return p;
}

// A firing_factor of 0.5 fires once every two revolutions, and the two-stroke's 1.0 once per
// revolution: at 6000 rpm that gives 50 and 100 Hz.
const ProfileSource FOUR_STROKE = {-0.85f, 0.5f, -2.5f, 2.5f, 0.5f, 1.0f, 5.0f,
                                   {0.0002, 0.00041, 0.00063, 0.00086, 0.0011, 0.00135, 0.00161}};
const ProfileSource TWO_STROKE = {0.75f, 1.0f, -3.5f, 3.5f, 0.75f, 1.0f, 3.2f,
                                  {0.0001, 0.00021, 0.00033, 0.00046, 0.0006, 0.00075, 0.00091}};

// The silent samples every engine voice starts from.
std::array<uint8_t, ENGINE_RING> make_silence() {
  std::array<uint8_t, ENGINE_RING> bytes;
  // 128 is the midpoint of unsigned 8-bit samples.
  bytes.fill(128);
  return bytes;
}

// The 8-bit form of one frame's samples, handed to the mixer.
uint8_t converted[ENGINE_RING];

}  // namespace

// Built once on first call and shared by every voice; voices keep a pointer to one of the two.
const EngineSoundProfile& engine_sound_profile(bool two_stroke) {
  static const EngineSoundProfile four = make_profile(FOUR_STROKE, false);
  static const EngineSoundProfile two = make_profile(TWO_STROKE, true);
  return two_stroke ? two : four;
}

// Releases any previous voice first, so calling it again on a set-up voice reuses the struct. The
// voice starts at volume 0, and update_engine_sound sets the real level. When no voice can be
// created, the state is still reset and updates do nothing.
void set_up_engine_voice(EngineSoundVoice* v, bool two_stroke) {
  static const std::array<uint8_t, ENGINE_RING> silence = make_silence();
  release_engine_voice(v);
  std::fill(std::begin(v->ring), std::end(v->ring), 0.0f);
  v->profile = &engine_sound_profile(two_stroke);
  v->amplitude = 0;
  v->firing_frequency = 10;
  v->gain = 1;
  v->write_position = ENGINE_FIRST_WRITE;
  v->phase = 0;
  v->phase_step = phase_step(v->firing_frequency);
  v->firings = 0;
  v->misfire = false;
  v->voice = voice_create(ENGINE_RING, silence.data(), 0);
  if (!v->voice) return;
  voice_set_loop(v->voice, 1);
  voice_set_volume(v->voice, 0);
  voice_play(v->voice);
}

void release_engine_voice(EngineSoundVoice* v) {
  voice_release(v->voice);
  v->voice = nullptr;
}

// The distance from write_position to ENGINE_LEAD samples past the play offset, wrapped around the
// ring and capped per frame. If writing is 5 short of that point, 5 are wanted; if it is 1 past,
// the masked difference is ENGINE_RING - 1 and the cap applies.
int engine_samples_wanted(int play_offset, int write_position) {
  const int ahead = (play_offset + ENGINE_RING + ENGINE_LEAD - write_position) & RING_MASK;
  return std::min(ahead, ENGINE_MOST_PER_FRAME);
}

void synthesise_engine(EngineSoundVoice* v, const EngineSoundInput& in, int count) {
  if (!v->profile) v->profile = &engine_sound_profile(false);
  const EngineSoundProfile& p = *v->profile;
  const float echo_scale = p.echo_gain * 0.125f;
  const double rpm = finite_or(in.rpm, 0);
  const float throttle = static_cast<float>(std::clamp(finite_or(in.throttle, 0), 0.0, 1.0));
  const double spread = p.torque_high - p.torque_low;
  // Places torque within the profile's low..high range as 0..1. At each firing a misfire happens
  // when a random draw exceeds it, so at torque_high the engine never misfires and at torque_low
  // or below almost always.
  const float firing_share = static_cast<float>(std::clamp((finite_or(in.torque, 0) - p.torque_low) / spread, 0.0, 1.0));
  int w = v->write_position;
  for (int i = 0; i < count; ++i) {
    float echo = 0;
    // Feedback echo: sums the ring at each tap, over samples written by earlier passes, before
    // index w is overwritten.
    for (int k = 0; k < ENGINE_ECHO_TAPS; ++k) echo += v->ring[(w + p.taps[k]) & RING_MASK];
    const float a = std::min(v->amplitude, v->misfire ? MISFIRE_CAP : 1.0f);
    v->ring[w] = echo * echo_scale + a * p.wave[(v->phase >> WAVE_SHIFT) & (ENGINE_WAVE_SIZE - 1)];
    v->phase += v->phase_step;
    // A firing completes here. Amplitude, misfire and the next frequency change only at this
    // point, so each firing plays the wave with one setting.
    if (v->phase > PHASE_MAX) {
      v->phase -= PHASE_ONE;
      v->amplitude = p.amplitude_closed + (p.amplitude_open - p.amplitude_closed) * throttle;
      ++v->firings;
      v->misfire = firing_share < random_unit();
      // Makes each firing up to 1/32 faster at random, so firings aren't perfectly even.
      const double jitter = (32 + random_unit()) / 32.0;
      const double frequency = std::max(rpm / 60 * p.firing_factor * jitter, ENGINE_MIN_FIRING_HZ);
      v->firing_frequency = static_cast<float>(std::min(frequency, ENGINE_MAX_FIRING_HZ));
      v->phase_step = phase_step(v->firing_frequency);
    }
    w = (w + 1) & RING_MASK;
  }
  v->write_position = w;
}

EngineVoiceSettings engine_voice_settings(const EngineSoundInput& in, const SoundListener& listener, double volume,
                                          double gain) {
  EngineVoiceSettings out;
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = listener.position[i] - in.position[i];
  const double distance_squared = dot3(d, d);
  const double distance = std::sqrt(distance_squared);
  double ratio = 1;
  double pan = 0;
  if (distance_squared >= NEAREST) {
    const double u[3] = {d[0] / distance, d[1] / distance, d[2] / distance};
    // d runs from the source to the listener. A source moving toward the listener lowers sent and
    // raises the pitch; a listener moving away lowers heard and the pitch.
    const double heard = 1 - dot3(listener.velocity, u) / SPEED_OF_SOUND;
    const double sent = 1 - dot3(in.velocity, u) / SPEED_OF_SOUND;
    // A source closing in at the speed of sound or beyond is heard at the
    // highest shift, never lower than a slow one.
    ratio = sent > 0 ? std::min(heard / sent, MAX_DOPPLER) : MAX_DOPPLER;
    // A source to the listener's right makes u point leftward, so the negated dot product is
    // positive, meaning pan right.
    pan = -dot3(u, listener.right) * FULL_VOLUME;
  }
  out.rate = static_cast<int>(std::clamp(finite_or(ratio, 1) * ENGINE_SAMPLE_RATE, MIN_RATE, MAX_RATE));
  // Volume falls as 1 / (1 + (distance - 1) / 48): full within 1 unit, half at 49 and a third at
  // 97.
  const double fade = std::max(finite_or((distance - 1) / FADE_DISTANCE + 1, 1), 1.0);
  out.volume = static_cast<int>(std::clamp(finite_or(volume * gain * FULL_VOLUME / fade, 0), 0.0, FULL_VOLUME));
  out.pan = static_cast<int>(std::clamp(finite_or(pan, 0), -FULL_VOLUME, FULL_VOLUME));
  return out;
}

void update_engine_sound(EngineSoundVoice* v, const EngineSoundInput& in, const SoundListener& listener,
                         double volume) {
  if (!v->voice) return;
  const int count = engine_samples_wanted(voice_position(v->voice), v->write_position);
  if (count > 0) {
    synthesise_engine(v, in, count);
    // The samples just synthesised end at the new write_position, so they start count back from
    // it. They are written to the voice at that same ring offset.
    const int first = (v->write_position - count) & RING_MASK;
    for (int i = 0; i < count; ++i) {
      const float s = v->ring[(first + i) & RING_MASK];
      // Maps -1..1 to 0..254 around 127; louder samples are clamped into 0..255.
      converted[i] = static_cast<uint8_t>(std::clamp(std::lround(s * 127.0f + 127.0f), 0L, 255L));
    }
    voice_write(v->voice, count, converted, first);
  }
  const EngineVoiceSettings s = engine_voice_settings(in, listener, volume, v->gain);
  voice_set_rate(v->voice, s.rate);
  voice_set_volume(v->voice, s.volume);
  voice_set_pan(v->voice, s.pan);
}
