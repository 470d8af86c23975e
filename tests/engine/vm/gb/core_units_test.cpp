// The units as the machine wires them: video interrupts and frames, OAM DMA
// and the joypad.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// Builds a 32 KiB ROM of zeros with `code` placed at 0x100, where execution starts, and loads it
// into a fresh core.
Core coreWithCode(const std::vector<std::uint8_t>& code) {
  std::vector<std::uint8_t> rom(0x8000, 0x00);
  std::copy(code.begin(), code.end(), rom.begin() + 0x100);
  Core core;
  core.loadRom(rom);
  return core;
}

// Steps until the cycle count reaches the target, so the last step can carry the count past
// `cycles`.
void runCycles(Core& core, std::uint64_t cycles) {
  const std::uint64_t end = core.cycles() + cycles;
  while (core.cycles() < end) core.step();
}

TEST(VideoWiring, VblankInterruptWakesAHaltedCpuOncePerFrame) {
  Core core = coreWithCode({0x76, 0x18, 0xFD});  // HALT; JR -3 (back to HALT)
  // Only bit 0 of IE (the vertical-blank request) is enabled, so nothing else can end the HALT.
  core.busWrite(0xFFFF, 0x01);
  core.busWrite(0xFF0F, 0x00);
  int wakes = 0;
  bool wasHalted = false;
  const std::uint64_t start = core.cycles();
  // A frame is 70224 T-cycles, so ten frames should give about ten wakes; the bounds leave one
  // either way for where the run starts and ends in the frame.
  while (core.cycles() - start < 10 * 70224) {
    core.step();
    if (wasHalted && !core.halted()) {
      ++wakes;
      core.busWrite(0xFF0F, 0x00);  // IME is off: clear the request by hand
    }
    // A wake counts only when the CPU was halted after the previous step and is running after this
    // one.
    wasHalted = core.halted();
  }
  EXPECT_GE(wakes, 9);
  EXPECT_LE(wakes, 11);
}

TEST(VideoWiring, OneFrameCallbackPerFrameWhateverTheRendering) {
  for (const bool disabled : {true, false}) {
    Core core = coreWithCode({0x18, 0xFE});
    std::vector<std::uint32_t> pixels(Core::kScreenWidth * Core::kScreenHeight);
    core.setPixelBuffer(pixels.data());
    // Packs each colour as 0xFF in the top byte, then blue, green and red, with red in the low
    // byte.
    core.setRgbEncoder([](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
      return 0xFF000000u | b << 16 | g << 8 | r;
    });
    std::vector<int> types;
    core.setVblankCallback([&](int type) { types.push_back(type); });
    core.setRenderingDisabled(disabled);
    // 4194304 T-cycles make one second, 4194304 / 70224 ≈ 59.7 frames, so 59 or 60 callbacks.
    runCycles(core, 4194304);
    EXPECT_GE(types.size(), 59u) << disabled;
    EXPECT_LE(types.size(), 60u) << disabled;
    for (const int type : types) EXPECT_EQ(type, disabled ? kVblankSkipped : kVblankRendered);
  }
}

TEST(OamDmaWiring, CopiesOneHundredSixtyBytesAndClosesOamMeanwhile) {
  Core core = coreWithCode({0x00});
  // One source in work RAM and one in ROM; the value written to 0xFF46 is the source's high byte,
  // so each copies source to source + 0x9F.
  for (const std::uint16_t source : {0xC100, 0x0200}) {
    core.reset();
    std::uint8_t* wram = core.directAccess(MemoryRegion::Wram).data;
    std::uint8_t* rom = core.directAccess(MemoryRegion::Rom).data;
    for (int i = 0; i < 160; ++i) {
      if (source >= 0xC000) {
        wram[source - 0xC000 + i] = static_cast<std::uint8_t>(i + 1);
      } else {
        rom[source + i] = static_cast<std::uint8_t>(i + 1);
      }
    }
    core.busWrite(0xFF40, 0x00);  // LCD off: OAM is open to the CPU but for the DMA
    // Code in high RAM: LD A,(0xFE00) while the transfer runs.
    std::uint8_t* hram = core.directAccess(MemoryRegion::Hram).data;
    const std::uint8_t code[] = {0xFA, 0x00, 0xFE};
    std::copy(std::begin(code), std::end(code), hram);
    core.registers().pc = 0xFF80;
    core.busWrite(0xFF46, static_cast<std::uint8_t>(source >> 8));
    core.step();
    EXPECT_EQ(core.registers().a, 0xFF) << "OAM reads 0xFF during the transfer";
    // 160 bytes at one per M-cycle is 640 T-cycles, plus two M-cycles of margin.
    runCycles(core, 160 * 4 + 8);
    const std::uint8_t* oam = core.directAccess(MemoryRegion::Oam).data;
    for (int i = 0; i < 160; ++i) {
      ASSERT_EQ(oam[i], i + 1) << "source " << source << " byte " << i;
    }
  }
}

