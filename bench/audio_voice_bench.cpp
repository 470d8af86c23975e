// How fast one resident-driver voice runs: the fixture sound driver on a Game
// Boy machine, ticked by its runner one machine frame at a time, its output
// going through a voice sample sink into a voice ring that is drained as the
// mixer would, and its slots published after every tick. Nothing paces it
// against the clock. The "realtime" counter is emulated seconds per second.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "../tests/support/sound_driver_fixture.hpp"
#include "engine/audio/driver_snapshot.hpp"
#include "engine/audio_sink.hpp"
#include "engine/baked_registry.hpp"
#include "engine/spsc_ring.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/vm_runner.hpp"

namespace {

using travune::AudioFrame;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint64_t kQuantum = 70224;
constexpr std::uint64_t kEmulatedSeconds = 10;

void BM_FixtureDriverVoice(benchmark::State& state) {
  const std::vector<std::uint8_t> driver = vastrel::test::soundDriverImage();
  const std::span<const std::uint8_t> boot = travune::bakedRoutineBytes("src/vm/audio_boot.asm");

  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    travune::vm::VmRunner runner(
        travune::Vm(travune::VMPlatform::GameBoy, travune::vm::makeGameBoyBackend, {},
                    travune::EngineTiming{}),
        travune::vm::RunnerKind::ResidentMachine, kQuantum, false);
    travune::DriverBinding binding;
    binding.images = {{driver, vastrel::test::kSoundDriverBase}, {boot, 0x6000}};
    binding.tickEntry = vastrel::test::kSoundDriverTick;
    binding.stackTop = 0xCFFF;
    binding.slots = {{vastrel::test::kStatusByte, 1, travune::SlotDirection::ReadOnly},
                     {vastrel::test::kEffectByte, 1, travune::SlotDirection::WriteOnly}};
    travune::Gesture init;
    init.kind = travune::Gesture::kCall;
    init.entry = 0x6000;
    binding.init = init;
    runner.machine().hostDriver(binding);

    travune::SpscRing<AudioFrame> ring(4096);
    travune::AudioOptions output;
    output.rate = kRate;
    output.sink = [&ring](std::int16_t left, std::int16_t right) { ring.push({left, right}); };
    runner.machine().audio(true, std::move(output));

    travune::DriverSnapshot snapshot(binding.slots.size());
    std::vector<std::uint64_t> values(binding.slots.size());
    runner.setAfterTick([&] {
      for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = runner.machine().readSlot(i);
      }
      snapshot.publish(values);
    });

    travune::Gesture music;
    music.target = vastrel::test::kMusicByte;
    music.value = 1;
    std::array<AudioFrame, 1024> scratch{};
    state.ResumeTiming();

    std::uint64_t produced = 0;
    for (std::uint64_t tick = 0; produced < kEmulatedSeconds * kRate; ++tick) {
      if (tick % vastrel::test::kTuneTicks == 0) {
        runner.enqueue(music);  // keep the tone going
      }
      runner.step();
      while (std::size_t got = ring.popInto(scratch)) {
        produced += got;
      }
    }
    frames += produced;
    benchmark::DoNotOptimize(snapshot.read());
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FixtureDriverVoice)->Unit(benchmark::kMillisecond);

}  // namespace
