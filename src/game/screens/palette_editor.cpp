#include "game/screens/palette_editor.hpp"

#include <optional>

#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openPaletteEditor(GameContext& ctx, CustomPalettes const* palettes) {
  std::optional<std::uint8_t> const shown =
      palettes != nullptr ? findPalettePreset(*palettes) : std::nullopt;
  PaletteEditorState& editor = ctx.paletteEditor;
  editor = PaletteEditorState{};
  editor.slot = shown.value_or(1);
  ctx.cursorBlink = 1;
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kPaletteEditor;
}

}  // namespace vastrel::systems
