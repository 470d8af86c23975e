/*
 * Turns a sprite's effects into the parameter records its draw uses, and logs through SDL whatever
 * cannot run. compileSpriteEffects first asks isSpriteLens whether any effect that counts, the
 * sprite's own or a region's, is Below-scope. A lens is then checked by warnLens and gets
 * spriteBelowEffects' records through resolveBelowCustom, with custom slot 0. Any other sprite
 * with an effect that counts is checked by warnSpriteRegions and gets spriteLayerEffects' records,
 * with its own unconfined Custom records switched off. Both builders leave out regions that have
 * curve segments, and nothing is cached, so every call logs again.
 */
#include "engine/render/sprite_effects.hpp"

#include <SDL3/SDL_log.h>

#include <algorithm>

namespace travune {
namespace {

// Kind none marks an absent effect: it never makes a sprite a lens and never sets off a warning.
bool counts(const Effect& effect) {
  return effect.kind != EffectKind::none;
}

// Only this scope is tested, so any other scope value acts as Layer scope.
bool below(const Effect& effect) {
  return effect.scope == kBelowScope;
}

// These kinds move pixels and so read beyond a region's edge; the warnings log region copies of
// them as skipped.
bool displacing(std::uint8_t kind) {
  return kind == EffectKind::displace || kind == EffectKind::ripple || kind == EffectKind::swirl;
}

// Any curve segment makes the region one that neither record builder uses; both skip it whole, and
// the warnings name it.
bool curved(const Region& region) {
  return !region.shape.segments.empty();
}

// Kinds that run confined to a sprite region: stencil, colour fill, gleam,
// saturation and Bloom; the kinds past the list run there as colour fills.
bool confinableKind(std::uint8_t kind) {
  // The test leans on EffectKind's order: anything below stencil, or after Bloom up to and
  // including swirl, is refused.
  return (kind >= EffectKind::stencil && kind <= EffectKind::Bloom) || kind > EffectKind::swirl;
}

// Confined records carry the region's shape and blend mode; the amount is clamped, so 1.5 becomes
// 1 and -0.2 becomes 0.
EffectParams confinedRecord(const Effect& effect, const Region& region) {
  return packEffectParams(effect, true, region.shape, region.blendMode,
                          std::clamp(region.amount, 0.0f, 1.0f));
}

// One empty shape, built on first use and kept for the program's run, serves every unconfined
// record.
const RegionShape& noShape() {
  static const RegionShape shape{};
  return shape;
}

// The warnings of a lens's regions and of the Layer-scope effects it ignores.
void warnLens(const Sprite& sprite) {
  // layerScope starts from the sprite's own counting non-Below effects; a region's non-Below
  // effect also sets it, so the one warning at the end covers both.
  const char* key = sprite.key.c_str();
  bool layerScope = std::any_of(sprite.effects.begin(), sprite.effects.end(),
                                [](const Effect& e) { return counts(e) && !below(e); });
  for (const Region& region : sprite.regions) {
    bool holdsBelow = false;
    for (const Effect& effect : region.effects) {
      if (!counts(effect)) continue;
      if (below(effect)) {
        holdsBelow = true;
      } else {
        layerScope = true;
      }
    }
    if (!holdsBelow) continue;
    if (curved(region)) {
      SDL_Log(
          "travune: sprite '%s' Below region '%s' has a curve boundary; region curve shapes are "
          "not supported — the region is skipped",
          key, region.name.c_str());
    }
    for (const Effect& effect : region.effects) {
      if (!counts(effect) || !below(effect)) continue;
      if (displacing(effect.kind) || effect.kind == EffectKind::Custom ||
          effect.kind == EffectKind::Glow) {
        SDL_Log(
            "travune: sprite '%s' Below region '%s' carries a displacing, custom, or glow effect; "
            "those run whole-silhouette, not confined to a region — skipped",
            key, region.name.c_str());
      }
    }
  }
  // One warning per lens, however many Layer-scope effects it holds.
  if (layerScope) {
    SDL_Log(
        "travune: sprite '%s' is a Below-scope lens (its art is the coverage mask, not drawn); its "
        "Layer-scope effects are ignored — use a separate sprite for art",
        key);
  }
}

// The warnings of an ordinary sprite's regions.
void warnSpriteRegions(const Sprite& sprite) {
  const char* key = sprite.key.c_str();
  for (const Region& region : sprite.regions) {
    const char* name = region.name.c_str();
    if (curved(region)) {
      SDL_Log(
          "travune: sprite '%s' region '%s' has a curve boundary; sprite-region curve shapes are "
          "not supported inline — the region is skipped",
          key, name);
    }
    for (const Effect& effect : region.effects) {
      // The caller reaches here only for a sprite that is not a lens, so no counting region effect
      // is Below-scope here.
      if (!counts(effect) || below(effect)) continue;
      if (effect.kind == EffectKind::Custom) {
        SDL_Log(
            "travune: sprite '%s' region '%s' carries a Custom effect; a custom shader runs "
            "whole-silhouette on a sprite, not confined to a region — skipped",
            key, name);
      } else if (effect.kind == EffectKind::Glow) {
        SDL_Log(
            "travune: sprite '%s' region '%s' carries a Glow effect; a glow's tint needs the "
            "record lanes a region's shape occupies, so a sprite Glow runs whole-silhouette only "
            "— skipped",
            key, name);
      } else if (displacing(effect.kind)) {
        SDL_Log(
            "travune: sprite '%s' region '%s' carries a displacing effect; a displacing kind "
            "re-reads the whole silhouette, not a confined region — skipped",
            key, name);
      }
    }
  }
}

}  // namespace

bool isSpriteLens(const Sprite& sprite) {
  const auto lensEffect = [](const Effect& e) { return counts(e) && below(e); };
  if (std::any_of(sprite.effects.begin(), sprite.effects.end(), lensEffect)) return true;
  return std::any_of(sprite.regions.begin(), sprite.regions.end(), [&](const Region& region) {
    return std::any_of(region.effects.begin(), region.effects.end(), lensEffect);
  });
}

std::vector<EffectParams> spriteLayerEffects(const Sprite& sprite) {
  // Own effects come first in their order, each unconfined with blend mode 0 and amount 1, then
  // region effects region by region.
  std::vector<EffectParams> records;
  for (const Effect& effect : sprite.effects) {
    if (counts(effect) && !below(effect)) {
      records.push_back(packEffectParams(effect, false, noShape(), 0, 1.0f));
    }
  }
  for (const Region& region : sprite.regions) {
    if (curved(region)) continue;
    for (const Effect& effect : region.effects) {
      // Below-scope region effects are left to a lens, and a kind that confinableKind refuses gets
      // no record.
      if (!below(effect) && confinableKind(effect.kind)) {
        records.push_back(confinedRecord(effect, region));
      }
    }
  }
  return records;
}

std::vector<EffectParams> spriteBelowEffects(const Sprite& sprite) {
  std::vector<EffectParams> records;
  for (const Effect& effect : sprite.effects) {
    const std::uint8_t kind = effect.kind;
    // Own Below effects need displace, ripple or a kind from stencil through swirl; a lens's
    // Layer-scope own effects get no record, which warnLens reports. Regions below take only
    // stencil through Bloom.
    const bool lensKind = kind == EffectKind::displace || kind == EffectKind::ripple ||
                          (kind >= EffectKind::stencil && kind <= EffectKind::swirl);
    if (below(effect) && lensKind) {
      records.push_back(packEffectParams(effect, false, noShape(), 0, 1.0f));
    }
  }
  for (const Region& region : sprite.regions) {
    if (curved(region)) continue;
    for (const Effect& effect : region.effects) {
      if (below(effect) && effect.kind >= EffectKind::stencil && effect.kind <= EffectKind::Bloom) {
        records.push_back(confinedRecord(effect, region));
      }
    }
  }
  return records;
}

BelowEffects resolveBelowCustom(const Sprite& sprite) {
  // Only the first Below-scope Custom effect is looked for, so the warning appears once however
  // many there are.
  const auto custom =
      std::find_if(sprite.effects.begin(), sprite.effects.end(),
                   [](const Effect& e) { return e.kind == EffectKind::Custom && below(e); });
  if (custom != sprite.effects.end()) {
    SDL_Log(
        "travune: sprite '%s' carries a Below-scope Custom effect with no scene-read variant (the "
        "shader is // @travune:no-sprite or carries an int / uint param) — the effect is skipped",
        sprite.key.c_str());
  }
  return {spriteBelowEffects(sprite), 0};
}

SpriteEffectList compileSpriteEffects(const Sprite& sprite) {
  SpriteEffectList list;
  // A lens returns here, so its Layer-scope effects never reach spriteLayerEffects.
  if (isSpriteLens(sprite)) {
    list.lens = true;
    warnLens(sprite);
    BelowEffects resolved = resolveBelowCustom(sprite);
    list.records = std::move(resolved.records);
    list.customSlot = resolved.customSlot;
    return list;
  }
  // Kind none everywhere means plain art: lens false, no records, slot 0 and no warnings.
  const bool anyEffect =
      std::any_of(sprite.effects.begin(), sprite.effects.end(), counts) ||
      std::any_of(sprite.regions.begin(), sprite.regions.end(), [](const Region& region) {
        return std::any_of(region.effects.begin(), region.effects.end(), counts);
      });
  if (!anyEffect) return list;  // plain art
  warnSpriteRegions(sprite);
  list.records = spriteLayerEffects(sprite);
  // A Custom effect of the sprite's own runs only as its shader's sprite
  // variant, and no custom shader is registered: its record is switched off.
  for (EffectParams& record : list.records) {
    // Each such record gets its own warning, so two Custom effects log twice.
    if ((record.flags & kEffectFlagConfined) != 0 || record.kind != EffectKind::Custom) continue;
    SDL_Log(
        "travune: sprite '%s' carries a Custom effect it can't run inline (a second distinct "
        "custom shader, or one with no sprite variant) — the effect is skipped",
        sprite.key.c_str());
    // The record stays in the list with kind none, so the other records keep their order and
    // count.
    record.kind = EffectKind::none;
  }
  return list;
}

}  // namespace travune
