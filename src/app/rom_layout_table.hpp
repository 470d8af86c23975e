#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vastrel {

// The one ROM size the extraction accepts; every offset below lies inside it.
inline constexpr std::size_t kRomSize = 32768;

// One graphics sheet stored in the ROM as a run of Game Boy tiles.
struct SheetSpec {
  std::string_view fileName;
  std::uint16_t romOffset = 0;
  std::uint16_t tileCount = 0;
  // 1: two bits a pixel (16 bytes a tile); 0: one bit (8 bytes a tile).
  std::uint8_t twoBitsPerPixel = 0;
};

// The sheets in extraction order.
inline constexpr std::array<SheetSpec, 4> romSheets{{
    {"font.png", 0x415F, 39, 0},
    {"copyrightandtitlescreen.png", 0x4297, 119, 1},
    {"configandgameplay.png", 0x323F, 197, 1},
    {"multiplayerandburan.png", 0x55AC, 207, 1},
}};

// Where the sheets are written, below the asset root.
inline constexpr std::string_view kSheetFolder = "assets/gfx/default/";

// The sound driver is the ROM's tail, loaded by the game at this same
// address, and written unchanged.
inline constexpr std::size_t kSoundDriverOffset = 0x6480;
inline constexpr std::size_t kSoundDriverSize = kRomSize - kSoundDriverOffset;
inline constexpr std::string_view kSoundDriverPath = "assets/audio/default/sound_driver.bin";

}  // namespace vastrel
