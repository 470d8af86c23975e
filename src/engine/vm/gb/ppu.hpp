#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/vm/gb/oam_corruption.hpp"
#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// The DMG video unit: the LCD registers, the mode timing of each line with
// the VBlank and STAT interrupts, VRAM and OAM blocking, and a scanline
// renderer into a caller-owned buffer of 32-bit pixels.
//
// Time moves only through advance(); every other call acts at the current
// point. A register write that raises a STAT interrupt (an LYC change, the
// DMG STAT write glitch, switching the LCD on) reports it in the result of
// the next advance() call, so advance(0) collects it at once.
class Ppu {
 public:
  static constexpr int kWidth = 160, kHeight = 144;
  static constexpr std::uint32_t kCyclesPerLine = 456;
  static constexpr std::uint32_t kLinesPerFrame = 154;
  static constexpr std::uint32_t kCyclesPerFrame = kCyclesPerLine * kLinesPerFrame;  // 70224

  static constexpr int kFrameRendered = 0;
  static constexpr int kFrameBlank = 1;        // LCD off, or the first frame after switching it on
  static constexpr int kFrameNotRendered = 3;  // rendering was off (or no buffer) for part of it

  Ppu();  // the state the boot ROM leaves (LCDC 0x91, BGP 0xFC, in VBlank on the last line)

  std::span<std::uint8_t> vram();  // 8 KiB, direct access
  std::span<std::uint8_t> oam();   // 160 bytes, direct access

  // CPU bus access 0x8000-0x9FFF: reads 0xFF and drops writes during mode 3.
  std::uint8_t readVram(std::uint16_t address) const;
  void writeVram(std::uint16_t address, std::uint8_t value);
  // CPU bus access 0xFE00-0xFE9F: reads 0xFF and drops writes during modes 2 and 3.
  std::uint8_t readOam(std::uint16_t address) const;
  void writeOam(std::uint16_t address, std::uint8_t value);
  void dmaWriteOam(std::uint8_t index, std::uint8_t value);  // OAM DMA; the bus owns its timing
  // The DMG's OAM corruption, on the row the OAM scan reads in the M-cycle
  // starting now; nothing outside the scan.
  void corruptOam(OamCorruption kind);
  bool dmaBlocksOam() const;  // always false: the bus knows when a DMA runs

  std::uint8_t readRegister(std::uint16_t address) const;  // 0xFF40-0xFF45, 0xFF47-0xFF4B
  void writeRegister(std::uint16_t address, std::uint8_t value);

  // Returns the interrupt requests raised: bit 0 VBlank, bit 1 STAT.
  std::uint8_t advance(std::uint32_t cycles);
  // A lower bound on the cycles before advance could raise an interrupt or
  // change a readable register (0 while a write's interrupt waits).
  std::uint32_t cyclesUntilNextEvent() const;

  void setRenderingEnabled(bool on);           // pixels are produced only while enabled
  void setPixelBuffer(std::uint32_t* pixels);  // kWidth x kHeight, caller-owned; nullptr = none
  // Asked once, when set, for the four DMG shades (0xFF, 0xAA, 0x55, 0x00 in
  // every component); without one, pixels are the bytes R, G, B, 0xFF.
  void setRgbEncoder(
      std::function<std::uint32_t(std::uint8_t r, std::uint8_t g, std::uint8_t b)> encoder);
  // Called at the start of each VBlank (and once per frame time while the LCD
  // is off) with kFrameRendered, kFrameBlank or kFrameNotRendered.
  void setVblankCallback(std::function<void(int type)> callback);

  // Always the same number of bytes; load throws std::invalid_argument for a
  // value the unit could never hold and changes nothing then.
  void save(StateWriter& out) const;
  void load(StateReader& in);

 private:
  bool lcdOn() const { return (lcdc_ & 0x80) != 0; }
  std::uint8_t ly() const;
  bool coincidence() const { return ly() == lyc_; }
  bool validTiming() const;
  bool canRender() const { return renderingEnabled_ && pixels_ != nullptr; }
  std::uint32_t nextBoundary() const;
  std::uint8_t reachBoundary();
  std::uint8_t startLine();
  void startPixelTransfer();
  std::uint8_t startVblank();
  void advanceWhileOff(std::uint32_t cycles);
  void switchLcd(bool on);
  bool statSignal(bool extraOamSource) const;
  std::uint8_t updateStatLine(bool extraOamSource = false);
  void deliverFrame(int type);
  void fillBlank();

  std::array<std::uint8_t, 0x2000> vram_{};
  std::array<std::uint8_t, 0xA0> oam_{};

  // Registers.
  std::uint8_t lcdc_ = 0x91;
  std::uint8_t statEnables_ = 0;  // STAT bits 3-6
  std::uint8_t scy_ = 0;
  std::uint8_t scx_ = 0;
  std::uint8_t lyc_ = 0;
  std::uint8_t bgp_ = 0xFC;
  std::uint8_t obp0_ = 0xFF;
  std::uint8_t obp1_ = 0xFF;
  std::uint8_t wy_ = 0;
  std::uint8_t wx_ = 0;

  // Timing.
  std::uint8_t line_ = 153;             // the line being scanned, 0-153
  std::uint32_t lineCycle_ = 400;       // cycles into the line, 0-455
  std::uint8_t mode_ = 1;               // 0 HBlank, 1 VBlank, 2 OAM scan, 3 pixel transfer
  std::uint32_t transferCycles_ = 172;  // length of this line's mode 3
  bool statLine_ = false;               // the ORed STAT interrupt sources, for edge detection
  bool windowTriggered_ = false;        // WY matched LY during this frame
  std::uint8_t windowLine_ = 0;         // the window's own line counter
  bool blankFrame_ = false;             // the first frame after switching the LCD on shows nothing
  bool startupLine_ = false;            // the first line after switching on: short, no OAM scan
  std::uint32_t offCycles_ = 0;         // cycles since the last blank frame while the LCD is off
  std::uint8_t pendingInterrupts_ = 0;

  // Output; not machine state.
  bool renderingEnabled_ = false;
  bool frameComplete_ = false;  // every line of this frame was rendered
  std::uint32_t* pixels_ = nullptr;
  std::array<std::uint32_t, 4> shadeColours_{};
  std::function<void(int)> vblankCallback_;
};

}  // namespace travune::vm::gb
