#pragma once

#include <string_view>

namespace vastrel::systems {

// The characters a rotation's name is turned through, in order; a character
// not on the wheel counts as its last, the space.
inline constexpr std::string_view rotationNameWheel = "abcdefghijklmnopqrstuvwxyz.-0123456789 ";
static_assert(rotationNameWheel.size() == 39);

}  // namespace vastrel::systems
