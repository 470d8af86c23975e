#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/achievement_records.hpp"
#include "game/game_state.hpp"

namespace vastrel {

// What must hold, when a finished game is evaluated, for an achievement to
// be earned. All comparisons are unsigned and inclusive.
enum class AchievementConditionKind : std::uint8_t {
  ScoreInMode = 0,      // the mode's score at least the threshold (heart, height optional)
  LinesInMode = 1,      // the mode's line count at least the threshold
  AllTimeLines = 2,     // lines over every game
  GameFourRows = 3,     // four-row clears of this game
  AllTimeFourRows = 4,  // four-row clears over every game
  TypeBWin = 5,         // a B-type win at least the level and height (heart optional)
  LevelReached = 6,     // the level reached, any mode
  HeartGame = 7,        // a game in heart mode
  Rocket = 8,           // 0 any rocket, 1 the biggest rocket, 2 the buran
  AllTimeGames = 9,     // games over every mode
  EveryMode = 10,       // games played in all three modes
  EveryMusic = 11,      // games started with every music choice
  AllTimePieces = 12,   // pieces locked over every game
  SecondsPlayed = 13,   // the program's total running time
};

// One achievement: its place on the achievements screen, its texts and its
// condition. Fields its kind does not read are 0 (the mode byte A-type's).
struct AchievementDefinition {
  std::uint16_t id = 0;  // the position in the table and the record index
  std::uint8_t group = 0;
  std::uint8_t tier = 0;    // 1-4, how hard it is; the badges do not show it
  std::uint8_t secret = 0;  // 1: the text stays hidden until earned
  std::string_view name;
  std::string_view description;
  AchievementConditionKind kind = AchievementConditionKind::ScoreInMode;
  std::uint8_t mode = modes::kTypeA;
  std::uint32_t threshold = 0;
  std::uint8_t level = 0;
  std::uint8_t height = 0;       // B-type height or C-type rise speed
  std::uint8_t checkHeight = 0;  // the score kind also compares the height
  std::uint8_t heart = 0;        // heart mode required (never forbidden)
  std::uint8_t rocket = 0;
};

namespace detail {

using Kind = AchievementConditionKind;

constexpr AchievementDefinition score(std::uint16_t id, std::uint8_t group, std::uint8_t tier,
                                      std::string_view name, std::string_view description,
                                      std::uint8_t mode, std::uint32_t threshold,
                                      std::uint8_t height = 0, std::uint8_t check = 0,
                                      std::uint8_t heart = 0) {
  return {id,   group,     tier, 0,      name,  description, Kind::ScoreInMode,
          mode, threshold, 0,    height, check, heart,       0};
}

constexpr AchievementDefinition typeBWin(std::uint16_t id, std::uint8_t group, std::uint8_t tier,
                                         std::string_view name, std::string_view description,
                                         std::uint8_t height, std::uint8_t heart) {
  return {id, group,  tier, 0,     name, description, Kind::TypeBWin, modes::kTypeA, 0,
          9,  height, 0,    heart, 0};
}

constexpr AchievementDefinition counted(std::uint16_t id, std::uint8_t group, std::uint8_t tier,
                                        std::string_view name, std::string_view description,
                                        Kind kind, std::uint32_t threshold,
                                        std::uint8_t mode = modes::kTypeA) {
  return {id, group, tier, 0, name, description, kind, mode, threshold, 0, 0, 0, 0, 0};
}

constexpr AchievementDefinition rocket(std::uint16_t id, std::uint8_t tier, std::string_view name,
                                       std::string_view description, std::uint8_t kind) {
  return {id, 7, tier, 1, name, description, Kind::Rocket, modes::kTypeA, 0, 0, 0, 0, 0, kind};
}

}  // namespace detail

// The game's 36 achievements in id order; each group is one contiguous run.
inline constexpr std::array<AchievementDefinition, kAchievementCount> achievementDefinitions{{
    detail::score(0, 0, 1, "getting warm", "score 5000 in a-type", modes::kTypeA, 5000),
    detail::score(1, 0, 1, "stacking up", "score 25000 in a-type", modes::kTypeA, 25000),
    detail::score(2, 0, 2, "in the zone", "score 50000 in a-type", modes::kTypeA, 50000),
    detail::score(3, 0, 3, "six figures", "score 100000 in a-type", modes::kTypeA, 100000),
    detail::score(4, 0, 4, "double century", "score 200000 in a-type", modes::kTypeA, 200000),
    detail::score(5, 0, 4, "vastrel legend", "score 500000 in a-type", modes::kTypeA, 500000),
    detail::counted(6, 1, 1, "line worker", "clear 50 lines in one a-type game",
                    detail::Kind::LinesInMode, 50),
    detail::counted(7, 1, 3, "line machine", "clear 150 lines in one a-type game",
                    detail::Kind::LinesInMode, 150),
    detail::counted(8, 1, 4, "the long haul", "clear 300 lines in one a-type game",
                    detail::Kind::LinesInMode, 300),
    detail::counted(9, 1, 3, "ten thousand", "clear 10000 lines all time",
                    detail::Kind::AllTimeLines, 10000),
    detail::counted(10, 2, 1, "four at once", "clear your first nemlor",
                    detail::Kind::AllTimeFourRows, 1),
    detail::counted(11, 2, 3, "nemlor times ten", "land 10 nemlores in one game",
                    detail::Kind::GameFourRows, 10),
    detail::counted(12, 2, 4, "nemlor thousand", "land 1000 nemlores all time",
                    detail::Kind::AllTimeFourRows, 1000),
    detail::typeBWin(13, 3, 2, "dug out", "win b-type at level 9 high 1", 1, 0),
    detail::typeBWin(14, 3, 2, "in deep", "win b-type at level 9 high 2", 2, 0),
    detail::typeBWin(15, 3, 3, "buried", "win b-type at level 9 high 3", 3, 0),
    detail::typeBWin(16, 3, 3, "entombed", "win b-type at level 9 high 4", 4, 0),
    detail::typeBWin(17, 3, 4, "miracle dig", "win b-type at level 9 high 5", 5, 0),
    detail::score(18, 4, 2, "hold ground", "score 30000 in c-type", modes::kTypeC, 30000),
    detail::score(19, 4, 3, "high water", "score 75000 in c-type", modes::kTypeC, 75000),
    detail::score(20, 4, 4, "bedrock", "score 30000 on the fastest rise", modes::kTypeC, 30000, 5,
                  1),
    detail::counted(21, 5, 3, "ninth gear", "reach level 15", detail::Kind::LevelReached, 15),
    detail::counted(22, 5, 4, "redline", "reach level 19", detail::Kind::LevelReached, 19),
    detail::counted(23, 5, 4, "terminal velocity", "reach level 20", detail::Kind::LevelReached,
                    20),
    detail::counted(24, 6, 1, "have a heart", "finish a game in heart mode",
                    detail::Kind::HeartGame, 0),
    detail::score(25, 6, 4, "heart of steel", "score 100000 in a-type in heart mode", modes::kTypeA,
                  100000, 0, 0, 1),
    detail::typeBWin(26, 6, 4, "true believer", "win b-type at level 9 high 5 in heart mode", 5, 1),
    detail::rocket(27, 3, "liftoff", "trigger the rocket launch", 0),
    detail::rocket(28, 4, "escape velocity", "trigger the biggest rocket", 1),
    detail::rocket(29, 4, "cosmonaut", "reach the buran launch", 2),
    detail::counted(30, 8, 1, "regular", "play 50 games", detail::Kind::AllTimeGames, 50),
    detail::counted(31, 8, 3, "devotee", "play 500 games", detail::Kind::AllTimeGames, 500),
    detail::counted(32, 8, 2, "well rounded", "play all three game types", detail::Kind::EveryMode,
                    0),
    detail::counted(33, 8, 2, "all ears", "play a game with every music track",
                    detail::Kind::EveryMusic, 0),
    detail::counted(34, 8, 3, "piece by piece", "lock 100000 pieces all time",
                    detail::Kind::AllTimePieces, 100000),
    detail::counted(35, 8, 4, "time sink", "spend 24 hours in the game",
                    detail::Kind::SecondsPlayed, 86400),
}};

}  // namespace vastrel
