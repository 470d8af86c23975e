#include "engine/vm/gb/apu.hpp"

#include <algorithm>
#include <utility>

namespace travune::vm::gb {

Apu::Apu() {}

std::uint8_t Apu::read(std::uint16_t address) const {
  if (address < 0xFF10 || address > 0xFF3F) return 0xFF;
  return registers_[address - 0xFF10];
}

void Apu::write(std::uint16_t address, std::uint8_t value) {
  if (address < 0xFF10 || address > 0xFF3F) return;
  registers_[address - 0xFF10] = value;
}

void Apu::advance(std::uint32_t) {}

void Apu::frameSequencerClock() {}

void Apu::setSampleRate(std::uint32_t rate) {
  sampleRate_ = rate;
}

void Apu::setSampleCallback(std::function<void(std::int16_t, std::int16_t)> callback) {
  sampleCallback_ = std::move(callback);
}

void Apu::save(StateWriter& out) const {
  out.bytes(registers_, sizeof registers_);
}

void Apu::load(StateReader& in) {
  in.bytes(registers_, sizeof registers_);
}

void Apu::saveOutputState(std::span<std::uint8_t, kOutputStateSize> out) const {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
}

void Apu::loadOutputState(std::span<const std::uint8_t, kOutputStateSize>) {}

}  // namespace travune::vm::gb
