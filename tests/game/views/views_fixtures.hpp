#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/silhouette.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::test {

// Textures as if loaded, with ids that say where they came from: sheets 10
// (font), 11 (title), 12 (gameplay), 13 (sprite), 14 (glyphs); entry k of
// built-in set i is 1000 + 10 i + k, of the custom set 2000 + k and of the
// rotation set 3000 + k.
inline render::GameTextures labelledTextures() {
  render::GameTextures textures;
  textures.fontSheet = 10;
  textures.titleSheet = 11;
  textures.gameplaySheet = 12;
  textures.spriteSheet = 13;
  textures.glyphSheet = 14;
  for (std::size_t k = 0; k < render::kShadeSetEntries; ++k) {
    for (std::size_t i = 0; i < render::kBuiltinPaletteCount; ++i) {
      textures.builtinSets[i][k] = static_cast<travune::PaletteId>(1000 + 10 * i + k);
    }
    textures.customSet[k] = static_cast<travune::PaletteId>(2000 + k);
    textures.rotationSet[k] = static_cast<travune::PaletteId>(3000 + k);
  }
  textures.customRamp = render::kGreyShadeRamp;
  textures.rotationRamp = render::kGreyShadeRamp;
  return textures;
}

// A stand-in for the renderer's outline of a sprite, for tests without a
// renderer: every pixel counts as opaque, so the outline is the sprite's
// whole box, placed as the renderer places its outlines.
inline travune::RegionShape fullBoxSilhouette(travune::Sprite const& sprite, std::int32_t,
                                              std::uint8_t projectToLayer, std::uint8_t) {
  const auto w = static_cast<float>(sprite.width);
  const auto h = static_cast<float>(sprite.height);
  const travune::Vec2 box[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  return travune::silhouetteShape(sprite, box, projectToLayer);
}

}  // namespace vastrel::test
