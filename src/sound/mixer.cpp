#include "sound/mixer.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int SAMPLE_VALUES = 256;
constexpr int FRACTION_BITS = 31;
constexpr uint32_t FRACTION_MASK = (1u << FRACTION_BITS) - 1;
constexpr int LEVEL_SHIFT = 26;

// What a sample adds at each level: 128 adds nothing, the others the
// distance from the midpoint less one, scaled by level / 32 and rounded
// towards zero. Level 0 is silence.
using VolumeTable = std::array<std::array<int8_t, SAMPLE_VALUES>, MIX_LEVELS>;
constexpr VolumeTable make_volume_table() {
  VolumeTable table{};
  for (int v = 1; v < MIX_LEVELS; ++v) {
    table[v][128] = 0;
    for (int j = 1; j < 128; ++j) {
      table[v][128 + j] = static_cast<int8_t>((j - 1) * v / 32);
      table[v][128 - j] = static_cast<int8_t>(-((j - 1) * v / 32));
    }
    table[v][0] = static_cast<int8_t>(-(127 * v / 32));
  }
  return table;
}
constexpr VolumeTable volume_table = make_volume_table();

void link_voice(Voice& v) {
  Mixer& m = *v.mixer;
  for (int side = 0; side < MIX_SIDES; ++side) {
    Voice*& head = m.lists[side][v.level[side]];
    v.prev[side] = nullptr;
    v.next[side] = head;
    if (head) head->prev[side] = &v;
    head = &v;
  }
}

void unlink_voice(Voice& v) {
  Mixer& m = *v.mixer;
  for (int side = 0; side < MIX_SIDES; ++side) {
    if (v.prev[side])
      v.prev[side]->next[side] = v.next[side];
    else
      m.lists[side][v.level[side]] = v.next[side];
    if (v.next[side]) v.next[side]->prev[side] = v.prev[side];
    v.prev[side] = v.next[side] = nullptr;
  }
}

// New levels from the volume and pan; a playing voice whose levels changed
// moves to the front of its new lists (one that keeps them keeps its place,
// so voices of equal level don't trade the budget back and forth).
void relevel(Voice& v) {
  int left = 0, right = 0;
  mix_levels(v.volume, v.pan, v.mixer->stereo, &left, &right);
  if (left == v.level[MIX_LEFT] && right == v.level[MIX_RIGHT]) return;
  if (v.playing) unlink_voice(v);
  v.level[MIX_LEFT] = left;
  v.level[MIX_RIGHT] = right;
  if (v.playing) link_voice(v);
}

void set_step(Voice& v) {
  const uint64_t step = (static_cast<uint64_t>(v.rate) << FRACTION_BITS) / static_cast<uint64_t>(v.mixer->rate);
  v.step_bytes = static_cast<uint32_t>(step >> FRACTION_BITS);
  v.step_fraction = static_cast<uint32_t>(step & FRACTION_MASK);
}

// Past the end: a looping voice wraps to the start, any other finishes.
// Returns false when the voice finished.
bool wrap(Voice& v, uint32_t length) {
  if (v.position < length) return true;
  if (!v.looping) {
    v.finished = true;
    return false;
  }
  v.position %= length;
  return true;
}

// A voice heard on neither side moves on by the whole block at once.
void advance_silently(Voice& v, int frames) {
  const uint64_t length = v.samples->bytes.size();
  const uint64_t step = (static_cast<uint64_t>(v.step_bytes) << FRACTION_BITS) | v.step_fraction;
  const uint64_t at = ((static_cast<uint64_t>(v.position) << FRACTION_BITS) | v.fraction) + step * static_cast<uint64_t>(frames);
  uint64_t whole = at >> FRACTION_BITS;
  v.fraction = static_cast<uint32_t>(at & FRACTION_MASK);
  if (whole >= length) {
    if (!v.looping) {
      v.finished = true;
      return;
    }
    whole %= length;
  }
  v.position = static_cast<uint32_t>(whole);
}

