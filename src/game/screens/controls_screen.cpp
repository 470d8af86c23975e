#include "game/screens/controls_screen.hpp"

#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openControlsScreen(GameContext& ctx) {
  ctx.cursorBlink = 1;
  ctx.controlsRow = 0;
  ctx.controlsColumn = 0;
  ctx.controlsCapturing = 0;
  ctx.controlsQuestion = 0;
  ctx.controlsAnswer = 0;
  ctx.controlsAwaitRelease = 0;
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kControlsScreen;
}

}  // namespace vastrel::systems
