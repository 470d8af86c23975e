#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/controls_record.hpp"

namespace vastrel {

// The eight control actions in the order of `Controls::bindings`.
enum class ControlAction : std::uint8_t { up, down, left, right, a, b, start, select };

// Their names on the controls screen, in the same order.
inline constexpr std::array<std::string_view, kControlActionCount> controlActionLabels{
    "up", "down", "left", "right", "a", "b", "start", "select"};

// Escape (SDL scancode numbering, as `ControlBinding::scancode`): it cancels
// a key capture, so no action may be bound to it.
inline constexpr std::int32_t kEscapeScancode = 41;

// The arrow keys, X, Z, Return and Backspace; the d-pad, the face buttons
// labelled A and B, Start and Back.
inline constexpr Controls defaultControls{{{
    {82, 8},   // up
    {81, 9},   // down
    {80, 10},  // left
    {79, 11},  // right
    {27, 4},   // a
    {29, 5},   // b
    {40, 18},  // start
    {42, 19},  // select
}}};

// The bits of the game's input word that each action sets, in the order the
// bindings are made. Up drives only the menus; the game has no bit for it.
struct ControlActionBitList {
  std::array<std::uint8_t, 2> bits;
  std::uint8_t count;
};
inline constexpr std::array<ControlActionBitList, kControlActionCount> controlActionBitTable{{
    {{7, 0}, 1},   // up: menu up
    {{2, 8}, 2},   // down: down, menu down
    {{0, 9}, 2},   // left: left, menu left
    {{1, 10}, 2},  // right: right, menu right
    {{3, 11}, 2},  // a: A, confirm
    {{4, 12}, 2},  // b: B, back
    {{5, 0}, 1},   // start
    {{6, 0}, 1},   // select
}};

}  // namespace vastrel
