#pragma once

#include <functional>

#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/screens/screen_text.hpp"
#include "game/sprite_objects.hpp"

namespace vastrel::systems {

// Opens a screen on its run state: the cursor shown, the sprite table
// cleared, the screen drawn by `draw`, then the blink started over.
template <typename Draw>
void enterScreen(GameContext& ctx, GameState runState, Draw const& draw) {
  ctx.cursorBlink = 1;
  clearSpriteEntries(ctx);
  draw();
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = runState;
}

// Back from a list or page screen: its own way back where it has one, else
// the state kept last; either with the confirm sound.
void leaveScreen(GameContext& ctx, std::function<void(GameContext&)> const& back);

}  // namespace vastrel::systems
