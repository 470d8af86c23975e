// Frames of the video unit alone, with and without pixel output, on a scene
// that keeps the window and ten objects per line busy. A frame is 70,224
// cycles, so 6,000 frames per second is 100 times real time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/vm/gb/ppu.hpp"

namespace {

using travune::vm::gb::Ppu;

void buildScene(Ppu& ppu) {
  std::mt19937 random(3);
  for (auto& byte : ppu.vram()) byte = static_cast<std::uint8_t>(random());
  for (std::size_t i = 0; i < ppu.oam().size(); i += 4) {
    ppu.oam()[i] = static_cast<std::uint8_t>(16 + (i / 4) * 3);
    ppu.oam()[i + 1] = static_cast<std::uint8_t>(8 + (i / 4) * 4);
    ppu.oam()[i + 2] = static_cast<std::uint8_t>(random());
    ppu.oam()[i + 3] = static_cast<std::uint8_t>(random() & 0xF0);
  }
  ppu.writeRegister(0xFF4A, 40);    // WY
  ppu.writeRegister(0xFF4B, 87);    // WX
  ppu.writeRegister(0xFF41, 0x48);  // STAT: HBlank and LYC sources
  ppu.writeRegister(0xFF40, 0xE3);  // LCD, window, objects, background
}

// Advances as a core does: to each event, then reads STAT.
void runFrames(benchmark::State& state, Ppu& ppu) {
  std::uint32_t sink = 0;
  for (auto _ : state) {
    std::uint32_t left = Ppu::kCyclesPerFrame;
    while (left > 0) {
      const std::uint32_t step =
          std::min(left, std::max<std::uint32_t>(1, ppu.cyclesUntilNextEvent()));
      sink += ppu.advance(step);
      sink += ppu.readRegister(0xFF41);
      left -= step;
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PpuFrameRenderingOff(benchmark::State& state) {
  Ppu ppu;
  buildScene(ppu);
  runFrames(state, ppu);
}
BENCHMARK(BM_PpuFrameRenderingOff);

void BM_PpuFrameRenderingOn(benchmark::State& state) {
  Ppu ppu;
  std::vector<std::uint32_t> pixels(Ppu::kWidth * Ppu::kHeight);
  ppu.setPixelBuffer(pixels.data());
  ppu.setRenderingEnabled(true);
  buildScene(ppu);
  runFrames(state, ppu);
  benchmark::DoNotOptimize(pixels.data());
}
BENCHMARK(BM_PpuFrameRenderingOn);

}  // namespace
