#include "engine/vm/gb/ppu.hpp"

#include <utility>

namespace travune::vm::gb {

Ppu::Ppu() {
  registers_[0] = 0x91;
  registers_[7] = 0xFC;
}

std::span<std::uint8_t> Ppu::vram() {
  return vram_;
}
std::span<std::uint8_t> Ppu::oam() {
  return oam_;
}

std::uint8_t Ppu::readVram(std::uint16_t address) const {
  return vram_[address & 0x1FFF];
}
void Ppu::writeVram(std::uint16_t address, std::uint8_t value) {
  vram_[address & 0x1FFF] = value;
}
std::uint8_t Ppu::readOam(std::uint16_t address) const {
  const unsigned index = address - 0xFE00u;
  return index < oam_.size() ? oam_[index] : 0xFF;
}
void Ppu::writeOam(std::uint16_t address, std::uint8_t value) {
  const unsigned index = address - 0xFE00u;
  if (index < oam_.size()) oam_[index] = value;
}
void Ppu::dmaWriteOam(std::uint8_t index, std::uint8_t value) {
  if (index < oam_.size()) oam_[index] = value;
}
bool Ppu::dmaBlocksOam() const {
  return false;
}

std::uint8_t Ppu::readRegister(std::uint16_t address) const {
  const unsigned index = address - 0xFF40u;
  return index < registers_.size() ? registers_[index] : 0xFF;
}
void Ppu::writeRegister(std::uint16_t address, std::uint8_t value) {
  const unsigned index = address - 0xFF40u;
  if (index < registers_.size()) registers_[index] = value;
}

std::uint8_t Ppu::advance(std::uint32_t) {
  return 0;
}
std::uint32_t Ppu::cyclesUntilNextEvent() const {
  return 4;
}

void Ppu::setRenderingEnabled(bool on) {
  renderingEnabled_ = on;
}
void Ppu::setPixelBuffer(std::uint32_t* pixels) {
  pixels_ = pixels;
}
void Ppu::setRgbEncoder(
    std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> encoder) {
  encoder_ = std::move(encoder);
}
void Ppu::setVblankCallback(std::function<void(int)> callback) {
  vblankCallback_ = std::move(callback);
}

void Ppu::save(StateWriter& out) const {
  out.bytes(vram_.data(), vram_.size());
  out.bytes(oam_.data(), oam_.size());
  out.bytes(registers_.data(), registers_.size());
}
void Ppu::load(StateReader& in) {
  in.bytes(vram_.data(), vram_.size());
  in.bytes(oam_.data(), oam_.size());
  in.bytes(registers_.data(), registers_.size());
}

}  // namespace travune::vm::gb
