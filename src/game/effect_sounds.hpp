#pragma once

#include <cstdint>

namespace vastrel {

// The sound effects the game asks the hosted driver for through
// `GameContext::effectRequest`; the one place their numbers are named.
namespace effect_sounds {
// No effect; written over a rotation or move that was undone, it cancels the
// sound the change asked for.
inline constexpr std::uint8_t kNone = 0;
// A cursor move or an option change.
inline constexpr std::uint8_t kMove = 1;
// A confirm or a back.
inline constexpr std::uint8_t kConfirm = 2;
inline constexpr std::uint8_t kRotate = 3;
inline constexpr std::uint8_t kShift = 4;
inline constexpr std::uint8_t kFloorRises = 5;
// One to three rows cleared at once.
inline constexpr std::uint8_t kRowsCleared = 6;
inline constexpr std::uint8_t kFourRowsCleared = 7;
// A level up or an achievement notice.
inline constexpr std::uint8_t kNotice = 8;
}  // namespace effect_sounds

}  // namespace vastrel
