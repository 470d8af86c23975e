#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/effect_params.hpp"
#include "engine/render/frame.hpp"

namespace travune {

// A sprite's effects travel with it as parameter records that its shader
// applies while drawing it. A sprite is a lens when any effect of its own or
// of its regions is Below-scope: its art then only marks where its effects
// change the scene beneath it.
bool isSpriteLens(const Sprite& sprite);

// The records of an ordinary sprite: its own effects that count, then the
// effects of its polygon regions that can run confined to a region
// (stencil, colour fill, gleam, saturation, Bloom and kinds past the list),
// with each region's amount clamped to 0..1.
std::vector<EffectParams> spriteLayerEffects(const Sprite& sprite);

// The records of a lens: its own Below-scope effects of the kinds a lens
// runs, then the Below-scope stencil, colour fill, gleam, saturation and
// Bloom effects of its polygon regions.
std::vector<EffectParams> spriteBelowEffects(const Sprite& sprite);

// What a lens draws with.
struct BelowEffects {
  std::vector<EffectParams> records;
  std::uint32_t customSlot = 0;  // the custom shader's handle + 1, or 0: the built-in lens
};

// A lens's records. A lens runs a Custom effect of its own only through the
// scene-read variant of its shader; nothing registers custom shaders, so
// there is none and the lens keeps its built-in records, with a warning.
BelowEffects resolveBelowCustom(const Sprite& sprite);

// A sprite's records as its layer draws it, with everything that cannot run
// on it logged (SDL's log, every time) and left out.
struct SpriteEffectList {
  bool lens = false;
  std::vector<EffectParams> records;
  std::uint32_t customSlot = 0;  // lens only
};

// Classifies the sprite and builds its records: none for plain art (no
// effect that counts), a lens's by resolveBelowCustom, an ordinary sprite's
// by spriteLayerEffects with every Custom effect of its own switched off
// (kind 0), as none can run inline. Logs curve regions, region effects that
// only run on a whole sprite, the Layer-scope effects a lens ignores and the
// Custom effects that are skipped.
SpriteEffectList compileSpriteEffects(const Sprite& sprite);

}  // namespace travune
