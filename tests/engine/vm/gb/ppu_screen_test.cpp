// A whole machine draws text: a hand-assembled program copies a few glyph
// tiles into VRAM with the LCD off, lays them out in the background map and
// switches the LCD back on. The frames that follow must show the glyphs, and
// a second machine running the same program must produce the same frames.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// "HELLO", one 8x8 glyph per tile, a byte per row (bit 7 is the left pixel).
constexpr std::array<std::array<std::uint8_t, 8>, 5> kGlyphs = {{
    {0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00},  // H
    {0x7E, 0x40, 0x40, 0x7C, 0x40, 0x40, 0x7E, 0x00},  // E
    {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7E, 0x00},  // L
    {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7E, 0x00},  // L
    {0x3C, 0x42, 0x42, 0x42, 0x42, 0x42, 0x3C, 0x00},  // O
}};
constexpr std::uint16_t kFontAddress = 0x0200;
constexpr int kTextColumn = 2, kTextRow = 2;  // map cell of the first glyph

std::vector<std::uint8_t> textProgram() {
  std::vector<std::uint8_t> rom(0x8000, 0x00);                       // ROM only, no cartridge RAM
  const std::vector<std::uint8_t> entry = {0x00, 0xC3, 0x50, 0x01};  // nop; jp 0x0150
  std::copy(entry.begin(), entry.end(), rom.begin() + 0x100);
  const std::uint8_t fontBytes = kGlyphs.size() * 16;
  const std::uint16_t mapCell = 0x9800 + kTextRow * 32 + kTextColumn;
  const std::vector<std::uint8_t> program = {
      0xF3,  // di
      0xF0,
      0x44,  // wait: ldh a, [LY]
      0xFE,
      0x90,  // cp 144
      0x38,
      0xFA,  // jr c, wait
      0xAF,  // xor a
      0xE0,
      0x40,  // ldh [LCDC], a      ; LCD off in VBlank
      0x21,
      0x00,
      0x80,  // ld hl, 0x8000
      0xAF,  // clear: xor a
      0x22,  // ld [hl+], a
      0x7C,  // ld a, h
      0xFE,
      0xA0,  // cp 0xA0
      0x20,
      0xF9,  // jr nz, clear     ; all of VRAM
      0x21,
      0x10,
      0x80,  // ld hl, 0x8010      ; tile 1
      0x11,
      kFontAddress & 0xFF,
      kFontAddress >> 8,  // ld de, font
      0x06,
      fontBytes,  // ld b, bytes
      0x1A,       // copy: ld a, [de]
      0x22,       // ld [hl+], a
      0x13,       // inc de
      0x05,       // dec b
      0x20,
      0xFA,  // jr nz, copy
      0x21,
      static_cast<std::uint8_t>(mapCell & 0xFF),
      static_cast<std::uint8_t>(mapCell >> 8),
      0x3E,
      0x01,  // ld a, 1
      0x06,
      static_cast<std::uint8_t>(kGlyphs.size()),  // ld b, glyphs
      0x22,                                       // place: ld [hl+], a
      0x3C,                                       // inc a
      0x05,                                       // dec b
      0x20,
      0xFB,  // jr nz, place
      0x3E,
      0xE4,  // ld a, 0xE4
      0xE0,
      0x47,  // ldh [BGP], a
      0x3E,
      0x91,  // ld a, 0x91
      0xE0,
      0x40,  // ldh [LCDC], a      ; LCD on, background from 0x8000
      0x18,
      0xFE,  // spin: jr spin
  };
  std::copy(program.begin(), program.end(), rom.begin() + 0x150);
  std::size_t at = kFontAddress;
  for (const auto& glyph : kGlyphs) {
    for (std::uint8_t row : glyph) {
      rom[at++] = row;  // both bit planes set: colour 3
      rom[at++] = row;
    }
  }
  return rom;
}

struct ProgramRun {
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(160 * 144, 0);
  std::vector<int> frameTypes;
  std::vector<std::vector<std::uint32_t>> frames;
};

// Runs the program until `renderedFrames` frames were drawn after the blank
// one that follows switching the LCD on.
ProgramRun runProgram(int renderedFrames) {
  ProgramRun run;
  Core core(Model::Dmg);
  core.loadRom(textProgram());
  core.setRgbEncoder([](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | std::uint32_t{b} << 16 | std::uint32_t{g} << 8 | r;
  });
  core.setPixelBuffer(run.pixels.data());
  int afterBlank = -1;
  core.setVblankCallback([&](int type) {
    run.frameTypes.push_back(type);
    if (type == kVblankLcdOff) afterBlank = 0;
    if (type == kVblankRendered && afterBlank >= 0) {
      ++afterBlank;
      run.frames.push_back(run.pixels);
    }
  });
  core.setRenderingDisabled(false);
  std::uint64_t ticks = 0;
  const std::uint64_t limit = 2ull * 70224 * (renderedFrames + 10);
  while (afterBlank < renderedFrames && ticks < limit) ticks += core.step();
  return run;
}

TEST(PpuScreen, AProgramsTextAppearsOnScreen) {
  const ProgramRun run = runProgram(3);
  ASSERT_EQ(run.frames.size(), 3u) << "the program never finished a frame with the LCD on";
  const std::vector<std::uint32_t>& frame = run.frames.back();
  int black = 0;
  for (int y = 0; y < 144; ++y) {
    for (int x = 0; x < 160; ++x) {
      const int column = x - kTextColumn * 8, row = y - kTextRow * 8;
      bool ink = false;
      if (row >= 0 && row < 8 && column >= 0 && column < static_cast<int>(kGlyphs.size()) * 8) {
        ink = (kGlyphs[static_cast<std::size_t>(column / 8)][static_cast<std::size_t>(row)] >>
               (7 - column % 8)) &
              1;
      }
      const std::uint32_t pixel = frame[static_cast<std::size_t>(y) * 160 + x];
      ASSERT_EQ(pixel, ink ? 0xFF000000u : 0xFFFFFFFFu) << "pixel (" << x << ", " << y << ")";
      black += ink;
    }
  }
  EXPECT_GT(black, 40);
}

TEST(PpuScreen, TheSameRunDrawsTheSameFrames) {
  const ProgramRun first = runProgram(4);
  const ProgramRun second = runProgram(4);
  EXPECT_EQ(first.frameTypes, second.frameTypes);
  ASSERT_EQ(first.frames.size(), 4u);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.frames[2], first.frames[3]) << "a still picture stays still";
}

}  // namespace
}  // namespace travune::vm::gb
