/*
 * Resets the rotation editor state, points its preset at the slot holding the working rotation
 * when custom rotations exist, and then switches ctx.state.
 */
#include "game/screens/rotation_editor.hpp"

#include <optional>

#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openRotationEditor(GameContext& ctx, CustomRotations const* rotations) {
  constexpr std::uint8_t kCustomMode = 4;
  RotationEditorState& editor = ctx.rotationEditor;
  editor = RotationEditorState{};
  if (rotations != nullptr) {
    std::optional<std::uint8_t> const shown = findRotationPreset(*rotations);
    // Without custom rotations the preset stays as the reset left it.
    editor.preset = RotationChoice{kCustomMode, shown.value_or(1)};
  }
  restartScreenBlink(ctx);
  ctx.state = states::kRotationEditor;
}

}  // namespace vastrel::systems