// The channel budget goes to the loudest sides: levels from the top, the
// left and the right list of each level in turn.
void choose_audible_sides(Mixer& m) {
  int budget = m.channel_budget;
  for (int level = MIX_LEVELS - 1; level >= 0; --level) {
    Voice* side_voice[MIX_SIDES] = {m.lists[MIX_LEFT][level], m.lists[MIX_RIGHT][level]};
    while (side_voice[MIX_LEFT] || side_voice[MIX_RIGHT]) {
      for (int side = 0; side < MIX_SIDES; ++side) {
        Voice* v = side_voice[side];
        if (!v) continue;
        v->audible[side] = level > 0 && budget > 0;
        if (v->audible[side]) --budget;
        side_voice[side] = v->next[side];
      }
    }
  }
}

// Mixes one voice into the block. A side whose level changed since the
// last block (or that restarts) keeps its old level until the samples
// cross the midpoint, so the step lands where the wave is near zero.
void mix_voice(Mixer& m, Voice& v) {
  if (v.finished) {
    v.used_level[MIX_LEFT] = v.used_level[MIX_RIGHT] = 0;
    return;
  }
  int now[MIX_SIDES], before[MIX_SIDES];
  bool waiting = false;
  for (int side = 0; side < MIX_SIDES; ++side) {
    now[side] = v.audible[side] ? v.level[side] : 0;
    const int old = v.audible[side] ? v.used_level[side] : 0;
    const bool waits = old != 0 && (old != now[side] || v.restart);
    waiting = waiting || waits;
    before[side] = waits || v.restart ? old : now[side];
  }
  // Nothing to wait for: the new levels hold from the first frame.
  if (!waiting)
    for (int side = 0; side < MIX_SIDES; ++side) before[side] = now[side];
  if (v.restart && !waiting) {
    v.position = v.fraction = 0;
    v.restart = false;
  }
  if (!v.audible[MIX_LEFT] && !v.audible[MIX_RIGHT]) {
    advance_silently(v, m.frames);
    v.used_level[MIX_LEFT] = v.used_level[MIX_RIGHT] = 0;
    return;
  }

  const uint8_t* data = v.samples->bytes.data();
  const uint32_t length = static_cast<uint32_t>(v.samples->bytes.size());
  int32_t* acc[MIX_SIDES] = {m.accumulator[MIX_LEFT].data(), m.accumulator[MIX_RIGHT].data()};
  const int8_t* row[MIX_SIDES] = {volume_table[before[MIX_LEFT]].data(), volume_table[before[MIX_RIGHT]].data()};
  // The crossing is judged against the last sample heard, so one that
  // falls between two blocks counts too.
  const int top_bit = v.last_sample & 0x80;
  for (int f = 0; f < m.frames; ++f) {
    uint8_t s = data[v.position];
    if (waiting && (s & 0x80) != top_bit) {
      waiting = false;
      if (v.restart) {
        v.position = v.fraction = 0;
        v.restart = false;
        s = data[0];
      }
      row[MIX_LEFT] = volume_table[now[MIX_LEFT]].data();
      row[MIX_RIGHT] = volume_table[now[MIX_RIGHT]].data();
    }
    acc[MIX_LEFT][f] += row[MIX_LEFT][s];
    acc[MIX_RIGHT][f] += row[MIX_RIGHT][s];
    v.last_sample = s;
    v.fraction += v.step_fraction;
    v.position += v.step_bytes + (v.fraction >> FRACTION_BITS);
    v.fraction &= FRACTION_MASK;
    if (!wrap(v, length)) break;
  }
  for (int side = 0; side < MIX_SIDES; ++side) v.used_level[side] = waiting ? before[side] : now[side];
}

uint8_t output_byte(int32_t value) { return static_cast<uint8_t>(std::clamp(value + 128, 0, 255)); }

// The largest gain that keeps `peak` within the limit.
int32_t safe_gain(int32_t peak) {
  if (peak <= MIX_PEAK_LIMIT) return MIX_GAIN_UNITY;
  return static_cast<int32_t>((static_cast<int64_t>(MIX_PEAK_LIMIT) << 16) / peak);
}

