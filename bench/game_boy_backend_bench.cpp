// One frame (70,224 cycles) of a busy guest loop on the Game Boy backend,
// against the core stepping alone. With nothing armed the backend installs
// no core callback, so runFor should match the core's own speed; an escape
// or a watch costs a callback per instruction or per access.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/gb/core.hpp"
#include "engine/vm/sm83_assembler.hpp"

namespace {

using travune::vm::GameBoyBackend;
using travune::vm::Place;

constexpr std::uint64_t kFrameCycles = 70224;

std::vector<std::uint8_t> image() {
  std::vector<std::uint8_t> rom(0x8000, 0);
  const auto code = travune::vm::Sm83Assembler::assemble(
                        R"(
        ld hl,$c000
loop:   inc a
        ld [hl+],a
        ld b,a
        add a,b
        res 5,h
        jr loop
)",
                        travune::vm::Sm83Assembler::predefinedSymbols(), 0x0150)
                        .bytes;
  std::copy(code.begin(), code.end(), rom.begin() + 0x0150);
  rom[0x0100] = 0xC3;  // jp $0150
  rom[0x0101] = 0x50;
  rom[0x0102] = 0x01;
  return rom;
}

void coreAlone(benchmark::State& state) {
  travune::vm::gb::Core core;
  core.loadRom(image());
  for (auto _ : state) {
    std::uint64_t ticks = 0;
    while (ticks < 2 * kFrameCycles) ticks += core.step();
    benchmark::DoNotOptimize(ticks);
  }
}
BENCHMARK(coreAlone);

void runForNothingArmed(benchmark::State& state) {
  GameBoyBackend backend(false);
  backend.hostCartridge(image());
  backend.bootHostedRom();
  for (auto _ : state) benchmark::DoNotOptimize(backend.runFor(kFrameCycles));
}
BENCHMARK(runForNothingArmed);

void runForWithAnEscape(benchmark::State& state) {
  GameBoyBackend backend(false);
  backend.hostCartridge(image());
  backend.bootHostedRom();
  backend.setEscapeSink([](std::uint32_t) {});
  backend.addEscape(0x3000, false);  // never reached
  for (auto _ : state) benchmark::DoNotOptimize(backend.runFor(kFrameCycles));
}
BENCHMARK(runForWithAnEscape);

void runForWithAWatch(benchmark::State& state) {
  GameBoyBackend backend(false);
  backend.hostCartridge(image());
  backend.bootHostedRom();
  backend.setWatchSink([](std::uint32_t, std::uint32_t, GameBoyBackend::AccessKind, std::uint8_t) {
    return travune::AccessVerdict{};
  });
  backend.addWatch(Place{0xFF90, 1, 1}, true, true);  // never touched
  for (auto _ : state) benchmark::DoNotOptimize(backend.runFor(kFrameCycles));
}
BENCHMARK(runForWithAWatch);

void advanceClockOneFrame(benchmark::State& state) {
  GameBoyBackend backend(false);
  for (auto _ : state) backend.advanceClock(kFrameCycles);
}
BENCHMARK(advanceClockOneFrame);

}  // namespace
