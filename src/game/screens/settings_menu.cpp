/*
 * Runs the settings menu through four states. Setup keeps the screen underneath and draws the
 * first page. The pages state moves a cursor across items and pages, and opens an item's screen or
 * its question. The question states draw a two-answer dialog and carry out the chosen answer.
 * Shared state lives in GameContext: settingsItem, dialogKind, dialogChoice, cursorBlink, and
 * settingsReturnState, which decides where Back leads and which exit question is asked. The
 * wiring's save, quit and soft-reset callbacks are each skipped when unset.
 */
#include "game/screens/settings_menu.hpp"

#include <algorithm>
#include <optional>

#include "game/effect_sounds.hpp"
#include "game/open_stats_screen.hpp"
#include "game/screens/controls_screen.hpp"
#include "game/screens/display_settings_screen.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/screens/progress_erasing.hpp"
#include "game/screens/screen_text.hpp"
#include "game/settings_menu_table.hpp"
#include "game/text_tiles.hpp"
#include "game/title_screens.hpp"

namespace vastrel::systems {
namespace {

// Question kinds, matched against dialogKind and used as indices into settingsQuestions.
constexpr std::uint8_t kResetScoresQuestion = 0;
constexpr std::uint8_t kExitQuestion = 1;
constexpr std::uint8_t kResetStatsQuestion = 2;
constexpr std::uint8_t kResetAchievementsQuestion = 3;
constexpr std::uint8_t kResetAllQuestion = 4;

// Item markers: tile 88 is the right-pointing arrow of the title tile set,
// which the menu shows; the item's marker is sprite entry 2 x item + 1.
constexpr std::uint8_t kMarkerSpriteTile = 88;
constexpr std::uint8_t kMarkerSpriteX = 160;
// setSettingsArrows blanks this many sprite entries first, so no marker from another page stays
// behind.
constexpr std::size_t kMarkerEntriesCleared = 26;

constexpr std::uint64_t kConfirmOrStart = input::kConfirm | input::kStart;

std::uint8_t currentItem(GameContext const& ctx) {
  // An out-of-range item is clamped to the last one, which keeps the table lookups in bounds.
  return ctx.settingsItem < kSettingsItemCount ? ctx.settingsItem : kSettingsItemCount - 1;
}

bool askedFromTitle(GameContext const& ctx) {
  return ctx.settingsReturnState == states::kTitleMenu;
}

SettingsQuestion const* openQuestion(GameContext const& ctx) {
  // A kind past the table gives no question: setup draws only the cleared area and no dialog
  // cursor.
  if (ctx.dialogKind >= kQuestionKindCount) return nullptr;
  // The exit question uses a different text when the menu was not opened from the title menu.
  if (ctx.dialogKind == kExitQuestion && !askedFromTitle(ctx)) return &exitFromGameQuestion;
  return &settingsQuestions[ctx.dialogKind];
}

void drawPlaced(TileMap& map, std::uint8_t row, PlacedText const& placed) {
  drawText(map, row, placed.column, placed.text);
}

void drawSettingsPage(TileMap& map, std::uint8_t item) {
  clearTextArea(map);
  auto const& page = settingsPages[settingsItemPage(item)];
  drawText(map, kSettingsTitleRow, page.titleColumn, page.title);
  for (std::uint8_t i = 0; i < page.itemCount; ++i) {
    auto const shown = static_cast<std::uint8_t>(page.firstItem + i);
    drawText(map, settingsItemRow(shown), kSettingsLabelColumn, settingsItems[shown].label);
  }
}

void drawSettingsCursor(TileMap& map, GameContext const& ctx) {
  std::uint8_t const item = currentItem(ctx);
  auto const& page = settingsPages[settingsItemPage(item)];
  for (std::uint8_t i = 0; i < page.itemCount; ++i) {
    // Every item row's cursor column is blanked first, so the marker never stays on the previous
    // item. While the blink is off the column stays blank, which makes the marker blink.
    putTile(map, settingsItemRow(static_cast<std::uint8_t>(page.firstItem + i)),
            kSettingsCursorColumn, kBlankTile);
  }
  if (ctx.cursorBlink != 0) {
    putTile(map, settingsItemRow(item), kSettingsCursorColumn, kMarkerTile);
  }
}

// Marks the items of the page that open a screen; no page clears them all.
void setSettingsArrows(GameContext& ctx, std::optional<std::uint8_t> pageNumber) {
  std::fill_n(ctx.oamEntries.begin(), kMarkerEntriesCleared, OamEntry{});
  if (!pageNumber) return;
  auto const& page = settingsPages[*pageNumber];
  for (std::uint8_t i = 0; i < page.itemCount; ++i) {
    auto const item = static_cast<std::uint8_t>(page.firstItem + i);
    // A screen value of 0 means the item opens no screen and gets no marker.
    if (settingsItems[item].screen == 0) continue;
    // Eight pixels per row plus 16; for example, row 3 gives y = 40.
    auto const y = static_cast<std::uint8_t>(8 * settingsItemRow(item) + 16);
    ctx.oamEntries[2 * item + 1] = OamEntry{y, kMarkerSpriteX, kMarkerSpriteTile, 0, 0, 0, 0};
  }
}

void drawDialogCursor(TileMap& map, GameContext const& ctx) {
  SettingsQuestion const* question = openQuestion(ctx);
  if (question == nullptr) return;
  for (std::uint8_t column : question->cursorColumns) {
    putTile(map, kQuestionAnswerRow, column, kBlankTile);
  }
  if (ctx.cursorBlink != 0) {
    putTile(map, kQuestionAnswerRow, question->cursorColumns[ctx.dialogChoice != 0 ? 1 : 0],
            kMarkerTile);
  }
}

// 0x40: keeps the screen underneath and shows the first page.
void setUpSettings(GameContext& ctx) {
  // This must run before the shown map is drawn over, so that leaveSettings can restore it.
  saveScreenBackup(ctx);
  ctx.settingsItem = 0;
  ctx.cursorBlink = 1;
  TileMap& map = shownTileMap(ctx);
  drawSettingsPage(map, 0);
  drawSettingsCursor(map, ctx);
  setSettingsArrows(ctx, 0);
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kSettingsPages;
}

void leaveSettings(GameContext& ctx, SettingsWiring const& wiring) {
  restoreScreenBackup(ctx);
  ctx.effectRequest = effect_sounds::kConfirm;
  // Back returns to the stored state. For the title states the menu cursor is redrawn, with stats
  // shown only when a settings record has titleStats set.
  ctx.state = ctx.settingsReturnState;
  if (ctx.state == states::kTitleSetup || ctx.state == states::kTitleMenu) {
    bool const statsShown = wiring.settings != nullptr && wiring.settings->titleStats != 0;
    drawTitleMenuCursor(ctx, statsShown);
  }
}

void enterItemScreen(GameContext& ctx, GameState screen) {
  // These three screens need their open functions to set up; any other state is entered directly.
  switch (screen) {
    case states::kDisplaySettings:
      openDisplaySettings(ctx);
      break;
    case states::kPaletteSettings:
      openPaletteSettings(ctx);
      break;
    case states::kControlsScreen:
      openControlsScreen(ctx);
      break;
    default:
      ctx.state = screen;
      break;
  }
}

void moveToItem(GameContext& ctx, std::uint8_t item) {
  // The page is compared before settingsItem changes. Only a page change redraws the text, and the
  // caller draws the cursor.
  bool const newPage = settingsItemPage(item) != settingsItemPage(ctx.settingsItem);
  ctx.settingsItem = item;
  ctx.effectRequest = effect_sounds::kMove;
  if (newPage) drawSettingsPage(shownTileMap(ctx), item);
}

// 0x41: one frame of the pages.
void runSettingsPages(GameContext& ctx, SettingsWiring const& wiring) {
  toggleCursorBlink(ctx);
  std::uint64_t const pressed = ctx.pressed;
  std::uint8_t const item = currentItem(ctx);
  SettingsItem const& entry = settingsItems[item];

  // Checks run in order: Back, then Confirm/Start on a question item, then Confirm/Start/Right on
  // a screen item, then Down or Up. So on an item with both, Confirm asks the question and Right
  // opens the screen.
  if ((pressed & input::kBack) != 0) {
    leaveSettings(ctx, wiring);
    return;
  }
  if ((pressed & kConfirmOrStart) != 0 && entry.question != kNoQuestion) {
    ctx.dialogKind = entry.question;
    ctx.effectRequest = effect_sounds::kConfirm;
    ctx.state = states::kSettingsQuestionSetup;
    return;
  }
  if ((pressed & (kConfirmOrStart | input::kMenuRight)) != 0 && entry.screen != 0) {
    ctx.effectRequest = effect_sounds::kConfirm;
    enterItemScreen(ctx, entry.screen);
    return;
  }
  if ((pressed & input::kMenuDown) != 0) {
    // The cursor does not wrap at either end of the item list.
    if (item + 1 < kSettingsItemCount) moveToItem(ctx, static_cast<std::uint8_t>(item + 1));
  } else if ((pressed & input::kMenuUp) != 0) {
    if (item > 0) moveToItem(ctx, static_cast<std::uint8_t>(item - 1));
  }
  // Markers and the cursor are redrawn every frame, including right after a move.
  setSettingsArrows(ctx, settingsItemPage(ctx.settingsItem));
  drawSettingsCursor(shownTileMap(ctx), ctx);
}

// 0x42: the open question on a cleared screen, the first answer chosen.
void setupSettingsDialog(GameContext& ctx) {
  ctx.dialogChoice = 0;
  ctx.cursorBlink = 1;
  setSettingsArrows(ctx, std::nullopt);
  TileMap& map = shownTileMap(ctx);
  clearTextArea(map);
  if (SettingsQuestion const* question = openQuestion(ctx)) {
    drawPlaced(map, kQuestionTitleRow, question->title);
    drawPlaced(map, kQuestionSecondRow, question->second);
    // A question with an empty third line leaves that row blank.
    if (!question->third.text.empty()) drawPlaced(map, kQuestionThirdRow, question->third);
    drawPlaced(map, kQuestionAnswerRow, question->answers[0]);
    drawPlaced(map, kQuestionAnswerRow, question->answers[1]);
  }
  drawDialogCursor(map, ctx);
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kSettingsQuestion;
}

// Scores, then statistics, then achievements, each saved once erased.
void eraseProgress(GameContext& ctx, SettingsWiring const& wiring, std::uint8_t question) {
  // The reset-all question erases all three kinds, in the order scores, statistics, achievements.
  bool const all = question == kResetAllQuestion;
  if (all || question == kResetScoresQuestion) {
    eraseHighScores(ctx.highScores);
    if (wiring.saveHighScores) wiring.saveHighScores(ctx.highScores);
  }
  if (all || question == kResetStatsQuestion) {
    eraseStats(ctx.stats);
    if (wiring.saveStats) wiring.saveStats(ctx.stats);
  }
  if (all || question == kResetAchievementsQuestion) {
    eraseAchievements(ctx.achievements);
    if (wiring.saveAchievements) wiring.saveAchievements(ctx.achievements);
  }
}

void answerQuestion(GameContext& ctx, SettingsWiring const& wiring) {
  bool const firstAnswer = ctx.dialogChoice == 0;
  // For a reset question the first answer keeps progress and the second erases it; either way the
  // menu pages are shown again.
  if (ctx.dialogKind != kExitQuestion) {
    if (!firstAnswer) eraseProgress(ctx, wiring, ctx.dialogKind);
    backToSettings(ctx);
    return;
  }
  // Asked from the title menu, the first answer returns to the pages. The second quits, and
  // without a quit callback the dialog stays open.
  if (askedFromTitle(ctx)) {
    if (firstAnswer) {
      backToSettings(ctx);
    } else if (wiring.quit) {
      wiring.quit();
    }
    return;
  }
  if (firstAnswer) {
    // The game left for the title is closed like one ended by the reset
    // chord, so it counts with its score and the title's time is not play.
    if (wiring.softReset) {
      wiring.softReset();
    } else {
      resetGameContext(ctx);
    }
    // Set after either reset path, so the next frame starts the title setup.
    ctx.state = states::kTitleSetup;
  } else if (wiring.quit) {
    wiring.quit();
  }
}

// 0x43: one frame of the question.
void runSettingsDialog(GameContext& ctx, SettingsWiring const& wiring) {
  toggleCursorBlink(ctx);
  std::uint64_t const pressed = ctx.pressed;
  if ((pressed & input::kBack) != 0) {
    backToSettings(ctx);
    return;
  }
  if ((pressed & kConfirmOrStart) != 0) {
    answerQuestion(ctx, wiring);
    return;
  }
  // There are only two answers, so Right on the second answer and Left on the first do nothing.
  if ((pressed & input::kMenuRight) != 0 && ctx.dialogChoice == 0) {
    ctx.dialogChoice = 1;
    ctx.effectRequest = effect_sounds::kMove;
  } else if ((pressed & input::kMenuLeft) != 0 && ctx.dialogChoice != 0) {
    ctx.dialogChoice = 0;
    ctx.effectRequest = effect_sounds::kMove;
  }
  drawDialogCursor(shownTileMap(ctx), ctx);
}

}  // namespace

// The setup states need no wiring. The pages handler captures a copy and the question handler
// takes the moved original, so the copy has to be made first.
void installSettingsHandlers(GameStateDispatcher& dispatcher, SettingsWiring wiring) {
  dispatcher.on(states::kSettingsSetup, setUpSettings);
  dispatcher.on(states::kSettingsPages,
                [wiring](GameContext& ctx) { runSettingsPages(ctx, wiring); });
  dispatcher.on(states::kSettingsQuestionSetup, setupSettingsDialog);
  dispatcher.on(states::kSettingsQuestion,
                [wiring = std::move(wiring)](GameContext& ctx) { runSettingsDialog(ctx, wiring); });
}

// Redraws the current item's page because question setup cleared the text area. Used by Back in
// the dialog and by the answers that return.
void backToSettings(GameContext& ctx) {
  std::uint8_t const item = currentItem(ctx);
  TileMap& map = shownTileMap(ctx);
  drawSettingsPage(map, item);
  ctx.cursorBlink = 1;
  setSettingsArrows(ctx, settingsItemPage(item));
  drawSettingsCursor(map, ctx);
  ctx.delayTimer = kScreenBlinkFrames;
  ctx.state = states::kSettingsPages;
  ctx.effectRequest = effect_sounds::kConfirm;
}

}  // namespace vastrel::systems
