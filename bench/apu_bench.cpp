// Speed of the sound unit alone: one emulated second per iteration with all
// four channels playing, the output at 48 kHz or off, caught up in chunks of
// the given size as a CPU would do it. The counter "realtime" is emulated
// seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/vm/gb/apu.hpp"

namespace {

using travune::vm::gb::Apu;

constexpr std::uint32_t kCyclesPerSecond = 4'194'304;

// Square 1 sweeping, square 2 at 25 %, the wave channel on a bass note and
// the noise channel at its fastest clock: the busiest sound a driver makes.
void startAllChannels(Apu& apu, std::uint8_t noiseControl) {
  apu.write(0xFF24, 0x77);
  apu.write(0xFF25, 0xFF);
  apu.write(0xFF10, 0x00);
  apu.write(0xFF11, 0x80);
  apu.write(0xFF12, 0xF0);
  apu.write(0xFF13, 0x00);
  apu.write(0xFF14, 0x86);
  apu.write(0xFF16, 0x40);
  apu.write(0xFF17, 0xF0);
  apu.write(0xFF18, 0x80);
  apu.write(0xFF19, 0x87);
  for (int i = 0; i < 16; ++i) {
    apu.write(static_cast<std::uint16_t>(0xFF30 + i), static_cast<std::uint8_t>(i * 0x11));
  }
  apu.write(0xFF1A, 0x80);
  apu.write(0xFF1C, 0x20);
  apu.write(0xFF1D, 0x00);
  apu.write(0xFF1E, 0x85);
  apu.write(0xFF21, 0xF0);
  apu.write(0xFF22, noiseControl);
  apu.write(0xFF23, 0x80);
}

void runSeconds(benchmark::State& state, std::uint32_t rate) {
  const auto chunk = static_cast<std::uint32_t>(state.range(0));
  const auto noiseControl = static_cast<std::uint8_t>(state.range(1));
  Apu apu;
  std::int64_t sink = 0;
  apu.setSampleCallback([&sink](std::int16_t left, std::int16_t right) { sink += left - right; });
  apu.setSampleRate(rate);
  startAllChannels(apu, noiseControl);
  std::uint32_t sinceSequencer = 0;
  for (auto _ : state) {
    for (std::uint32_t done = 0; done < kCyclesPerSecond; done += chunk) {
      apu.advance(chunk);
      sinceSequencer += chunk;
      if (sinceSequencer >= 8192) {
        sinceSequencer -= 8192;
        apu.frameSequencerClock();
      }
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ApuOutput48k(benchmark::State& state) {
  runSeconds(state, 48000);
}
void BM_ApuOutputOff(benchmark::State& state) {
  runSeconds(state, 0);
}

// Chunk sizes: an instruction's worth, a busy catch-up, a whole frame's
// sequencer period. Noise: fastest clock (0x00) and a typical drum (0x34).
BENCHMARK(BM_ApuOutput48k)
    ->Args({16, 0x00})
    ->Args({16, 0x34})
    ->Args({456, 0x00})
    ->Args({8192, 0x00})
    ->Args({8192, 0x34})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApuOutputOff)->Args({16, 0x00})->Args({8192, 0x00})->Unit(benchmark::kMillisecond);

}  // namespace
