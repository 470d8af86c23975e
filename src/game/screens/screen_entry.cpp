/*
 * Leaves a screen through its own back callback when one is set, else through the stored return
 * state.
 */
#include "game/screens/screen_entry.hpp"

#include "game/effect_sounds.hpp"
#include "game/return_states.hpp"

namespace vastrel::systems {

void leaveScreen(GameContext& ctx, std::function<void(GameContext&)> const& back) {
  if (back) {
    back(ctx);
  } else {
    leaveToReturnState(ctx);
  }
  // This is set after the callback runs, so it replaces any sound the callback requested.
  ctx.effectRequest = effect_sounds::kConfirm;
}

}  // namespace vastrel::systems
