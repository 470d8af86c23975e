#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace travune {
class SaveStore;
}

namespace vastrel {

// One control action's key and pad button.
struct ControlBinding {
  std::int32_t scancode = 0;  // SDL scancode numbering
  std::uint8_t padCode = 0;   // the engine's pad codes 0..29

  friend bool operator==(ControlBinding const&, ControlBinding const&) = default;
};

inline constexpr std::size_t kControlActionCount = 8;

// The key and pad assignments of the eight control actions, in the order
// up, down, left, right, a, b, start, select.
struct Controls {
  std::array<ControlBinding, kControlActionCount> bindings{};

  friend bool operator==(Controls const&, Controls const&) = default;
};

inline constexpr std::size_t kControlsPayloadSize = 24;
inline constexpr std::uint32_t kControlsSchemaVersion = 1;

std::array<std::uint8_t, kControlsPayloadSize> encodeControls(Controls const& controls);

// Accepts only a complete, usable set: 24 bytes, every scancode in 1..511 and
// not Escape (41), every pad code at most 29, no scancode and no pad code used
// twice. A refused set leaves the record untouched.
bool decodeControls(std::span<const std::uint8_t> payload, Controls& controls);

bool saveControls(Controls const& controls, travune::SaveStore& store);
bool loadControls(travune::SaveStore& store, Controls& controls);

}  // namespace vastrel
