#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input_state.hpp"
#include "engine/render/frame.hpp"
#include "game/controls_record.hpp"
#include "game/views/game_textures.hpp"

namespace vastrel::render {

// The controls screen's own bytes of the game context, as the scene reads
// them.
struct ControlsScreenBytes {
  std::uint8_t row = 0;     // 0-7 the actions, 8 "restore defaults"
  std::uint8_t column = 0;  // 0 keys, 1 pad buttons
  std::uint8_t capturing = 0;
  std::uint8_t question = 0;
  std::uint8_t answer = 0;  // 0 no, 1 yes
};

// The controls screen (0x5B): the backdrop, then either the table of the
// eight actions with their keys and pad buttons, "restore defaults", the
// blinking cursor and the capture prompt ("controls-content"), or the
// restore question ("controls-confirm") while it is open. The pad buttons
// are named as a pad of `family` labels them.
std::vector<travune::Layer> buildControlsScene(ControlsScreenBytes const& screen,
                                               Controls const& controls, travune::PadFamily family,
                                               bool blinkOn, GameTextures const& textures,
                                               std::uint8_t paletteId);

// The eight action rows: each action's name at x 8, its key at x 72 and its
// pad button at x 120, at y 40 + 8 x the action; the column being captured
// shows "..." on the cursor's row.
std::vector<travune::Sprite> buildControlsRows(std::uint8_t row, std::uint8_t column,
                                               std::uint8_t capturing, Controls const& controls,
                                               travune::PadFamily family,
                                               GameTextures const& textures,
                                               std::uint8_t paletteId);

// The short lower-case name of an SDL scancode: "a" to "z", "1" to "0",
// "kp1" to "kp0", "f1" to "f12", the named keys, and "k" with the number
// for any other.
std::string keyLabel(std::int32_t scancode);

// The name a pad of the family prints on the button of a pad code; empty for
// codes past the last (29) and for a position without a labelled button.
std::string padButtonLabel(std::uint8_t padCode, travune::PadFamily family);

// The question before the defaults are restored, "no" (0) or "yes" (1)
// chosen.
travune::Layer controlsRestoreConfirm(std::uint8_t answer, bool blinkOn,
                                      GameTextures const& textures, std::uint8_t paletteId);

}  // namespace vastrel::render
