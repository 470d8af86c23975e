#include "game/screens/palette_settings_screen.hpp"

#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openPaletteSettings(GameContext& ctx) {
  ctx.cursorBlink = 1;
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.shiftRepeat = 0;
  ctx.state = states::kPaletteSettings;
}

}  // namespace vastrel::systems
