#pragma once

#include <string>
#include <vector>

#include "engine/render/frame.hpp"
#include "game/rotation_records.hpp"
#include "game/screen_state.hpp"
#include "game/settings_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The rotation screen (0x5D): two layers, the backdrop ("rotation-backdrop")
// and one more. While Select previews the rotation, the brick-walled
// backdrop and "rotation-preview" (the title, the text colours and pieces,
// and the level being previewed), drawn in the live rotation set (81)
// while a rotation is chosen, else in the settings' palette. Otherwise, in
// the settings' palette, the blank backdrop and "rotation-content": the
// title, the level grid with each level's colours as regions, the two rows
// with the chosen rotation's name between the arrows a step can take, the
// blinking cursor and the arrow down to the palette settings.
std::vector<travune::Layer> buildRotationScene(RotationScreenState const& state,
                                               Settings const& settings,
                                               CustomRotations const& rotations, bool blinkOn,
                                               GameTextures const& textures);

// The chosen rotation's name: "off", "hotter", "colder", "rainbow", or for
// the custom rotation the name of the slot that holds it ("C07" for slot 7
// without a name, "C" when no slot does); empty for any other settings byte.
std::string rotationChoiceLabel(Settings const& settings, CustomRotations const& rotations);

}  // namespace vastrel::render
