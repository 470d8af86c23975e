#include "game/screens/palette_settings_screen.hpp"

#include <array>
#include <utility>

#include "game/effect_sounds.hpp"
#include "game/palette_model.hpp"
#include "game/screens/palette_editor.hpp"
#include "game/screens/rotation_screen.hpp"
#include "game/screens/screen_keys.hpp"
#include "game/screens/screen_text.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

struct PaletteWirings {
  SettingsWiring settings;
  CustomPaletteWiring palettes;
};

void toRotationScreen(GameContext& ctx, PaletteWirings const&) {
  ctx.effectRequest = effect_sounds::kConfirm;
  openRotationScreen(ctx, kRotationChoiceRow);
}

void toPaletteEditor(GameContext& ctx, PaletteWirings const& wirings) {
  ctx.effectRequest = effect_sounds::kConfirm;
  openPaletteEditor(ctx, wirings.palettes.palettes);
}

void toSettings(GameContext& ctx, PaletteWirings const&) {
  backToSettings(ctx);
}

using PaletteKey = ScreenKey<PaletteWirings>;

// Only the first newly pressed key of the list acts in a frame; left and
// right are read before it.
constexpr std::array<PaletteKey, 3> paletteKeyTable{{
    {input::kMenuUp, toRotationScreen},
    {input::kMenuDown, toPaletteEditor},
    {input::kBack, toSettings},
}};

// One step of the palette choice: a custom slot becomes the working palette
// (shown and saved), a built-in one is named by the settings, which are
// saved when they changed.
void stepPalette(GameContext& ctx, PaletteWirings const& wirings, int direction) {
  CustomPalettes* palettes = wirings.palettes.palettes;
  Settings const* live = wirings.settings.settings;
  Settings const current = live != nullptr ? *live : Settings{};
  PaletteChoice const next =
      stepPaletteChoice(currentPaletteChoice(current, palettes), palettes, direction);
  if (!next.valid()) return;
  // Only a record gives a custom slot, numbered 1..99.
  bool const custom = next.isCustom();
  if (custom && (palettes == nullptr || next.index() < 1 || next.index() > kPresetSlotCount)) {
    return;
  }

  Settings changed = live != nullptr ? *live : Settings{};
  if (custom) {
    palettes->working = palettes->slots[next.index() - 1].ramp;
    if (wirings.palettes.applyRamp) wirings.palettes.applyRamp(palettes->working);
    if (wirings.palettes.savePalettes) wirings.palettes.savePalettes(*palettes);
  } else {
    changed.paletteIndex = next.index();
  }
  ctx.effectRequest = effect_sounds::kMove;
  changed.customPalette = custom ? 1 : 0;
  applySettingsIfChanged(ctx, wirings.settings, changed);
}

void runPaletteSettings(GameContext& ctx, PaletteWirings const& wirings) {
  toggleCursorBlink(ctx);
  std::uint64_t const active = ctx.pressed | ctx.held;
  std::uint64_t bit = 0;
  int direction = 0;
  if ((active & input::kMenuLeft) != 0) {
    bit = input::kMenuLeft;
    direction = -1;
  } else if ((active & input::kMenuRight) != 0) {
    bit = input::kMenuRight;
    direction = +1;
  }
  if (direction == 0) {
    dispatchKeys(ctx, wirings, paletteKeyTable);
    return;
  }
  // While left or right is held nothing else is looked at.
  if (autoRepeatStep(ctx.shiftRepeat, (ctx.pressed & bit) != 0, (ctx.held & bit) != 0)) {
    stepPalette(ctx, wirings, direction);
  }
}

}  // namespace

void openPaletteSettings(GameContext& ctx) {
  restartScreenBlink(ctx);
  ctx.shiftRepeat = 0;
  ctx.state = states::kPaletteSettings;
}

void installPaletteSettingsScreen(GameStateDispatcher& dispatcher, SettingsWiring settingsWiring,
                                  CustomPaletteWiring paletteWiring) {
  dispatcher.on(states::kPaletteSettings,
                [wirings = PaletteWirings{std::move(settingsWiring), std::move(paletteWiring)}](
                    GameContext& ctx) { runPaletteSettings(ctx, wirings); });
}

}  // namespace vastrel::systems
