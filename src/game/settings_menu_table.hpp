#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/game_state.hpp"

namespace vastrel::systems {

// The settings menu's thirteen items on four pages, and its five questions.

inline constexpr std::uint8_t kSettingsItemCount = 13;
inline constexpr std::uint8_t kSettingsPageCount = 4;
inline constexpr std::uint8_t kSettingsTitleRow = 2;
inline constexpr std::uint8_t kSettingsLabelColumn = 3;
inline constexpr std::uint8_t kSettingsCursorColumn = 1;

struct SettingsPage {
  std::uint8_t firstItem = 0;
  std::uint8_t itemCount = 0;
  std::string_view title;
  std::uint8_t titleColumn = 0;
};

inline constexpr std::array<SettingsPage, kSettingsPageCount> settingsPages{{
    {0, 4, "settings 1", 5},
    {4, 4, "enhancements 1", 3},
    {8, 1, "enhancements 2", 3},
    {9, 4, "enhancements 3", 3},
}};

inline constexpr std::uint8_t kNoQuestion = 0xFF;

// An item opens a screen (its state, entered through the screen's own entry
// function where it has one) or asks a question; never both.
struct SettingsItem {
  std::string_view label;
  GameState screen = 0;  // 0: the item opens no screen
  std::uint8_t question = kNoQuestion;
};

inline constexpr std::array<SettingsItem, kSettingsItemCount> settingsItems{{
    {"display", states::kDisplaySettings, kNoQuestion},
    {"palette", states::kPaletteSettings, kNoQuestion},
    {"controls", states::kControlsScreen, kNoQuestion},
    {"exit game", 0, 1},
    {"ghost", states::kGhostCarouselEnter, kNoQuestion},
    {"new modes", states::kNewModesSetup, kNoQuestion},
    {"fixes", states::kAudioCarouselEnter, kNoQuestion},
    {"stats", states::kStatsCarouselEnter, kNoQuestion},
    {"name digits", states::kNameDigitsCarouselEnter, kNoQuestion},
    {"reset scores", 0, 0},
    {"reset stats", 0, 2},
    {"reset achvmnts", 0, 3},
    {"reset all", 0, 4},
}};

// The page an item stands on; items past the last count as the last.
constexpr std::uint8_t settingsItemPage(std::uint8_t item) {
  if (item < 4) return 0;
  if (item < 8) return 1;
  if (item < 9) return 2;
  return 3;
}

// The tile row of an item's label: 5, 8, 11 or 14 down its page.
constexpr std::uint8_t settingsItemRow(std::uint8_t item) {
  auto const& page = settingsPages[settingsItemPage(item)];
  return static_cast<std::uint8_t>(5 + 3 * (item - page.firstItem));
}

// Questions: a title, two lines of explanation (the third may be empty) and
// two answers on one row, the cursor two columns left of the chosen answer.
inline constexpr std::uint8_t kQuestionTitleRow = 2;
inline constexpr std::uint8_t kQuestionSecondRow = 5;
inline constexpr std::uint8_t kQuestionThirdRow = 7;
inline constexpr std::uint8_t kQuestionAnswerRow = 11;
inline constexpr std::uint8_t kQuestionKindCount = 5;

struct PlacedText {
  std::string_view text;
  std::uint8_t column = 0;
};

struct SettingsQuestion {
  PlacedText title;
  PlacedText second;
  PlacedText third;  // empty text: no third line
  std::array<PlacedText, 2> answers;
  std::array<std::uint8_t, 2> cursorColumns{};
};

// By question kind 0..4; kind 1 as asked from the title.
inline constexpr std::array<SettingsQuestion, kQuestionKindCount> settingsQuestions{{
    {{"reset scores", 4},
     {"erase all", 5},
     {"high scores", 4},
     {{{"no", 6}, {"yes", 12}}},
     {4, 10}},
    {{"exit game", 5}, {"return to desktop", 1}, {}, {{{"no", 6}, {"yes", 12}}}, {4, 10}},
    {{"reset stats", 4},
     {"erase everything", 2},
     {"played so far", 3},
     {{{"no", 6}, {"yes", 12}}},
     {4, 10}},
    {{"reset achievements", 1},
     {"erase every", 4},
     {"achievement earned", 1},
     {{{"no", 6}, {"yes", 12}}},
     {4, 10}},
    {{"reset all", 5},
     {"erase scores stats", 1},
     {"and achievements", 2},
     {{{"no", 6}, {"yes", 12}}},
     {4, 10}},
}};

// Kind 1 asked from anywhere but the title: back to the title or out.
inline constexpr SettingsQuestion exitFromGameQuestion{{"exit game", 5},
                                                       {"leave the game", 3},
                                                       {"and go to", 5},
                                                       {{{"title", 3}, {"desktop", 12}}},
                                                       {1, 10}};

}  // namespace vastrel::systems
