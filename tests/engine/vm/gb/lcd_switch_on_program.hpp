#pragma once

// Hand-assembled SM83 programs that switch the LCD on and then run code a
// counted number of M-cycles after that write: the fixture of the tests of
// the video unit's timing as programs see it through the whole machine.
//
// Timing is counted in M-cycles from the M-cycle of the write that switches
// the LCD on (M-cycle 0). "Delay N, then an instruction" fetches that
// instruction in M-cycle N + 1, so its M-cycle m (1 for the opcode fetch) is
// M-cycle N + m: LDH A,(n) reads in M-cycle N + 3, INC rr and DEC rr step
// their register in M-cycle N + 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb::test {

constexpr std::uint16_t kDone = 0x1000;
// LCD on, background on, objects off: no object lengthens a pixel transfer.
constexpr std::uint8_t kLcdOn = 0x81;

using Code = std::vector<std::uint8_t>;

inline void append(Code& code, std::initializer_list<std::uint8_t> bytes) {
  code.insert(code.end(), bytes);
}

// Code that takes exactly `mCycles` M-cycles. Up to 8 M-cycles it is NOPs.
// Up to 1025 it is a loop on A, which changes only A and the flags:
//   LD A,k              2
//   loop: DEC A         1   4 a turn, 3 the last (JR not taken)
//         JR NZ,loop    3
// takes 2 + 4k - 1 = 4k + 1 M-cycles (k = 256 loaded as 0). Above that it is
// a loop on BC, which changes B and C as well:
//   LD BC,k             3
//   loop: DEC BC        2   7 a turn, 6 the last
//         LD A,B        1
//         OR C          1
//         JR NZ,loop    3
// takes 3 + 7k - 1 = 7k + 2 M-cycles. NOPs make up the rest.
inline Code delay(long mCycles) {
  Code code;
  if (mCycles > 1025) {
    const long turns = (mCycles - 2) / 7;
    append(code, {0x01, static_cast<std::uint8_t>(turns), static_cast<std::uint8_t>(turns >> 8),
                  0x0B, 0x78, 0xB1, 0x20, 0xFB});
    mCycles -= 7 * turns + 2;
  } else if (mCycles >= 9) {
    const long turns = (mCycles - 1) / 4;
    append(code, {0x3E, static_cast<std::uint8_t>(turns), 0x3D, 0x20, 0xFD});
    mCycles -= 4 * turns + 1;
  }
  code.insert(code.end(), static_cast<std::size_t>(mCycles), 0x00);
  return code;
}

// A cartridge running `setup`, then switching the LCD off and on (LCDC
// kLcdOn, with A = kLcdOn at the write), then `delay` M-cycles of delay(),
// then `body`, and ending with a JP to kDone, where it stays.
inline Code afterSwitchingOn(const Code& setup, long delayMCycles, const Code& body) {
  Code rom(0x8000, 0x00);
  const std::uint8_t entry[] = {0x00, 0xC3, 0x50, 0x01};  // nop; jp 0x0150
  std::copy(std::begin(entry), std::end(entry), rom.begin() + 0x100);
  Code code = setup;
  append(code, {
                   0xAF, 0xE0, 0x40,          // xor a; ldh (LCDC),a: off
                   0x3E, kLcdOn, 0xE0, 0x40,  // ld a,kLcdOn; ldh (LCDC),a: on (M-cycle 0)
               });
  const Code wait = delay(delayMCycles);
  code.insert(code.end(), wait.begin(), wait.end());
  code.insert(code.end(), body.begin(), body.end());
  append(code, {0xC3, kDone & 0xFF, kDone >> 8});  // jp kDone
  std::copy(code.begin(), code.end(), rom.begin() + 0x150);
  rom[kDone] = 0x18;  // jr $
  rom[kDone + 1] = 0xFE;
  return rom;
}

// Runs the program until PC reaches kDone and returns the M-cycle, counted
// from the last write that switched the LCD on, at which it got there: one
// past the last M-cycle of the JP to kDone. The bound is one only a hang
// reaches.
inline std::optional<long> runToDone(Core& core) {
  std::uint64_t switchedOnAt = 0;
  core.setWriteCallback([&](std::uint16_t address, std::uint8_t value) {
    // Called before the write's M-cycle goes by.
    if (address == 0xFF40 && (value & 0x80) != 0) switchedOnAt = core.cycles();
    return true;
  });
  constexpr std::uint64_t kBound = 16ull * 4194304;  // 16 emulated seconds
  while (core.registers().pc != kDone && core.cycles() < kBound) core.step();
  core.setWriteCallback(nullptr);
  if (core.registers().pc != kDone) return std::nullopt;
  return static_cast<long>((core.cycles() - switchedOnAt) / 4);
}

}  // namespace travune::vm::gb::test
