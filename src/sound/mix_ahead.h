// Mixing ahead of the sound card: the mixer works in fragments of 1/64 s
// and keeps a set number of them mixed ahead of what the device has taken,
// so the voices' play positions move on a fragment at a time while the
// device pulls blocks of whatever size it likes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Mixer;

constexpr int FRAGMENTS_PER_SECOND = 64;
constexpr int FRAGMENT_RING = 64;  // fragments the ring holds
constexpr int MAX_MIX_AHEAD = 32;

// Fragments mixed ahead for a lead time in milliseconds: at least 1, at
// most 32.
int mix_ahead_fragments(int milliseconds);

struct MixAhead {
  Mixer* mixer = nullptr;
  int fragment_bytes = 0;  // one block of the mixer
  int ahead_bytes = 0;
  std::vector<uint8_t> ring;  // FRAGMENT_RING fragments
  size_t read = 0;    // next byte to hand out
  size_t queued = 0;  // mixed bytes not yet handed out
  long fragments_mixed = 0;
};

// Sets the queue up for a mixer whose block is one fragment.
void set_up_mix_ahead(MixAhead* queue, Mixer* mixer, int ahead_fragments);

// Fills `out` with the next `bytes` of sound, mixing fragments (each under
// the mixer's lock) until the set lead is mixed beyond them.
void take_mixed_sound(MixAhead* queue, uint8_t* out, int bytes);
