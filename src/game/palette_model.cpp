/*
 * Maps the player's palette settings to shade ramps and to the palette ids that frames are drawn
 * with. Built-in ramps 0..79 and the used custom slots form one ordered list, and
 * stepPaletteChoice walks it. isNamedSlot drops custom slots that repeat a lower slot's ramp, so
 * the walk agrees with currentPaletteChoice. findShadeRamp and paletteChoiceRamp convert between
 * choices and colours. The rotation helpers decide, for each frame and game state, whether the
 * live rotation ramp is drawn and which level ramp it must hold.
 */
#include "game/palette_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "game/builtin_shade_ramps_table.hpp"
#include "game/rotation_presets_table.hpp"

namespace vastrel {

namespace {

using render::ShadeRamp;

// Only the colours are compared, so ramps that differ only in the flag byte still match.
bool sameColours(ShadeRamp const& a, ShadeRamp const& b) {
  return a.colours == b.colours;
}

std::uint8_t builtinIndex(PaletteChoice choice) {
  // The clamp to 79 makes any packed index read a real built-in ramp, and no choice (index 0)
  // reads as built-in 0.
  return std::min(choice.index(), kLastBuiltinPalette);
}

PaletteChoice customOrNone(std::optional<std::uint8_t> slot) {
  return slot ? PaletteChoice::custom(*slot) : PaletteChoice::none();
}

// Whether the current choice can ever name the slot: it is used and no
// lower used slot holds the same ramp, since the choice names the lowest
// slot holding the working ramp. Stepping onto any other slot would load a
// ramp that names the lower slot again, and the player could never get past.
bool isNamedSlot(CustomPalettes const& palettes, std::uint8_t slot) {
  PaletteSlot const& candidate = palettes.slots[slot - 1];
  if (candidate.used == 0) return false;
  for (std::size_t lower = 1; lower < slot; ++lower) {
    PaletteSlot const& other = palettes.slots[lower - 1];
    if (other.used != 0 && other.ramp == candidate.ramp) return false;
  }
  return true;
}

std::optional<std::uint8_t> nextNamedSlot(CustomPalettes const& palettes, std::uint8_t slot) {
  for (auto next = nextPalettePreset(palettes, slot); next;
       next = nextPalettePreset(palettes, *next)) {
    if (isNamedSlot(palettes, *next)) return next;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> previousNamedSlot(CustomPalettes const& palettes, std::uint8_t slot) {
  for (auto previous = previousPalettePreset(palettes, slot); previous;
       previous = previousPalettePreset(palettes, *previous)) {
    if (isNamedSlot(palettes, *previous)) return previous;
  }
  return std::nullopt;
}

PaletteChoice firstUsedSlot(CustomPalettes const* palettes) {
  return palettes ? customOrNone(nextNamedSlot(*palettes, 0)) : PaletteChoice::none();
}

bool isLiveRotationState(GameState state) {
  return std::ranges::find(liveRotationStates, state) != liveRotationStates.end();
}

}  // namespace

PaletteChoice currentPaletteChoice(Settings const& settings, CustomPalettes const* palettes) {
  if (settings.customPalette == 0) {
    // The stored index is clamped here too, so an out-of-range setting still gives a valid
    // built-in choice.
    return PaletteChoice::builtin(std::min(settings.paletteIndex, kLastBuiltinPalette));
  }
  // With the custom palette on, the choice is not stored but found from the slot that holds the
  // working ramp. When no slot holds it, the result is no choice.
  return palettes ? customOrNone(findPalettePreset(*palettes)) : PaletteChoice::none();
}

PaletteChoice stepPaletteChoice(PaletteChoice choice, CustomPalettes const* palettes, int delta) {
  if (!choice.valid()) {
    return delta > 0 ? firstUsedSlot(palettes) : PaletteChoice::builtin(kLastBuiltinPalette);
  }
  if (!choice.isCustom()) {
    std::uint8_t const index = builtinIndex(choice);
    if (delta >= 0) {
      // Built-in 79 stepped forward crosses into the first named custom slot. When no slot is
      // used, the result is no choice.
      if (index < kLastBuiltinPalette)
        return PaletteChoice::builtin(static_cast<std::uint8_t>(index + 1));
      return firstUsedSlot(palettes);
    }
    // Built-in 0 has nothing before it, so a backward step gives no choice and
    // canStepPaletteChoice reports false.
    return index > 0 ? PaletteChoice::builtin(static_cast<std::uint8_t>(index - 1))
                     : PaletteChoice::none();
  }
  if (delta > 0) {
    return palettes ? customOrNone(nextNamedSlot(*palettes, choice.index()))
                    : PaletteChoice::none();
  }
  std::optional<std::uint8_t> const previous =
      palettes ? previousNamedSlot(*palettes, choice.index()) : std::nullopt;
  // Stepping back past the lowest named slot returns to built-in 79, which joins the two halves of
  // the list.
  return previous ? PaletteChoice::custom(*previous) : PaletteChoice::builtin(kLastBuiltinPalette);
}

bool canStepPaletteChoice(Settings const& settings, CustomPalettes const* palettes, int direction) {
  // This performs the real step and then checks only its validity, so the arrows can never
  // disagree with what a press does.
  return stepPaletteChoice(currentPaletteChoice(settings, palettes), palettes, direction).valid();
}

PaletteChoice findShadeRamp(ShadeRamp const& ramp, CustomPalettes const* palettes) {
  // Built-in ramps are searched first, so a custom slot with the same colours as a built-in ramp
  // is reported as the built-in one.
  for (std::size_t i = 0; i < builtinShadeRamps.size(); ++i) {
    if (sameColours(builtinShadeRamps[i], ramp)) {
      return PaletteChoice::builtin(static_cast<std::uint8_t>(i));
    }
  }
  if (palettes) {
    for (std::size_t i = 0; i < palettes->slots.size(); ++i) {
      PaletteSlot const& slot = palettes->slots[i];
      if (slot.used != 0 && sameColours(slot.ramp, ramp)) {
        // Slot numbers start at 1: array entry 4 is reported as slot 5.
        return PaletteChoice::custom(static_cast<std::uint8_t>(i + 1));
      }
    }
  }
  return PaletteChoice::none();
}

ShadeRamp paletteChoiceRamp(PaletteChoice choice, CustomPalettes const& palettes) {
  // Grey remains only for a custom index outside 1..99, such as custom 0.
  ShadeRamp ramp = render::kGreyShadeRamp;
  if (!choice.isCustom()) {
    ramp = builtinShadeRamps[builtinIndex(choice)];
  } else if (choice.index() >= 1 && choice.index() <= kPresetSlotCount) {
    ramp = palettes.slots[choice.index() - 1].ramp;
  }
  // The flag is zeroed on every path, so callers get only the colours.
  ramp.flag = 0;
  return ramp;
}

std::string paletteChoiceLabel(PaletteChoice choice) {
  if (!choice.valid()) return "C";
  if (choice.isCustom()) return fmt::format("C{:02}", choice.index());
  // Built-in palettes are shown counting from 1: index 4 prints as "5", and any index above 79
  // prints as "80".
  return fmt::format("{}", builtinIndex(choice) + 1);
}

RotationRamps const* rotationPresetRamps(Settings const& settings,
                                         RotationRamps const* customRotation) {
  switch (settings.rotation) {
    case 1:
    case 2:
    case 3:
      return &rotationPresetTables[settings.rotation - 1];
    case 4:
      return customRotation;
    default:
      return nullptr;
  }
}

std::uint8_t paletteIdForState(Settings const& settings, systems::GameContext const& ctx) {
  if (ctx.state == states::kRotationEditor) {
    // The editor is checked first, so its own preview flag decides the id whatever rotation the
    // settings hold.
    return ctx.rotationEditor.preview != 0 ? kRotationPaletteId : effectivePaletteIndex(settings);
  }
  // Only rotations 1..4 have ramps to show; 0 or any other value draws with the settings palette.
  if (settings.rotation >= 1 && settings.rotation <= 4) {
    bool const previewing = ctx.state == states::kRotationScreen && ctx.rotationScreen.preview != 0;
    if (previewing || isLiveRotationState(ctx.state)) return kRotationPaletteId;
  }
  return effectivePaletteIndex(settings);
}

void levelShadeRamp(Settings const& settings, RotationRamps const* customRotation,
                    systems::GameContext const& ctx, ShadeRamp const& liveRamp,
                    std::function<void(ShadeRamp const&)> const& apply) {
  ShadeRamp const* ramp = nullptr;
  if (ctx.state == states::kRotationEditor && ctx.rotationEditor.preview != 0) {
    // The editor previews the custom rotation whatever the settings choose.
    if (customRotation) ramp = &(*customRotation)[ctx.rotationEditor.level % kRotationLevels];
  } else if (RotationRamps const* rotation = rotationPresetRamps(settings, customRotation)) {
    if (ctx.state == states::kRotationScreen) {
      if (ctx.rotationScreen.preview != 0) {
        // On the rotation screen the ramp changes only while Select previews; otherwise nothing is
        // applied.
        ramp = &(*rotation)[ctx.rotationScreen.previewLevel % kRotationLevels];
      }
    } else if (isLiveRotationState(ctx.state)) {
      // In live states the ramp follows the level: with ten levels, level 23 uses ramp 3.
      ramp = &(*rotation)[ctx.level % kRotationLevels];
    }
  }
  // Calling apply only when the ramp differs keeps this once-a-frame call from rewriting an
  // unchanged ramp, and an empty apply is skipped.
  if (ramp && *ramp != liveRamp && apply) apply(*ramp);
}

}  // namespace vastrel
