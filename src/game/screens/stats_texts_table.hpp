/*
 * Holds every text the statistics screens draw, as lowercase string constants read by the
 * carousel, the chooser, the scope list and the page drawing. Several arrays are indexed in step
 * with code elsewhere, so their order carries meaning.
 */
#pragma once

#include <array>
#include <string_view>

namespace vastrel::systems {

// What the statistics screens say, as stored.

inline constexpr std::string_view kStatsOptionTitle = "stats";
// The carousel's explanation, one string per screen line; the empty string is a blank line between
// the two paragraphs.
inline constexpr std::array<std::string_view, 9> statsOptionLines{
    "the game records",   "every round you",   "play. this is kept",
    "whether or not you", "turn this on.",     "",
    "on adds a stats",    "item to the title", "screen.",
};

inline constexpr std::string_view kChooserTitle = "stats";
// A row's index is the category stored in statsCategory, so the order all time, modes a-c,
// achievements must stay as it is.
inline constexpr std::array<std::string_view, 5> chooserRows{
    "all time", "mode a", "mode b", "mode c", "achievements",
};

inline constexpr std::string_view kScopeTitle = "all time";
// The order must match kScopeOfRow: all, normal, heart.
inline constexpr std::array<std::string_view, 3> scopeRows{"all", "normal", "heart"};

// Indexed by the all-time page number, one title for each case of drawAllTimePage.
inline constexpr std::array<std::string_view, 6> allTimePageTitles{
    "play time", "rounds", "score", "clears", "pieces", "favorites",
};
inline constexpr std::string_view kFiguresTitle = "figures";
inline constexpr std::string_view kPiecesTitle = "pieces";
inline constexpr std::string_view kAchievementsTitle = "achievements";

namespace stats_label {
inline constexpr std::string_view kProgram = "program";
inline constexpr std::string_view kRounds = "rounds";
inline constexpr std::string_view kLongest = "longest";
inline constexpr std::string_view kAt = "at";
inline constexpr std::string_view kAchieved = "achieved";
// Indexed by m on the rounds page, mode a first.
inline constexpr std::array<std::string_view, 3> kModes{"mode a", "mode b", "mode c"};
inline constexpr std::string_view kScore = "score";
inline constexpr std::string_view kLines = "lines";
inline constexpr std::string_view kDrops = "drops";
// The same order as the clears array built from the totals, singles through nemlors.
inline constexpr std::array<std::string_view, 4> kClears{"singles", "doubles", "triples",
                                                         "nemlors"};
inline constexpr std::string_view kMode = "mode";
inline constexpr std::string_view kMusic = "music";
inline constexpr std::string_view kLevel = "level";
inline constexpr std::string_view kPlayed = "played";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kRise = "rise";
}  // namespace stats_label

namespace stats_value {
inline constexpr std::string_view kNone = "none";
inline constexpr std::string_view kAll = "all";
inline constexpr std::string_view kOff = "off";
// Modes a, b and c, and musics a, b and c.
inline constexpr std::array<char, 3> kLetters{'a', 'b', 'c'};
}  // namespace stats_value

}  // namespace vastrel::systems
