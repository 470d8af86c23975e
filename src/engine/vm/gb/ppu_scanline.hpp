#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace travune::vm::gb {

// What one scanline of the DMG picture is drawn from, taken from the video
// registers at the start of the line's pixel transfer.
struct ScanlineInputs {
  std::uint8_t lcdc = 0;
  std::uint8_t scy = 0;
  std::uint8_t scx = 0;
  std::uint8_t bgp = 0;
  std::uint8_t obp0 = 0;
  std::uint8_t obp1 = 0;
  std::uint8_t wx = 0;
  int ly = 0;
  int windowLine = 0;        // the window's own line counter
  bool windowShown = false;  // the window covers part of this line
};

// The objects the OAM scan picked for one line: at most ten, in OAM order.
struct LineObjects {
  std::array<std::uint8_t, 10> index{};
  int count = 0;
};

inline constexpr int kScanlineWidth = 160;
inline constexpr std::uint32_t kMinPixelTransferCycles = 172;

// The OAM scan: the first ten objects whose rows cover line `ly`, objects
// off-screen horizontally included (they still use up a slot).
LineObjects selectLineObjects(std::span<const std::uint8_t, 0xA0> oam, int ly, bool tallObjects);

// The length of the pixel transfer (mode 3) in cycles: 172 plus the fine
// scroll discard, the window restart and the object fetches.
std::uint32_t pixelTransferCycles(std::span<const std::uint8_t, 0xA0> oam,
                                  const LineObjects& objects, std::uint8_t scx, bool windowShown);

// Whether the window covers some of the line for these LCDC and WX values
// once WY has matched in this frame.
bool windowCoversLine(std::uint8_t lcdc, std::uint8_t wx);

// Draws one line as DMG shades 0 (white) to 3 (black) after the palettes.
void renderScanline(std::span<const std::uint8_t, 0x2000> vram,
                    std::span<const std::uint8_t, 0xA0> oam, const LineObjects& objects,
                    const ScanlineInputs& in, std::span<std::uint8_t, kScanlineWidth> shades);

}  // namespace travune::vm::gb
