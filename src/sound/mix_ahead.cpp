/*
 * Keeps mixed sound queued in a byte ring ahead of the device. set_up_mix_ahead must run first,
 * sizing the ring and lead from the mixer's block; take_mixed_sound then mixes whole fragments in
 * until the lead plus the asked-for chunk is queued, and copies the chunk out, wrapping at the
 * ring's end.
 */
#include "sound/mix_ahead.h"

#include <algorithm>
#include <cstring>

#include "sound/mixer.h"

int mix_ahead_fragments(int milliseconds) {
  // 64-bit so large inputs don't overflow; 100 ms gives 6400 / 1000 = 6 fragments, and 0 ms gives
  // 0, raised to 1.
  const int64_t fragments = static_cast<int64_t>(milliseconds) * FRAGMENTS_PER_SECOND / 1000;
  return static_cast<int>(std::clamp<int64_t>(fragments, 1, MAX_MIX_AHEAD));
}

void set_up_mix_ahead(MixAhead* queue, Mixer* mixer, int ahead_fragments) {
  queue->mixer = mixer;
  queue->fragment_bytes = mixer->frames * (mixer->stereo ? 2 : 1);
  queue->ahead_bytes = std::clamp(ahead_fragments, 1, MAX_MIX_AHEAD) * queue->fragment_bytes;
  // 128 is the unsigned 8-bit silence.
  queue->ring.assign(static_cast<size_t>(queue->fragment_bytes) * FRAGMENT_RING, 128);
  queue->read = 0;
  queue->queued = 0;
  queue->fragments_mixed = 0;
}

namespace {

void mix_fragment(MixAhead* q) {
  const uint8_t* block = mix_block(*q->mixer);
  const size_t size = q->ring.size();
  // New fragments go just past the last queued byte.
  const size_t at = (q->read + q->queued) % size;
  // Fragments sit whole in the ring: its size is a whole number of them.
  std::memcpy(q->ring.data() + at, block, static_cast<size_t>(q->fragment_bytes));
  q->queued += static_cast<size_t>(q->fragment_bytes);
  ++q->fragments_mixed;
}

}  // namespace

void take_mixed_sound(MixAhead* q, uint8_t* out, int bytes) {
  const size_t size = q->ring.size();
  // Room for the lead, the part handed out and the fragment that overshoots.
  const size_t most = size - static_cast<size_t>(q->ahead_bytes) - static_cast<size_t>(q->fragment_bytes);
  size_t left = bytes > 0 ? static_cast<size_t>(bytes) : 0;
  while (left > 0) {
    // Chunks are capped so queued bytes, at most lead + chunk + one fragment less a byte, never
    // overrun unread ones.
    const size_t chunk = std::min(left, most);
    while (q->queued < static_cast<size_t>(q->ahead_bytes) + chunk) mix_fragment(q);
    // A chunk crossing the ring's end is copied in two parts.
    const size_t first = std::min(chunk, size - q->read);
    std::memcpy(out, q->ring.data() + q->read, first);
    std::memcpy(out + first, q->ring.data(), chunk - first);
    q->read = (q->read + chunk) % size;
    q->queued -= chunk;
    out += chunk;
    left -= chunk;
  }
}
