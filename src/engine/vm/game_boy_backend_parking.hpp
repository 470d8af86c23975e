#pragma once

#include <array>
#include <cstdint>

#include "engine/vm/game_boy_core_bridge.hpp"

namespace travune::vm {

// Plants the parking instruction jr -2 (a 12-cycle jump to itself) at the
// landing address 0xFFFD-0xFFFE for its lifetime, and puts the two high-RAM
// bytes it covered back on every way out, an exception from a sink included.
class ParkingBytes {
 public:
  explicit ParkingBytes(GameBoyCoreBridge& bridge) : bridge_(bridge) {
    const auto hram = bridge_.directAccess(GameBoyCoreBridge::Memory::Hram);
    saved_ = {hram[kOffset], hram[kOffset + 1]};
    hram[kOffset] = 0x18;
    hram[kOffset + 1] = 0xFE;
  }
  ~ParkingBytes() {
    const auto hram = bridge_.directAccess(GameBoyCoreBridge::Memory::Hram);
    hram[kOffset] = saved_[0];
    hram[kOffset + 1] = saved_[1];
  }
  ParkingBytes(const ParkingBytes&) = delete;
  ParkingBytes& operator=(const ParkingBytes&) = delete;

 private:
  static constexpr std::size_t kOffset = 0xFFFD - 0xFF80;
  GameBoyCoreBridge& bridge_;
  std::array<std::uint8_t, 2> saved_{};
};

// Keeps the CPU's registers and its wait (HALT, STOP) as they are at
// construction and loads them back on every way out, so a guest that waited
// for an interrupt still waits for it after a host run borrowed the CPU.
class RestoredCpu {
 public:
  explicit RestoredCpu(GameBoyCoreBridge& bridge)
      : bridge_(bridge), registers_(bridge.registers()), wait_(bridge.wait()) {}
  ~RestoredCpu() {
    bridge_.setRegisters(registers_);
    bridge_.setWait(wait_);
  }
  RestoredCpu(const RestoredCpu&) = delete;
  RestoredCpu& operator=(const RestoredCpu&) = delete;

  const RegisterSet& registers() const { return registers_; }

 private:
  GameBoyCoreBridge& bridge_;
  RegisterSet registers_;
  GameBoyCoreBridge::CpuWait wait_;
};

// Counts a host call on the engine's own stack for its lifetime.
class EngineCallScope {
 public:
  explicit EngineCallScope(int& depth) : depth_(depth) { ++depth_; }
  ~EngineCallScope() { --depth_; }
  EngineCallScope(const EngineCallScope&) = delete;
  EngineCallScope& operator=(const EngineCallScope&) = delete;

 private:
  int& depth_;
};

}  // namespace travune::vm
