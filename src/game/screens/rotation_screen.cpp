#include "game/screens/rotation_screen.hpp"

#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openRotationScreen(GameContext& ctx, std::uint8_t row) {
  ctx.rotationScreen.row = row;
  ctx.rotationScreen.preview = 0;
  ctx.rotationScreen.previewLevel = 0;
  ctx.cursorBlink = 1;
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kRotationScreen;
}

}  // namespace vastrel::systems
