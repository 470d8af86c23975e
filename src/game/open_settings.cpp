#include "game/open_settings.hpp"

namespace vastrel::systems {

void openSettings(GameContext& ctx) {
  ctx.settingsReturnState = ctx.state;
  ctx.effectRequest = 2;
  ctx.state = states::kSettingsSetup;
}

}  // namespace vastrel::systems
