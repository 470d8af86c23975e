#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vastrel::render {

// The names of the keys the controls screen calls by name, by SDL scancode.
// Letters, digits, keypad digits and function keys are named by rule.
struct NamedKey {
  std::int32_t scancode;
  std::string_view label;
};

inline constexpr std::array<NamedKey, 32> namedKeyLabels{{
    {40, "enter"},  {41, "esc"},    {42, "bksp"},   {43, "tab"},   {44, "space"}, {45, "-"},
    {55, "."},      {82, "up"},     {81, "down"},   {80, "left"},  {79, "right"}, {225, "lshft"},
    {229, "rshft"}, {224, "lctrl"}, {228, "rctrl"}, {226, "lalt"}, {230, "ralt"}, {227, "lmeta"},
    {231, "rmeta"}, {57, "caps"},   {73, "ins"},    {76, "del"},   {74, "home"},  {77, "end"},
    {75, "pgup"},   {78, "pgdn"},   {88, "kpent"},  {99, "kp."},   {86, "kp-"},   {87, "kpadd"},
    {85, "kpmul"},  {84, "kpdiv"},
}};

// The labels of pad codes 4 to 29 (the face buttons by label, the d-pad,
// shoulders, triggers, stick clicks, the middle buttons and the stick
// directions), as a PlayStation pad, a Nintendo pad and every other pad
// name them. Codes 0-3 name a face button by position and borrow the label
// of the button there.
struct PadLabel {
  std::string_view playStation;
  std::string_view nintendo;
  std::string_view other;
};

inline constexpr std::uint8_t kFirstLabelledPadCode = 4;

inline constexpr std::array<PadLabel, 26> padCodeLabels{{
    {"a", "a", "a"},              // 4: the face button labelled a
    {"b", "b", "b"},              // 5
    {"x", "x", "x"},              // 6
    {"y", "y", "y"},              // 7
    {"up", "up", "up"},           // 8: d-pad
    {"down", "down", "down"},     // 9
    {"left", "left", "left"},     // 10
    {"right", "right", "right"},  // 11
    {"l1", "l", "lb"},            // 12: left shoulder
    {"r1", "r", "rb"},            // 13: right shoulder
    {"l2", "zl", "lt"},           // 14: left trigger
    {"r2", "zr", "rt"},           // 15: right trigger
    {"l3", "ls", "ls"},           // 16: left stick click
    {"r3", "rs", "rs"},           // 17: right stick click
    {"start", "start", "start"},  // 18
    {"selct", "selct", "selct"},  // 19
    {"home", "home", "home"},     // 20
    {"share", "share", "share"},  // 21
    {"lsup", "lsup", "lsup"},     // 22: left stick directions
    {"lsdn", "lsdn", "lsdn"},     // 23
    {"lslft", "lslft", "lslft"},  // 24
    {"lsrgt", "lsrgt", "lsrgt"},  // 25
    {"rsup", "rsup", "rsup"},     // 26: right stick directions
    {"rsdn", "rsdn", "rsdn"},     // 27
    {"rslft", "rslft", "rslft"},  // 28
    {"rsrgt", "rsrgt", "rsrgt"},  // 29
}};

}  // namespace vastrel::render
