// Engine sound and mixing for 40 bikes: one rendered frame's synthesis
// (every voice kept 0.1 s ahead of playback, at 60 frames a second), one
// tick of the readback mixer (690 stereo frames at 88,320 Hz) and one
// fragment of the live mixer (344 frames at 22,050 Hz), with the default
// budget of 16 heard sides and with every side heard.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sound/audio_driver.h"
#include "sound/engine_sound.h"
#include "sound/mixer.h"
#include "sound/readback_audio.h"

namespace {

constexpr int BIKES = 40;

// Forty engines at different speeds, spread round the listener.
struct Engines {
  std::vector<std::unique_ptr<EngineSoundVoice>> voices;
  SoundListener listener;
  int frame = 0;
  Engines() {
    for (int k = 0; k < BIKES; ++k) {
      voices.push_back(std::make_unique<EngineSoundVoice>());
      set_up_engine_voice(voices.back().get(), k % 4 == 0);
    }
  }
  ~Engines() {
    for (auto& v : voices) release_engine_voice(v.get());
  }
  // Ten frames synthesised and played, so the voices are running.
  void warm_up() {
    for (int i = 0; i < 10; ++i) {
      update();
      audio_render_tick();
    }
  }
  void update() {
    ++frame;
    for (int k = 0; k < BIKES; ++k) {
      EngineSoundInput in;
      in.rpm = 4000 + 180 * k + (frame % 50) * 20;
      in.throttle = (k % 3) * 0.5;
      in.torque = k % 7 - 3;
      in.position[0] = 20.0 * (k % 8) - 70;
      in.position[2] = 15.0 * (k / 8) - 30;
      in.velocity[2] = 40;
      update_engine_sound(voices[static_cast<size_t>(k)].get(), in, listener, 1);
    }
  }
};

void EngineSynthesisPerFrame(benchmark::State& state) {
  if (!open_readback_audio(READBACK_AUDIO_RATE, 735 * 2)) {
    state.SkipWithError("no readback mixer");
    return;
  }
  {
    Engines engines;
    engines.warm_up();
    for (auto _ : state) {
      // Playback takes one frame's worth (1/60 s), then the frame's synthesis.
      state.PauseTiming();
      audio_render_tick();
      state.ResumeTiming();
      engines.update();
    }
    state.counters["bikes"] = BIKES;
  }
  audio_close();
}
BENCHMARK(EngineSynthesisPerFrame)->Unit(benchmark::kMicrosecond);

void ReadbackMixPerTick(benchmark::State& state) {
  if (!open_readback_audio(READBACK_AUDIO_RATE, 690)) {
    state.SkipWithError("no readback mixer");
    return;
  }
  {
    Engines engines;
    engines.warm_up();
    for (auto _ : state) benchmark::DoNotOptimize(audio_render_tick());
  }
  audio_close();
}
BENCHMARK(ReadbackMixPerTick)->Unit(benchmark::kMicrosecond);

// The live mixer's fragment with a budget of 16 sides and of all 80.
void LiveMixPerFragment(benchmark::State& state) {
  Mixer* mixer = create_mixer(22050, 344, true, static_cast<int>(state.range(0)));
  std::vector<uint8_t> samples(32768);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
  std::vector<Voice*> voices;
  for (int k = 0; k < BIKES; ++k) {
    Voice* v = mixer_voice_create(*mixer, static_cast<int>(samples.size()), samples.data(), 0);
    mixer_voice_set_loop(v, 1);
    mixer_voice_set_rate(v, 38000 + 300 * k);
    mixer_voice_set_volume(v, 800 * (k + 1));
    mixer_voice_set_pan(v, (k * 1637) % 0x10000 - 0x8000);
    mixer_voice_play(v);
    voices.push_back(v);
  }
  for (auto _ : state) benchmark::DoNotOptimize(mix_block(*mixer));
  for (Voice* v : voices) mixer_voice_release(v);
  destroy_mixer(mixer);
}
BENCHMARK(LiveMixPerFragment)->Arg(16)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
