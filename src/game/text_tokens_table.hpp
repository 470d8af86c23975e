#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vastrel {

// One entry of the text encoding: a UTF-8 text and the tile that shows it.
struct TextToken {
  std::string_view text;
  std::uint8_t tile;
};

// The game's character map. Upper-case letters and other characters have no
// token.
inline constexpr std::array<TextToken, 47> textTokenTable{{
    {"0", 0},       {"1", 1},       {"2", 2},        {"3", 3},       {"4", 4},         {"5", 5},
    {"6", 6},       {"7", 7},       {"8", 8},        {"9", 9},       {"a", 10},        {"b", 11},
    {"c", 12},      {"d", 13},      {"e", 14},       {"f", 15},      {"g", 16},        {"h", 17},
    {"i", 18},      {"j", 19},      {"k", 20},       {"l", 21},      {"m", 22},        {"n", 23},
    {"o", 24},      {"p", 25},      {"q", 26},       {"r", 27},      {"s", 28},        {"t", 29},
    {"u", 30},      {"v", 31},      {"w", 32},       {"x", 33},      {"y", 34},        {"z", 35},
    {".", 36},      {"-", 37},      {"\u00D7", 38},  {"\u2665", 39}, {"\u22EF", 41},   {" ", 47},
    {"\u00A9", 51}, {"\u2026", 96}, {"\u201D", 155}, {",", 156},     {".\u201D", 157},
}};

}  // namespace vastrel
