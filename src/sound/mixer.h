// The software mixer: voices of unsigned 8-bit samples (128 = silence)
// mixed into blocks of unsigned 8-bit output frames with integer arithmetic
// only. Each playing voice sits in one of 32 left and one of 32 right level
// lists, so the loudest voice sides are found without sorting: at most the
// channel budget of them is heard, the rest keep advancing silently.
//
// A limiter on the sum gives the mix its headroom: a block whose loudest
// frame would not fit in the output byte is turned down as a whole, just
// enough, and the gain comes back over a fraction of a second once the
// mix is quieter. Any one voice fits, so a lone voice is heard untouched.
//
// Every operation on a mixer or its voices takes the mixer's lock, so an
// audio thread can mix while the game thread changes voices.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

constexpr int MIX_LEVELS = 32;  // 0 (silent) .. 31
constexpr int VOICE_MAX_VOLUME = 0x7FFF;
constexpr int VOICE_PAN_LEFT = -0x8000;
constexpr int VOICE_PAN_RIGHT = 0x7FFF;
constexpr int DEFAULT_CHANNEL_BUDGET = 16;
// The limiter's gain is in 1/65536ths; unity leaves the sum as it is.
constexpr int32_t MIX_GAIN_UNITY = 1 << 16;
// The largest sum that leaves the output byte unclipped either way (the
// byte's ends, 0 and 255, are what clipped sums turn into).
constexpr int32_t MIX_PEAK_LIMIT = 126;
// How long the limiter takes to give back most (1 - 1/e) of a cut, in ms;
// the last 1/128 of unity (under 0.07 dB) is given back at once.
constexpr int MIX_RELEASE_MS = 250;

enum MixSide { MIX_LEFT, MIX_RIGHT, MIX_SIDES };

// What one unsigned sample adds to an accumulator at a mix level (0..31).
int mix_table_value(int level, int sample);

// The mix levels (0..31) of a volume and pan; a mono output hears every
// voice on its one channel at the full level.
void mix_levels(int volume, int pan, bool stereo, int* left, int* right);

// Sample data shared by a voice and its clones.
struct SampleBuffer {
  int references = 1;
  std::vector<uint8_t> bytes;
};

struct Mixer;

struct Voice {
  Mixer* mixer = nullptr;
  SampleBuffer* samples = nullptr;
  // Play position: a byte offset and a 31-bit fraction of a byte.
  uint32_t position = 0;
  uint32_t fraction = 0;
  // Bytes per output frame in the same fixed point, from the rate.
  uint32_t step_bytes = 1;
  uint32_t step_fraction = 0;
  int rate = 0;  // Hz
  int volume = VOICE_MAX_VOLUME;
  int pan = 0;
  int level[MIX_SIDES] = {};       // the lists the voice is linked into
  int used_level[MIX_SIDES] = {};  // the levels heard at the end of the last block
  uint8_t last_sample = 128;       // the last sample heard
  Voice* prev[MIX_SIDES] = {};
  Voice* next[MIX_SIDES] = {};
  bool looping = false;
  bool playing = false;
  bool restart = false;   // play again from the start at the next crossing
  bool finished = false;  // leaves the lists at the end of the block
  bool audible[MIX_SIDES] = {};  // this block's choice
};

struct Mixer {
  std::mutex lock;
  int rate = 0;    // output frames per second
  int frames = 0;  // frames per block
  bool stereo = true;
  int channel_budget = DEFAULT_CHANNEL_BUDGET;
  std::vector<int32_t> accumulator[MIX_SIDES];
  std::vector<uint8_t> output;  // one block, interleaved when stereo
  int32_t gain = MIX_GAIN_UNITY;  // the limiter's gain at the end of the last block
  int32_t release_step = 0;       // share of the gap to unity given back per block (/65536)
  Voice* lists[MIX_SIDES][MIX_LEVELS] = {};
};

// A mixer of `frames` frames a block; null for a rate or size of 0 or less.
// A negative budget hears nothing.
Mixer* create_mixer(int rate, int frames, bool stereo, int channel_budget);
// Frees the mixer; voices still alive must be released first.
void destroy_mixer(Mixer* mixer);

// Mixes the next block and returns it (frames × channels bytes), valid
// until the next block.
const uint8_t* mix_block(Mixer& mixer);

// The voice operations. `rate` 0 keeps the samples as they are; other rates
// resample to the output rate by nearest sample. A voice starts at the
// output rate, full volume, centred, not looping, not playing. Null voices
// are ignored.
Voice* mixer_voice_create(Mixer& mixer, int bytes, const uint8_t* samples, int rate);
Voice* mixer_voice_clone(Voice* voice);
void mixer_voice_release(Voice* voice);
void mixer_voice_play(Voice* voice);
void mixer_voice_stop(Voice* voice);
void mixer_voice_set_rate(Voice* voice, int rate);
void mixer_voice_set_volume(Voice* voice, int volume);  // 0..0x7FFF
void mixer_voice_set_pan(Voice* voice, int pan);        // -0x8000 (left) .. 0x7FFF (right)
void mixer_voice_set_loop(Voice* voice, int loop);
// The byte offset being played, 0 when not playing or about to restart.
int mixer_voice_position(Voice* voice);
// Copies samples into the voice's buffer from `offset` on, wrapping at its
// end; of more bytes than the buffer holds only the last buffer-full lands.
void mixer_voice_write(Voice* voice, int count, const uint8_t* samples, int offset);
