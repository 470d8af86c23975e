#include "engine/vm/gb/ppu_scanline.hpp"

#include <algorithm>
#include <bitset>

namespace travune::vm::gb {
namespace {

constexpr std::uint8_t kLcdcBgEnable = 0x01;
constexpr std::uint8_t kLcdcObjEnable = 0x02;
constexpr std::uint8_t kLcdcTallObjects = 0x04;
constexpr std::uint8_t kLcdcBgMapHigh = 0x08;
constexpr std::uint8_t kLcdcUnsignedTiles = 0x10;
constexpr std::uint8_t kLcdcWindowEnable = 0x20;
constexpr std::uint8_t kLcdcWindowMapHigh = 0x40;

constexpr std::uint8_t kAttrBehindBg = 0x80;
constexpr std::uint8_t kAttrFlipY = 0x40;
constexpr std::uint8_t kAttrFlipX = 0x20;
constexpr std::uint8_t kAttrPalette1 = 0x10;

constexpr int kObjectsPerLine = 10;
constexpr int kObjectCount = 40;

// Offset in VRAM of a background or window tile: LCDC bit 4 picks the
// unsigned block at 0x8000 or the signed one centred on 0x9000.
std::size_t bgTileOffset(std::uint8_t lcdc, std::uint8_t tile) {
  if (lcdc & kLcdcUnsignedTiles) return std::size_t{tile} * 16;
  return static_cast<std::size_t>(0x1000 + static_cast<std::int8_t>(tile) * 16);
}

int pixelOf(std::uint8_t low, std::uint8_t high, int bit) {
  return ((high >> bit) & 1) << 1 | ((low >> bit) & 1);
}

int shadeOf(std::uint8_t palette, int colour) {
  return (palette >> (colour * 2)) & 3;
}

// Colour indices of a run of a 32x32 tile map row, starting at map pixel
// column `mapX` (wrapping at 256) and written to screen columns [from, 160).
void drawMapRow(std::span<const std::uint8_t, 0x2000> vram, std::uint8_t lcdc, std::size_t mapBase,
                int mapY, int mapX, int from, std::array<std::uint8_t, kScanlineWidth>& colours) {
  const std::size_t rowBase = mapBase + static_cast<std::size_t>((mapY >> 3) & 31) * 32;
  const std::size_t tileRow = static_cast<std::size_t>(mapY & 7) * 2;
  int x = from;
  while (x < kScanlineWidth) {
    const int column = mapX & 255;
    const std::uint8_t tile = vram[rowBase + static_cast<std::size_t>(column >> 3)];
    const std::size_t data = bgTileOffset(lcdc, tile) + tileRow;
    const std::uint8_t low = vram[data];
    const std::uint8_t high = vram[data + 1];
    for (int bit = 7 - (column & 7); bit >= 0 && x < kScanlineWidth; --bit, ++x, ++mapX) {
      colours[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(pixelOf(low, high, bit));
    }
  }
}

}  // namespace

LineObjects selectLineObjects(std::span<const std::uint8_t, 0xA0> oam, int ly, bool tallObjects) {
  LineObjects objects;
  const int height = tallObjects ? 16 : 8;
  for (int i = 0; i < kObjectCount && objects.count < kObjectsPerLine; ++i) {
    const int top = oam[static_cast<std::size_t>(i) * 4] - 16;
    if (ly >= top && ly < top + height) {
      objects.index[static_cast<std::size_t>(objects.count++)] = static_cast<std::uint8_t>(i);
    }
  }
  return objects;
}

std::uint32_t pixelTransferCycles(std::span<const std::uint8_t, 0xA0> oam,
                                  const LineObjects& objects, std::uint8_t scx, bool windowShown) {
  // The fetcher throws away SCX % 8 pixels first and restarts for the window.
  std::uint32_t cycles = kMinPixelTransferCycles + (scx & 7u) + (windowShown ? 6u : 0u);
  // Each object fetch stalls the fetcher for six cycles, plus the wait for
  // the background fetch under the object's first pixel to finish, which is
  // paid once per background tile.
  std::bitset<64> tilesWaited;
  for (int i = 0; i < objects.count; ++i) {
    const int x = oam[static_cast<std::size_t>(objects.index[static_cast<std::size_t>(i)]) * 4 + 1];
    if (x >= 168) continue;  // entirely right of the screen: never fetched
    cycles += 6;
    const int position = x + scx;
    const auto tile = static_cast<std::size_t>(position >> 3);
    if (!tilesWaited.test(tile)) {
      tilesWaited.set(tile);
      cycles += static_cast<std::uint32_t>(std::max(0, 5 - (position & 7)));
    }
  }
  return cycles;
}

bool windowCoversLine(std::uint8_t lcdc, std::uint8_t wx) {
  return (lcdc & kLcdcWindowEnable) != 0 && wx <= 166;
}

void renderScanline(std::span<const std::uint8_t, 0x2000> vram,
                    std::span<const std::uint8_t, 0xA0> oam, const LineObjects& objects,
                    const ScanlineInputs& in, std::span<std::uint8_t, kScanlineWidth> shades) {
  // Background and window colour indices before the palette; index 0 is what
  // objects with the behind-background flag show through.
  std::array<std::uint8_t, kScanlineWidth> bg{};
  if (in.lcdc & kLcdcBgEnable) {
    const std::size_t bgMap = (in.lcdc & kLcdcBgMapHigh) ? 0x1C00 : 0x1800;
    drawMapRow(vram, in.lcdc, bgMap, (in.ly + in.scy) & 255, in.scx, 0, bg);
    if (in.windowShown && windowCoversLine(in.lcdc, in.wx)) {
      const std::size_t windowMap = (in.lcdc & kLcdcWindowMapHigh) ? 0x1C00 : 0x1800;
      const int left = in.wx - 7;
      const int from = std::max(0, left);
      drawMapRow(vram, in.lcdc, windowMap, in.windowLine, from - left, from, bg);
    }
  }
  for (int x = 0; x < kScanlineWidth; ++x) {
    shades[static_cast<std::size_t>(x)] =
        static_cast<std::uint8_t>(shadeOf(in.bgp, bg[static_cast<std::size_t>(x)]));
  }
  if (!(in.lcdc & kLcdcObjEnable) || objects.count == 0) return;

  // On DMG the object with the smaller X wins, and on equal X the earlier one
  // in OAM; a winning object's transparent pixels let the next one through.
  std::array<std::uint8_t, kObjectsPerLine> order{};
  std::copy_n(objects.index.begin(), objects.count, order.begin());
  std::stable_sort(order.begin(), order.begin() + objects.count,
                   [&](std::uint8_t a, std::uint8_t b) {
                     return oam[std::size_t{a} * 4 + 1] < oam[std::size_t{b} * 4 + 1];
                   });

  const bool tall = (in.lcdc & kLcdcTallObjects) != 0;
  const int height = tall ? 16 : 8;
  std::array<std::uint8_t, kScanlineWidth> taken{};
  for (int i = 0; i < objects.count; ++i) {
    const std::size_t entry = std::size_t{order[static_cast<std::size_t>(i)]} * 4;
    const int top = oam[entry] - 16;
    const int left = oam[entry + 1] - 8;
    std::uint8_t tile = oam[entry + 2];
    const std::uint8_t attributes = oam[entry + 3];
    if (tall) tile &= 0xFE;
    int row = in.ly - top;
    if (attributes & kAttrFlipY) row = height - 1 - row;
    const std::size_t data = std::size_t{tile} * 16 + static_cast<std::size_t>(row) * 2;
    const std::uint8_t low = vram[data];
    const std::uint8_t high = vram[data + 1];
    const std::uint8_t palette = (attributes & kAttrPalette1) ? in.obp1 : in.obp0;
    for (int px = 0; px < 8; ++px) {
      const int x = left + px;
      if (x < 0 || x >= kScanlineWidth) continue;
      const auto column = static_cast<std::size_t>(x);
      if (taken[column]) continue;
      const int colour = pixelOf(low, high, (attributes & kAttrFlipX) ? px : 7 - px);
      if (colour == 0) continue;
      taken[column] = 1;
      if ((attributes & kAttrBehindBg) && bg[column] != 0) continue;
      shades[column] = static_cast<std::uint8_t>(shadeOf(palette, colour));
    }
  }
}

}  // namespace travune::vm::gb