// The limiter: the block's gain is the released gain of the last block,
// no more than the block's loudest frame allows. A cut holds from the
// block's first frame (so nothing in it clips); a release ramps up across
// the block, never above the block's own safe gain.
void limit_block(Mixer& m) {
  int32_t peak = 0;
  for (const auto& acc : m.accumulator)
    for (int f = 0; f < m.frames; ++f) peak = std::max(peak, std::abs(acc[static_cast<size_t>(f)]));
  const int32_t before = m.gain;
  const int64_t gap = MIX_GAIN_UNITY - before;
  int32_t released = before + static_cast<int32_t>((gap * m.release_step) >> 16);
  if (MIX_GAIN_UNITY - released < MIX_GAIN_UNITY / 128) released = MIX_GAIN_UNITY;
  const int32_t after = std::min(released, safe_gain(peak));
  m.gain = after;
  if (before == MIX_GAIN_UNITY && after == MIX_GAIN_UNITY) return;
  const int64_t rise = after > before ? after - before : 0;
  const int32_t start = after > before ? before : after;
  for (auto& acc : m.accumulator)
    for (int f = 0; f < m.frames; ++f) {
      const int64_t gain = start + rise * (f + 1) / m.frames;
      // Towards zero: a turned-down sum never grows past the limit.
      acc[static_cast<size_t>(f)] = static_cast<int32_t>(acc[static_cast<size_t>(f)] * gain / MIX_GAIN_UNITY);
    }
}

}  // namespace

int mix_table_value(int level, int sample) {
  if (level < 0 || level >= MIX_LEVELS || sample < 0 || sample >= SAMPLE_VALUES) return 0;
  return volume_table[level][sample];
}

void mix_levels(int volume, int pan, bool stereo, int* left, int* right) {
  const uint32_t v = static_cast<uint32_t>(std::clamp(volume, 0, VOICE_MAX_VOLUME));
  const int p = stereo ? std::clamp(pan, VOICE_PAN_LEFT, VOICE_PAN_RIGHT) : VOICE_PAN_LEFT;
  *left = static_cast<int>((static_cast<uint32_t>(0x7FFF - p) * v) >> LEVEL_SHIFT);
  *right = static_cast<int>((v * static_cast<uint32_t>(p + 0x8000)) >> LEVEL_SHIFT);
}

Mixer* create_mixer(int rate, int frames, bool stereo, int channel_budget) {
  if (rate <= 0 || frames <= 0) return nullptr;
  Mixer* m = new Mixer;
  m->rate = rate;
  m->frames = frames;
  m->stereo = stereo;
  m->channel_budget = channel_budget;
  // Per block, the gap to unity shrinks by 1 - e^(-block / release time).
  const double blocks_per_release = MIX_RELEASE_MS / 1000.0 * rate / frames;
  m->release_step = static_cast<int32_t>(std::lround((1 - std::exp(-1 / blocks_per_release)) * MIX_GAIN_UNITY));
  for (auto& acc : m->accumulator) acc.assign(static_cast<size_t>(frames), 0);
  m->output.assign(static_cast<size_t>(frames) * (stereo ? 2 : 1), 128);
  return m;
}

void destroy_mixer(Mixer* mixer) { delete mixer; }

const uint8_t* mix_block(Mixer& m) {
  std::lock_guard<std::mutex> guard(m.lock);
  for (auto& acc : m.accumulator) std::fill(acc.begin(), acc.end(), 0);
  choose_audible_sides(m);
  // Every playing voice is in exactly one left list.
  for (Voice* head : m.lists[MIX_LEFT])
    for (Voice* v = head; v; v = v->next[MIX_LEFT]) mix_voice(m, *v);
  for (Voice*& head : m.lists[MIX_LEFT]) {
    Voice* v = head;
    while (v) {
      Voice* next = v->next[MIX_LEFT];
      if (v->finished) {
        unlink_voice(*v);
        v->playing = false;
      }
      v = next;
    }
  }
  limit_block(m);
  uint8_t* out = m.output.data();
  const int32_t* left = m.accumulator[MIX_LEFT].data();
  const int32_t* right = m.accumulator[MIX_RIGHT].data();
  if (m.stereo) {
    for (int f = 0; f < m.frames; ++f) {
      out[2 * f] = output_byte(left[f]);
      out[2 * f + 1] = output_byte(right[f]);
    }
  } else {
    for (int f = 0; f < m.frames; ++f) out[f] = output_byte(left[f]);
  }
  return out;
}

