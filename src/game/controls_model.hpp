#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/input_state.hpp"
#include "game/controls_record.hpp"
#include "game/controls_table.hpp"

namespace vastrel {

// Whether all eight keys and all eight pad codes are the defaults.
bool controlsAreDefault(Controls const& controls);

// The input-word bits of an action (index 0-7 in `ControlAction` order);
// none for any other index.
std::span<const std::uint8_t> controlActionBits(std::uint8_t action);

// The engine's binding list for the controls: for each action in order and
// each of its bits, a key binding and then a pad binding, every other field
// zero. The defaults give 26 bindings.
std::vector<travune::Binding> makeControlBindings(Controls const& controls);

// The input-word bits of every action bound to the key; 0 when none is.
std::uint64_t inputBitsForKey(Controls const& controls, std::int32_t scancode);

// Binds the key to the action; an action that held the key already takes the
// action's old key, so the eight stay distinct. Escape (41) is refused, and so
// is an action index above 7: false, nothing changes.
bool rebindKey(Controls& controls, std::uint8_t action, std::int32_t scancode);

// Binds the pad code to the action. First every action on a labelled face
// button (codes 4-7) moves to the position code of the button that carries
// that label on a pad of the family (an unknown family counts as standard),
// then an action that held the code takes the action's old code. Labelled
// codes themselves are refused, and so is an action index above 7: false,
// nothing changes.
bool rebindPadButton(Controls& controls, std::uint8_t action, std::uint8_t padCode,
                     travune::PadFamily family);

}  // namespace vastrel
