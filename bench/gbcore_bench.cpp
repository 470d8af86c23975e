// Speed of our own Game Boy core: emulated clock cycles per host second on a
// CPU-heavy program of loads, arithmetic, branches and calls, with the video
// unit running (rendering off) and no callbacks installed; and the same with
// all four sound channels playing into a 48 kHz output.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace {

using travune::vm::gb::Core;

constexpr double kClock = 4194304.0;
constexpr std::uint64_t kFrameTicks = 2 * 70224;

std::vector<std::uint8_t> benchmarkRom() {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  const std::uint8_t main[] = {
      0x21, 0x00, 0xC0,  // 0x0100 LD HL,0xC000
      0x06, 0x40,        // 0x0103 outer: LD B,0x40
      0x7E,              // 0x0105 inner: LD A,(HL)
      0x80,              // 0x0106 ADD A,B
      0x22,              // 0x0107 LD (HL+),A
      0xA9,              // 0x0108 XOR C
      0x4F,              // 0x0109 LD C,A
      0xCD, 0x00, 0x02,  // 0x010A CALL 0x0200
      0x05,              // 0x010D DEC B
      0x20, 0xF5,        // 0x010E JR NZ,inner
      0x7C,              // 0x0110 LD A,H
      0xFE, 0xD0,        // 0x0111 CP 0xD0
      0x38, 0xEE,        // 0x0113 JR C,outer
      0x18, 0xE9,        // 0x0115 JR 0x0100
  };
  const std::uint8_t routine[] = {
      0xC5,        // 0x0200 PUSH BC
      0x79,        // 0x0201 LD A,C
      0x07,        // 0x0202 RLCA
      0xE6, 0x0F,  // 0x0203 AND 0x0F
      0x5F,        // 0x0205 LD E,A
      0x16, 0x00,  // 0x0206 LD D,0
      0xCB, 0x3B,  // 0x0208 SRL E
      0x83,        // 0x020A ADD A,E
      0xC1,        // 0x020B POP BC
      0xC9,        // 0x020C RET
  };
  std::copy(std::begin(main), std::end(main), rom.begin() + 0x100);
  std::copy(std::begin(routine), std::end(routine), rom.begin() + 0x200);
  return rom;
}

// Starts all four channels with no length limit, panned to both sides.
void playAllChannels(Core& core) {
  const std::pair<std::uint16_t, std::uint8_t> writes[] = {
      {0xFF26, 0x80}, {0xFF24, 0x77}, {0xFF25, 0xFF},                  // power, volume, panning
      {0xFF11, 0x80}, {0xFF12, 0xF0}, {0xFF13, 0x00}, {0xFF14, 0x87},  // square 1
      {0xFF16, 0x40}, {0xFF17, 0xF0}, {0xFF18, 0x80}, {0xFF19, 0x86},  // square 2
      {0xFF1A, 0x80}, {0xFF1C, 0x20}, {0xFF1D, 0x00}, {0xFF1E, 0x86},  // wave
      {0xFF21, 0xF0}, {0xFF22, 0x22}, {0xFF23, 0x80},                  // noise
  };
  for (std::uint16_t i = 0; i < 16; ++i) {
    core.busWrite(static_cast<std::uint16_t>(0xFF30 + i), static_cast<std::uint8_t>(i * 0x11));
  }
  for (const auto& [address, value] : writes) core.busWrite(address, value);
}

void runFrames(benchmark::State& state, Core& core) {
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    const std::uint64_t end = ticks + kFrameTicks;
    while (ticks < end) ticks += core.step();
  }
  const double cycles = static_cast<double>(ticks) / 2;
  state.counters["cycles_per_second"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
  state.counters["times_real_time"] =
      benchmark::Counter(cycles / kClock, benchmark::Counter::kIsRate);
}

void BM_CpuLoopVideoOnRenderingOff(benchmark::State& state) {
  Core core;
  core.loadRom(benchmarkRom());
  core.setRenderingDisabled(true);
  runFrames(state, core);
}
BENCHMARK(BM_CpuLoopVideoOnRenderingOff)->Unit(benchmark::kMicrosecond);

void BM_CpuLoopWithSoundAt48kHz(benchmark::State& state) {
  Core core;
  core.loadRom(benchmarkRom());
  core.setRenderingDisabled(true);
  std::int64_t sum = 0;
  core.setSampleCallback([&sum](std::int16_t left, std::int16_t right) { sum += left + right; });
  core.setAudioOutputSetting(1);
  core.setSampleRate(48000);
  playAllChannels(core);
  runFrames(state, core);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CpuLoopWithSoundAt48kHz)->Unit(benchmark::kMicrosecond);

}  // namespace
