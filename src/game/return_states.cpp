#include "game/return_states.hpp"

#include <algorithm>

#include "game/effect_sounds.hpp"

namespace vastrel::systems {

void pushReturnState(GameContext& ctx, GameState target) {
  if (ctx.returnDepth >= ctx.returnStack.size()) return;
  ctx.returnStack[ctx.returnDepth] = ctx.state;
  ++ctx.returnDepth;
  ctx.state = target;
}

void leaveToReturnState(GameContext& ctx) {
  if (ctx.returnDepth == 0) {
    ctx.state = states::kTitleMenu;
    return;
  }
  // A depth past the stack's size cannot be written by a push; read it as
  // a full stack rather than past its end.
  std::size_t const depth = std::min<std::size_t>(ctx.returnDepth, ctx.returnStack.size()) - 1;
  ctx.returnDepth = static_cast<std::uint8_t>(depth);
  ctx.state = ctx.returnStack[depth];
}

void popReturnState(GameContext& ctx) {
  leaveToReturnState(ctx);
  ctx.effectRequest = effect_sounds::kConfirm;
}

}  // namespace vastrel::systems