Voice* mixer_voice_create(Mixer& m, int bytes, const uint8_t* samples, int rate) {
  if (bytes <= 0 || !samples || rate < 0) return nullptr;
  SampleBuffer* buffer = new SampleBuffer;
  if (rate == 0) {
    buffer->bytes.assign(samples, samples + bytes);
  } else {
    const uint64_t length = static_cast<uint64_t>(bytes) * static_cast<uint64_t>(m.rate) / static_cast<uint64_t>(rate);
    if (length == 0 || length > INT_MAX) {
      delete buffer;
      return nullptr;
    }
    buffer->bytes.resize(length);
    for (uint64_t i = 0; i < length; ++i)
      buffer->bytes[i] = samples[i * static_cast<uint64_t>(rate) / static_cast<uint64_t>(m.rate)];
  }
  Voice* v = new Voice;
  v->mixer = &m;
  v->samples = buffer;
  std::lock_guard<std::mutex> guard(m.lock);
  v->rate = m.rate;
  set_step(*v);
  relevel(*v);
  return v;
}

Voice* mixer_voice_clone(Voice* voice) {
  if (!voice) return nullptr;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  Voice* copy = new Voice(*voice);
  copy->playing = copy->restart = copy->finished = false;
  for (int side = 0; side < MIX_SIDES; ++side) {
    copy->prev[side] = copy->next[side] = nullptr;
    copy->used_level[side] = 0;
  }
  ++copy->samples->references;
  return copy;
}

void mixer_voice_release(Voice* voice) {
  if (!voice) return;
  {
    std::lock_guard<std::mutex> guard(voice->mixer->lock);
    if (voice->playing) unlink_voice(*voice);
    if (--voice->samples->references == 0) delete voice->samples;
  }
  delete voice;
}

void mixer_voice_play(Voice* voice) {
  if (!voice) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  Voice& v = *voice;
  if (v.playing && !v.finished) {
    v.restart = true;
    return;
  }
  // A stopped voice (or one stopped but not yet gone) starts over at once.
  v.position = v.fraction = 0;
  v.restart = v.finished = false;
  v.used_level[MIX_LEFT] = v.used_level[MIX_RIGHT] = 0;
  v.last_sample = 128;
  if (!v.playing) {
    v.playing = true;
    link_voice(v);
  }
}

void mixer_voice_stop(Voice* voice) {
  if (!voice) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  if (voice->playing) voice->finished = true;
}

void mixer_voice_set_rate(Voice* voice, int rate) {
  if (!voice) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  voice->rate = std::max(rate, 0);
  set_step(*voice);
}

void mixer_voice_set_volume(Voice* voice, int volume) {
  if (!voice) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  voice->volume = std::clamp(volume, 0, VOICE_MAX_VOLUME);
  relevel(*voice);
}

void mixer_voice_set_pan(Voice* voice, int pan) {
  if (!voice) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  voice->pan = std::clamp(pan, VOICE_PAN_LEFT, VOICE_PAN_RIGHT);
  relevel(*voice);
}

void mixer_voice_set_loop(Voice* voice, int loop) {
  if (!voice) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  voice->looping = loop != 0;
}

int mixer_voice_position(Voice* voice) {
  if (!voice) return 0;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  return voice->playing && !voice->restart ? static_cast<int>(voice->position) : 0;
}

void mixer_voice_write(Voice* voice, int count, const uint8_t* samples, int offset) {
  if (!voice || !samples || count <= 0) return;
  std::lock_guard<std::mutex> guard(voice->mixer->lock);
  std::vector<uint8_t>& bytes = voice->samples->bytes;
  const int64_t length = static_cast<int64_t>(bytes.size());
  int64_t at = offset % length;
  if (at < 0) at += length;
  // Only the last buffer-full survives, where it would have landed.
  if (count > length) {
    const int64_t skipped = count - length;
    samples += skipped;
    at = (at + skipped) % length;
    count = static_cast<int>(length);
  }
  const int64_t first = std::min<int64_t>(count, length - at);
  std::memcpy(bytes.data() + at, samples, static_cast<size_t>(first));
  std::memcpy(bytes.data(), samples + first, static_cast<size_t>(count - first));
}
