#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// The DMG video unit: LCD registers, mode timing with its interrupts, VRAM and
// OAM access blocking, and a scanline renderer into a caller-owned 32-bit
// buffer.
class Ppu {
 public:
  static constexpr int kWidth = 160, kHeight = 144;

  Ppu();  // the state the boot ROM leaves (LCDC 0x91, BGP 0xFC, LCD on)

  std::span<std::uint8_t> vram();  // 8 KiB, direct access
  std::span<std::uint8_t> oam();   // 160 bytes, direct access

  // CPU bus access 0x8000-0x9FFF; reads 0xFF and ignores writes while the PPU blocks it.
  std::uint8_t readVram(std::uint16_t address) const;
  void writeVram(std::uint16_t address, std::uint8_t value);
  // CPU bus access 0xFE00-0xFE9F; reads 0xFF and ignores writes while the PPU blocks it.
  std::uint8_t readOam(std::uint16_t address) const;
  void writeOam(std::uint16_t address, std::uint8_t value);
  void dmaWriteOam(std::uint8_t index, std::uint8_t value);  // OAM DMA; the bus owns its timing
  bool dmaBlocksOam() const;

  std::uint8_t readRegister(std::uint16_t address) const;  // 0xFF40-0xFF45, 0xFF47-0xFF4B
  void writeRegister(std::uint16_t address, std::uint8_t value);

  // Returns the interrupt requests raised: bit 0 VBlank, bit 1 STAT.
  std::uint8_t advance(std::uint32_t cycles);
  // A lower bound on the cycles before advance could raise an interrupt or
  // change a readable register.
  std::uint32_t cyclesUntilNextEvent() const;

  void setRenderingEnabled(bool on);           // pixels are produced only while enabled
  void setPixelBuffer(std::uint32_t* pixels);  // kWidth x kHeight, caller-owned; nullptr = none
  void setRgbEncoder(
      std::function<std::uint32_t(std::uint8_t r, std::uint8_t g, std::uint8_t b)> encoder);
  // type 0: a rendered frame; 1: a blank frame while the LCD is off;
  // 3: a frame that was not rendered (rendering disabled).
  void setVblankCallback(std::function<void(int type)> callback);

  void save(StateWriter& out) const;
  void load(StateReader& in);

 private:
  std::array<std::uint8_t, 0x2000> vram_{};
  std::array<std::uint8_t, 0xA0> oam_{};
  std::array<std::uint8_t, 12> registers_{};
  bool renderingEnabled_ = false;
  std::uint32_t* pixels_ = nullptr;
  std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> encoder_;
  std::function<void(int)> vblankCallback_;
};

}  // namespace travune::vm::gb
