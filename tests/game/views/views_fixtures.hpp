#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace vastrel::test
