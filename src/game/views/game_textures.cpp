/*
 * Uploads the sheets and shade palettes the views draw with, and maps palette ids to them. A set
 * comes from one shade ramp: windowColours expands the ramp into the window colour list, and each
 * set entry uploads one slice of that list as its own palette. loadGameTextures creates every set
 * once. The custom and rotation sets start grey and are later recoloured in place, recording the
 * ramp they show so that shadeRampFor reports the colours actually uploaded.
 */
#include "game/views/game_textures.hpp"

#include <algorithm>
#include <span>

#include "game/builtin_shade_ramps_table.hpp"
#include "game/views/glyph_sheet_table.hpp"

namespace vastrel::render {
namespace {

using ColourList = std::array<travune::Rgba8, kShadeWindowColours.size()>;

travune::Rgba8 toRgba8(std::array<std::uint8_t, 4> const& colour) {
  return {colour[0], colour[1], colour[2], colour[3]};
}

// The 26 colours the nine palettes of a set are windows of.
ColourList windowColours(ShadeRamp const& ramp) {
  ColourList colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint8_t shade = kShadeWindowColours[i];
    // Each window colour names a shade of the ramp; kClearShade instead yields a
    // default-constructed Rgba8 rather than a ramp colour.
    colours[i] = shade == kClearShade ? travune::Rgba8{} : toRgba8(ramp.colours[shade]);
  }
  return colours;
}

std::span<const travune::Rgba8> window(ColourList const& colours, ShadeWindow const& w) {
  // The span points into the caller's list, so it is used only while that local list lives, within
  // one upload or update call.
  return std::span<const travune::Rgba8>(colours).subspan(w.first, w.count);
}

ShadeRamp const& builtinRamp(std::uint8_t paletteId) {
  // Ids above kLastBuiltinPalette clamp to the last built-in ramp, so an id of 200 reads that
  // ramp.
  return builtinShadeRamps[std::min(paletteId, kLastBuiltinPalette)];
}

}  // namespace

GameTextures loadGameTextures(TextureUploads& uploads) {
  GameTextures textures{};
  textures.fontSheet = uploads.uploadAtlasAsset(kFontSheetPath);
  textures.titleSheet = uploads.uploadAtlasAsset(kTitleSheetPath);
  textures.gameplaySheet = uploads.uploadAtlasAsset(kGameplaySheetPath);
  textures.spriteSheet = uploads.uploadAtlasAsset(kSpriteSheetPath);
  textures.glyphSheet = uploads.uploadAtlas(kGlyphSheetPixels, kGlyphSheetWidth, kGlyphSheetHeight);
  for (std::size_t i = 0; i < kBuiltinPaletteCount; ++i) {
    textures.builtinSets[i] = uploadShadePaletteSet(uploads, builtinShadeRamps[i]);
  }
  // The ramp is recorded before the upload, so the stored ramp and the set's colours agree from
  // the start.
  textures.customRamp = kGreyShadeRamp;
  textures.customSet = uploadShadePaletteSet(uploads, textures.customRamp);
  textures.rotationRamp = kGreyShadeRamp;
  textures.rotationSet = uploadShadePaletteSet(uploads, textures.rotationRamp);
  return textures;
}

ShadePaletteSet uploadShadePaletteSet(TextureUploads& uploads, ShadeRamp const& ramp) {
  const ColourList colours = windowColours(ramp);
  ShadePaletteSet set{};
  for (std::size_t entry = 0; entry < kShadeSetEntries; ++entry) {
    set[entry] = uploads.uploadPalette(window(colours, kShadeWindows[entry]));
  }
  return set;
}

void updateShadePaletteSet(TextureUploads& uploads, ShadePaletteSet const& set, ShadeRamp& shown,
                           ShadeRamp const& ramp) {
  const ColourList colours = windowColours(ramp);
  for (std::size_t entry = 0; entry < kShadeSetEntries; ++entry) {
    // Existing palette ids are rewritten rather than replaced, so the set's ids, and layers
    // already naming them, stay the same.
    uploads.updatePalette(set[entry], window(colours, kShadeWindows[entry]));
  }
  shown = ramp;
}

void applyCustomRamp(TextureUploads& uploads, GameTextures& textures, ShadeRamp const& ramp) {
  updateShadePaletteSet(uploads, textures.customSet, textures.customRamp, ramp);
}

void applyRotationRamp(TextureUploads& uploads, GameTextures& textures, ShadeRamp const& ramp) {
  updateShadePaletteSet(uploads, textures.rotationSet, textures.rotationRamp, ramp);
}

ShadePaletteSet const& shadePaletteSetFor(GameTextures const& textures, std::uint8_t paletteId) {
  // Ids 80 and 81 are tested before the clamp, which would otherwise send them to the last
  // built-in set.
  if (paletteId == kCustomPaletteId) return textures.customSet;
  if (paletteId == kRotationPaletteId) return textures.rotationSet;
  return textures.builtinSets[std::min(paletteId, kLastBuiltinPalette)];
}

ShadeColours shadeRampFor(GameTextures const& textures, std::uint8_t paletteId) {
  if (paletteId == kCustomPaletteId) return textures.customRamp.colours;
  if (paletteId == kRotationPaletteId) return textures.rotationRamp.colours;
  return builtinRamp(paletteId).colours;
}

}  // namespace vastrel::render
