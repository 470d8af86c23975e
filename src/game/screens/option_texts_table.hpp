#pragma once

#include <array>
#include <string_view>

namespace vastrel::systems {

// What the option screens say about their settings, one screen row a line
// (at most 20 characters, drawn centred); an empty line is a blank row.

inline constexpr std::string_view kNewModesTitle = "new modes";
inline constexpr std::array<std::string_view, 10> newModesLines{
    "type c is a marathon",
    "over a rising floor.",
    "",
    "every ten drops it",
    "comes up a row and a",
    "new line of junk",
    "arrives below.",
    "",
    "clearing a line buys",
    "back one drop.",
};

inline constexpr std::string_view kAudioTitle = "audio";
inline constexpr std::array<std::string_view, 9> audioLines{
    "after a demo plays", "the title screen",  "stays silent. this",
    "is the original",    "behavior.",         "",
    "turn this on and",   "the music returns", "when a demo ends.",
};

inline constexpr std::string_view kGhostTitle = "ghost";
inline constexpr std::array<std::string_view, 7> ghostLines{
    "the falling piece", "casts a shadow on",  "the row where it", "will land.", "",
    "off is the",        "original behavior.",
};

inline constexpr std::string_view kNameDigitsTitle = "name digits";
inline constexpr std::array<std::string_view, 9> nameDigitsLines{
    "the top score name",
    "wheel runs a to z",
    "then the symbols.",
    "",
    "turn this on and",
    "0 to 9 follow them.",
    "",
    "off is the",
    "original behavior.",
};

}  // namespace vastrel::systems
