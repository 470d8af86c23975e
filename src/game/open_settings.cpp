/*
 * Remembers the current state so the settings screens can return to it, then switches to settings
 * set-up.
 */
#include "game/open_settings.hpp"

#include "game/effect_sounds.hpp"

namespace vastrel::systems {

void openSettings(GameContext& ctx) {
  ctx.settingsReturnState = ctx.state;
  ctx.effectRequest = effect_sounds::kConfirm;
  ctx.state = states::kSettingsSetup;
}

}  // namespace vastrel::systems