TEST(JoypadWiring, SelectedKeysReadLowAndAPressRequestsTheInterrupt) {
  Core core = coreWithCode({0x18, 0xFE});
  EXPECT_EQ(core.directAccess(MemoryRegion::Io).data[0x00], 0xCF) << "as the boot ROM leaves it";
  core.busWrite(0xFF0F, 0x00);
  core.busWrite(0xFF00, 0x20);  // directions
  core.setKeys(kKeyLeft | kKeyA);
  std::uint8_t* io = core.directAccess(MemoryRegion::Io).data;
  // Bits 6-7 read as 1, bit 5 keeps the written selection, and the low nibble is active-low: Left
  // pressed clears bit 1, giving 0x0D.
  EXPECT_EQ(io[0x00], 0xC0 | 0x20 | 0x0D);
  // A key pressed on the selected row drives a line low, which sets the joypad request, bit 4 of
  // IF.
  EXPECT_EQ(io[0x0F] & 0x10, 0x10);
  core.busWrite(0xFF0F, 0x00);
  core.busWrite(0xFF00, 0x10);  // buttons: A is down, so the line falls
  io = core.directAccess(MemoryRegion::Io).data;
  // A clears bit 0 of the button nibble, giving 0x0E.
  EXPECT_EQ(io[0x00], 0xC0 | 0x10 | 0x0E);
  EXPECT_EQ(io[0x0F] & 0x10, 0x10);
  core.busWrite(0xFF0F, 0x00);
  // Right belongs to the directions, which are no longer selected, so no line falls.
  core.setKeys(kKeyLeft | kKeyA | kKeyRight);  // not selected: no request
  EXPECT_EQ(core.directAccess(MemoryRegion::Io).data[0x0F] & 0x10, 0);
}

}  // namespace
}  // namespace travune::vm::gb

namespace travune::vm::gb {
namespace {

// Runs LD A,(address) from high RAM a few M-cycles into a transfer from work RAM.
std::uint8_t readDuringDmaFromWram(std::uint16_t address) {
  Core core = coreWithCode({0x00});
  core.busWrite(0xFF40, 0x00);  // LCD off
  std::uint8_t* wram = core.directAccess(MemoryRegion::Wram).data;
  // wram[0x100] is 0xC100, the start of the source written to 0xFF46 below; 0xC000 itself holds
  // 0x11, so reading 0xA0 there shows the DMA's byte rather than the RAM's.
  for (int i = 0; i < 160; ++i) wram[0x100 + i] = 0xA0;  // what the DMA copies
  wram[0x0000] = 0x11;
  core.directAccess(MemoryRegion::Vram).data[0] = 0x22;
  std::uint8_t* hram = core.directAccess(MemoryRegion::Hram).data;
  hram[0] = 0xFA;
  // The operand of LD A,(nn) is little-endian: low byte first.
  hram[1] = static_cast<std::uint8_t>(address);
  hram[2] = static_cast<std::uint8_t>(address >> 8);
  core.registers().pc = 0xFF80;
  core.busWrite(0xFF46, 0xC1);
  core.step();
  return core.registers().a;
}

TEST(OamDmaWiring, ReadsOnTheSourcesBusSeeTheByteBeingCopied) {
  EXPECT_EQ(readDuringDmaFromWram(0xC000), 0xA0) << "work RAM shares the external bus";
  EXPECT_EQ(readDuringDmaFromWram(0x8000), 0x22) << "video RAM has a bus of its own";
}

}  // namespace
}  // namespace travune::vm::gb
