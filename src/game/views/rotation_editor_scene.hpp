#pragma once

#include <vector>

#include "engine/render/frame.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/screen_state.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The rotation editor (0x5E) as two layers, the backdrop
// ("rotation-editor-backdrop") and one more. While Select previews, the
// play screen's level box showing the level under the cursor and the
// preview panel ("rotation-editor-preview"), both in the live rotation
// colours (81). Otherwise, in the settings' palette, over a blank backdrop:
// the name being entered ("rotation-editor-name"), else the open question
// ("rotation-editor-question"), else the editor itself
// ("rotation-editor-content"): the heading, the preset between its arrows,
// the three actions (dimmed where they would do nothing), the row cursor,
// the level grid, and each level's colours as regions.
std::vector<travune::Layer> buildRotationEditorScene(RotationEditorState const& state,
                                                     Settings const& settings,
                                                     CustomRotations const& rotations,
                                                     CustomPalettes const* palettes, bool blinkOn,
                                                     GameTextures const& textures);

}  // namespace vastrel::render
