#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/render/gpu/renderer.hpp"
#include "game/palette_model.hpp"
#include "game/shade_ramp.hpp"
#include "game/views/shade_windows_table.hpp"
#include "game/views/texture_uploads.hpp"

namespace vastrel::render {

// The asset paths of the four sheets extracted from the player's ROM.
inline constexpr std::string_view kFontSheetPath = "assets/gfx/default/font.png";
inline constexpr std::string_view kTitleSheetPath =
    "assets/gfx/default/copyrightandtitlescreen.png";
inline constexpr std::string_view kGameplaySheetPath = "assets/gfx/default/configandgameplay.png";
inline constexpr std::string_view kSpriteSheetPath = "assets/gfx/default/multiplayerandburan.png";

// A palette id names a colour set: 0..79 the built-in sets, 80 the player's
// custom palette, 81 the running palette rotation. Any other value reads as 79.
inline constexpr std::size_t kBuiltinPaletteCount = kLastBuiltinPalette + 1;

// Nine palettes made from one shade ramp, one for each way a four-shade
// picture is drawn; the entries below say which.
using ShadePaletteSet = std::array<travune::PaletteId, kShadeSetEntries>;

namespace shade_entry {
inline constexpr std::size_t kFontCell = 0;      // 1-bit cells in tile layers
inline constexpr std::size_t kCell = 1;          // 2-bit cells in tile layers
inline constexpr std::size_t kSpare = 2;         // uploaded, never chosen by the resolvers
inline constexpr std::size_t kFontSprite = 3;    // 1-bit sprites; plain text
inline constexpr std::size_t kSprite = 4;        // 2-bit sprites, object palette 0
inline constexpr std::size_t kSpriteAlt = 5;     // 2-bit sprites, object palette 1
inline constexpr std::size_t kDimmedText = 6;    // 1-bit sprites drawn pale
inline constexpr std::size_t kPaleCell = 7;      // 2-bit sprites drawn pale
inline constexpr std::size_t kSelectedText = 8;  // 1-bit sprites in the selection colour
}  // namespace shade_entry

// The four colours a palette id shows, darkest first.
using ShadeColours = decltype(ShadeRamp::colours);

// Everything the views need from the renderer before the first frame: the
// sheet ids and the colour sets. All zero until loadGameTextures fills it; the
// application keeps the one instance for the life of the renderer.
struct GameTextures {
  std::uint16_t fontSheet = 0;
  std::uint16_t titleSheet = 0;
  std::uint16_t gameplaySheet = 0;
  std::uint16_t spriteSheet = 0;
  std::uint16_t glyphSheet = 0;
  std::array<ShadePaletteSet, kBuiltinPaletteCount> builtinSets{};
  ShadePaletteSet customSet{};
  ShadeRamp customRamp{};  // what the custom set shows now, flag included
  ShadePaletteSet rotationSet{};
  ShadeRamp rotationRamp{};  // what the rotation set shows now, flag included
};

// Uploads the four extracted sheets (font, title, gameplay, sprite), the glyph
// sheet, the 80 built-in sets, then the custom and the rotation set, both grey
// at first. A sheet that cannot be read or decoded throws from the upload.
GameTextures loadGameTextures(TextureUploads& uploads);

// Nine new palettes from one ramp.
ShadePaletteSet uploadShadePaletteSet(TextureUploads& uploads, ShadeRamp const& ramp);

// Rewrites the nine palettes of an uploaded set in place, so everything that
// names them changes colour, and records the ramp (all 17 bytes) in `shown`.
void updateShadePaletteSet(TextureUploads& uploads, ShadePaletteSet const& set, ShadeRamp& shown,
                           ShadeRamp const& ramp);

// The live sets: palette id 80 shows the custom palette, 81 the rotation.
void applyCustomRamp(TextureUploads& uploads, GameTextures& textures, ShadeRamp const& ramp);
void applyRotationRamp(TextureUploads& uploads, GameTextures& textures, ShadeRamp const& ramp);

ShadePaletteSet const& shadePaletteSetFor(GameTextures const& textures, std::uint8_t paletteId);
ShadeColours shadeRampFor(GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
