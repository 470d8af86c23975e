#include "game/screens/display_settings_screen.hpp"

#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openDisplaySettings(GameContext& ctx) {
  ctx.displayRow = 0;
  ctx.cursorBlink = 1;
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kDisplaySettings;
}

}  // namespace vastrel::systems
