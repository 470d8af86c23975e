/*
 * Turns the eight-entry Controls record into what the engine and the game read, and keeps it
 * consistent while the player rebinds. makeControlBindings and inputBitsForKey both expand each
 * action through controlActionBits into input-word bits from controlActionBitTable. rebindKey and
 * rebindPadButton hand a taken key or pad code to its holder in exchange for the rebound action's
 * old one, so a set that was distinct stays distinct. rebindPadButton first turns labelled
 * face-button codes into position codes for the given pad family, and only then swaps.
 */
#include "game/controls_model.hpp"

#include <optional>

#include "engine/input_mapping.hpp"

namespace vastrel {
namespace {

// Codes labelA through labelY inclusive, the labelled face buttons.
bool isLabelCode(std::uint8_t code) {
  return code >= static_cast<std::uint8_t>(travune::PadCode::labelA) &&
         code <= static_cast<std::uint8_t>(travune::PadCode::labelY);
}

// The position code of the face button that carries the label on a pad of the
// family; the code itself when the engine knows no such button.
std::uint8_t positionCodeOf(std::uint8_t labelCode, travune::PadFamily family) {
  SDL_GamepadButton const button =
      travune::padButtonForCode(static_cast<travune::PadCode>(labelCode), family);
  std::optional<travune::PadCode> const code = travune::padCodeForButton(button);
  // An empty optional means the engine has no code for that button, so the label code is kept as
  // it was.
  return code ? static_cast<std::uint8_t>(*code) : labelCode;
}

// The first action other than `action` whose field equals the value.
template <typename Field, typename Value>
std::optional<std::size_t> otherHolder(Controls const& controls, std::size_t action, Field field,
                                       Value value) {
  // `field` is a pointer to a ControlBinding member, so one scan serves both scancode and padCode.
  // When the bindings are distinct, at most one other action can match.
  for (std::size_t i = 0; i < kControlActionCount; ++i) {
    if (i != action && controls.bindings[i].*field == value) return i;
  }
  return std::nullopt;
}

}  // namespace

bool controlsAreDefault(Controls const& controls) {
  return controls == defaultControls;
}

std::span<const std::uint8_t> controlActionBits(std::uint8_t action) {
  // An index past the table gives an empty span, so a caller looping over it adds nothing.
  if (action >= controlActionBitTable.size()) return {};
  ControlActionBitList const& entry = controlActionBitTable[action];
  // Only the first `count` bits are real. Up, start and select carry a filler second bit 0 that
  // `first(count)` drops; for example up's {7, 0} with count 1 yields just bit 7.
  return std::span<const std::uint8_t>(entry.bits).first(entry.count);
}

std::vector<travune::Binding> makeControlBindings(Controls const& controls) {
  std::vector<travune::Binding> bindings;
  for (std::uint8_t action = 0; action < kControlActionCount; ++action) {
    ControlBinding const& control = controls.bindings[action];
    for (std::uint8_t bit : controlActionBits(action)) {
      // The `{}` zeroes every field not set below. Each bit of each action yields one pair, so the
      // defaults' 1+2+2+2+2+2+1+1 = 13 bits give 26 entries.
      travune::Binding key{};
      key.action = bit;
      key.source = travune::BindingSource::key;
      key.scancode = control.scancode;
      bindings.push_back(key);

      travune::Binding pad{};
      pad.action = bit;
      pad.source = travune::BindingSource::padCode;
      pad.padCode = static_cast<travune::PadCode>(control.padCode);
      bindings.push_back(pad);
    }
  }
  return bindings;
}

std::uint64_t inputBitsForKey(Controls const& controls, std::int32_t scancode) {
  std::uint64_t mask = 0;
  for (std::uint8_t action = 0; action < kControlActionCount; ++action) {
    // More than one action could share a key, so their bits are ORed together. For example, the
    // default Left key (80) gives bits 0 and 9, a mask of 0x201.
    if (controls.bindings[action].scancode != scancode) continue;
    for (std::uint8_t bit : controlActionBits(action)) mask |= std::uint64_t{1} << bit;
  }
  return mask;
}

bool rebindKey(Controls& controls, std::uint8_t action, std::int32_t scancode) {
  // Both checks come before any change, so a refusal leaves the controls untouched.
  if (scancode == kEscapeScancode || action >= kControlActionCount) return false;
  ControlBinding& rebound = controls.bindings[action];
  // The holder takes the rebound action's old scancode, which has to be read before the assignment
  // below overwrites it. Binding an action to the key it already has finds no other holder and
  // changes nothing.
  if (auto holder = otherHolder(controls, action, &ControlBinding::scancode, scancode)) {
    controls.bindings[*holder].scancode = rebound.scancode;
  }
  rebound.scancode = scancode;
  return true;
}

bool rebindPadButton(Controls& controls, std::uint8_t action, std::uint8_t padCode,
                     travune::PadFamily family) {
  if (isLabelCode(padCode) || action >= kControlActionCount) return false;
  // The label lookup needs a concrete family, so `other` uses the standard layout.
  if (family == travune::PadFamily::other) family = travune::PadFamily::standard;
  // A labelled code would follow the pad's family and could land on the very
  // button being bound; position codes keep every assignment distinct.
  for (ControlBinding& binding : controls.bindings) {
    // This converts every binding, including the rebound action's own, so an old code handed to a
    // holder is already a position code.
    if (isLabelCode(binding.padCode)) binding.padCode = positionCodeOf(binding.padCode, family);
  }
  ControlBinding& rebound = controls.bindings[action];
  // Binding an action to the code it already has finds no other holder; only the conversion above
  // takes effect.
  if (auto holder = otherHolder(controls, action, &ControlBinding::padCode, padCode)) {
    controls.bindings[*holder].padCode = rebound.padCode;
  }
  rebound.padCode = padCode;
  return true;
}

}  // namespace vastrel
