/*
 * Builds the statistics screens out of the shared list, page and carousel handlers, drawing every
 * figure into the shown tile map. The chooser's select resets the filters and scope in the
 * context, then pushes the scope list, the pages or the achievements screen as the next state. The
 * scope list sets heartScope before pushing the pages. The page handlers call back into
 * drawStatsPage, stepModePage and moveFilter with the current page, and those read or change the
 * filter bytes, filter row and page index in the context. A filter byte at or past its limit, 0xFF
 * included, reads as "all".
 */
#include "game/screens/stats_screens.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "game/achievements.hpp"
#include "game/digits.hpp"
#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/open_stats_screen.hpp"
#include "game/play_rules_table.hpp"
#include "game/return_states.hpp"
#include "game/screens/option_screens.hpp"
#include "game/screens/screen_text.hpp"
#include "game/screens/stats_texts_table.hpp"
#include "game/stats_model.hpp"
#include "game/text_tiles.hpp"
#include "game/tile_map.hpp"

namespace vastrel::systems {
namespace {

// Each filter starts at this value when a category is chosen; being past every limit, it draws as
// "all" and moveFilter treats it as the position before 0.
constexpr std::uint8_t kAllFilter = 0xFF;
constexpr std::uint8_t kHeartLevels = 10;  // heart-table levels follow the normal ones
constexpr std::uint8_t kLevelLimit = 10;
// Without heart stats the level filter runs 0-9; with them it runs to 19, and 10-19 are heart
// levels 0-9.
constexpr std::uint8_t kHeartLevelLimit = 20;
// The height filter runs 0-5; for mode c it indexes riseSpeedTable instead of being shown as a
// number.
constexpr std::uint8_t kHeightLimit = 6;
// The heartScope value that takes both tables together; 0 and 1, picked by the "normal" and
// "heart" rows, take one table each.
constexpr std::uint8_t kBothTables = 2;

constexpr std::uint8_t kLabelColumn = 3;
constexpr std::uint8_t kRowEnd = 18;  // values end in the column before
constexpr std::uint8_t kLongTextColumn = 3;
constexpr std::size_t kLongText = 16;
constexpr std::uint8_t kCountColumn = 12;
constexpr std::uint8_t kCountPairs = 3;
constexpr std::uint8_t kScoreColumn = 8;
constexpr std::uint8_t kScorePairs = 5;
constexpr std::uint8_t kHeartAfterValue = 18;
constexpr std::uint8_t kEarnedCountColumn = 16;
constexpr std::uint8_t kHeartAfterScopeRow = 9;

constexpr std::uint8_t kFilterRow = 4;
constexpr std::uint8_t kFilterValueColumn = 15;
constexpr std::uint8_t kFilterHeartColumn = 16;
constexpr std::uint8_t kMarkerColumn = 1;
constexpr std::uint8_t kFirstAllTimeRow = 5;
constexpr std::uint8_t kFirstFigureRow = 9;
constexpr std::uint8_t kAllTimePieceRow = 7;
constexpr std::uint8_t kModePieceRow = 9;
constexpr std::array<std::uint8_t, 3> kPieceColumns{1, 7, 13};
constexpr std::uint8_t kPieceRowStep = 3;

// Musics are recorded by byte: a, b and c are this value and the next two, and any other byte
// reads as off.
constexpr std::uint8_t kFirstMusic = 0x1C;

// These counts must agree with drawAllTimePage's cases 0-5 and drawModePage's split into a figures
// page and a pieces page.
constexpr std::size_t kAllTimePages = 6;
constexpr std::size_t kModePages = 2;

// The scope list's rows pick these tables.
constexpr std::array<std::uint8_t, 3> kScopeOfRow{kBothTables, 0, 1};

// Takes a category (a chooser row index) to the mode byte the tables record; any category other
// than b or c, the all-time one included, gives mode a.
std::uint8_t modeByte(std::uint8_t category) {
  switch (category) {
    case stats_category::kModeB:
      return modes::kTypeB;
    case stats_category::kModeC:
      return modes::kTypeC;
    default:
      return modes::kTypeA;
  }
}

// The reverse for display: an unknown mode byte also shows as "a".
char modeLetter(std::uint8_t mode) {
  switch (mode) {
    case modes::kTypeB:
      return stats_value::kLetters[1];
    case modes::kTypeC:
      return stats_value::kLetters[2];
    default:
      return stats_value::kLetters[0];
  }
}

// Musics a, b and c by their letters; the silent choice is "off".
std::string musicValue(std::uint8_t music) {
  switch (music) {
    case kFirstMusic:
      return std::string(1, stats_value::kLetters[0]);
    case kFirstMusic + 1:
      return std::string(1, stats_value::kLetters[1]);
    case kFirstMusic + 2:
      return std::string(1, stats_value::kLetters[2]);
    default:
      return std::string(stats_value::kOff);
  }
}

// Right-aligned on column 17; a text of 16 characters or more from column 3.
void drawValue(TileMap& map, std::uint8_t row, std::string_view text) {
  // Example: "none" has 4 characters, so it starts at column 14 and ends at 17; a 16-character
  // text would start at column 2, so it starts at column 3 instead.
  auto const column =
      text.size() >= kLongText ? kLongTextColumn : static_cast<std::uint8_t>(kRowEnd - text.size());
  drawText(map, row, column, text);
}

void drawLabel(TileMap& map, std::uint8_t row, std::string_view label) {
  drawText(map, row, kLabelColumn, label);
}

void drawCount(TileMap& map, std::uint8_t row, std::string_view label, std::uint32_t value) {
  drawLabel(map, row, label);
  writeNumberDigits(map, row, kCountColumn, value, kCountPairs);
}

void drawScore(TileMap& map, std::uint8_t row, std::string_view label, std::uint32_t value) {
  drawLabel(map, row, label);
  writeNumberDigits(map, row, kScoreColumn, value, kScorePairs);
}

void drawDuration(TileMap& map, std::uint8_t row, std::string_view label, std::uint32_t seconds) {
  drawLabel(map, row, label);
  drawValue(map, row, formatDuration(seconds));
}

// The seven piece counts, type i at column 1, 7 or 13, three types a row.
void drawPieceCounts(TileMap& map, std::uint8_t firstRow, StatsEntry const& totals) {
  for (std::size_t type = 0; type < totals.dropsByType.size(); ++type) {
    // Example: type 4 lands on row firstRow + 3 at column 7, and type 6 on row firstRow + 6 at
    // column 1.
    auto const row = static_cast<std::uint8_t>(firstRow + kPieceRowStep * (type / 3));
    writeNumberDigits(map, row, kPieceColumns[type % 3], totals.dropsByType[type], kCountPairs);
  }
}

// Where the longest game was played: "a-5", "b-3-2", "c-4-14".
std::string playedAt(StatsRowRef const& best) {
  char const letter = modeLetter(best.mode);
  // Mode b shows its height as stored; mode c shows a rise speed, with the table index clamped to
  // 5.
  if (best.mode == modes::kTypeB) return fmt::format("{}-{}-{}", letter, best.level, best.height);
  if (best.mode == modes::kTypeC) {
    return fmt::format("{}-{}-{}", letter, best.level,
                       riseSpeedTable[std::min<std::size_t>(best.height, 5)]);
  }
  return fmt::format("{}-{}", letter, best.level);
}

void drawPlayTimePage(GameContext const& ctx, TileMap& map, std::uint8_t scope) {
  // The totals and the best row follow the scope, but the "program" row, drawn only for both
  // tables, reads the overall seconds counter.
  StatsEntry const totals = statsTotalsAllModes(ctx.stats, scope);
  StatsRowRef const best = bestStatsRow(ctx.stats, scope);
  bool const both = scope == kBothTables;
  // With both tables the rows are program 5, rounds 6, longest 7, at 8 and achieved 9; with one
  // table there is no program row, so rounds is on 5 and no achieved row follows.
  auto row = kFirstAllTimeRow;
  if (both) drawDuration(map, row++, stats_label::kProgram, ctx.stats.totals.secondsPlayed);
  drawDuration(map, row++, stats_label::kRounds, totals.seconds);
  drawDuration(map, row++, stats_label::kLongest, best.value);
  drawLabel(map, row, stats_label::kAt);
  if (best.found) {
    drawValue(map, row, playedAt(best));
    // The heart mark is drawn only when both tables are taken together; a one-table scope gets
    // none.
    if (both && best.heart) putTile(map, row, kHeartAfterValue, kHeartTile);
  } else {
    drawValue(map, row, stats_value::kNone);
  }
  ++row;
  if (both) {
    drawLabel(map, row, stats_label::kAchieved);
    // The earned count, a dash, then kAchievementCount.
    drawValue(map, row, fmt::format("{}-{}", countEarnedAchievements(ctx), kAchievementCount));
  }
}

void drawFavouritesPage(GameContext const& ctx, TileMap& map, std::uint8_t scope) {
  auto row = kFirstAllTimeRow;
  drawLabel(map, row, stats_label::kMode);
  // The mode row follows the scope; favouriteMusic below is called without it, so the music row is
  // the same for every scope.
  if (auto const mode = mostPlayedMode(ctx.stats, scope)) {
    drawValue(map, row, std::string(1, modeLetter(mode->mode)));
  } else {
    drawValue(map, row, stats_value::kNone);
  }

  ++row;
  drawLabel(map, row, stats_label::kMusic);
  if (auto const music = favouriteMusic(ctx.stats)) {
    drawValue(map, row, musicValue(music->music));
  } else {
    drawValue(map, row, stats_value::kNone);
  }

  ++row;
  drawLabel(map, row, stats_label::kLevel);
  LevelGames const level = bestLevelRow(ctx.stats, scope);
  if (level.found) {
    drawValue(map, row, fmt::format("{}", level.level));
    // The same rule as the play-time page: the heart mark only with both tables.
    if (scope == kBothTables && level.heart) putTile(map, row, kHeartAfterValue, kHeartTile);
  } else {
    drawValue(map, row, stats_value::kNone);
  }
}

void drawAllTimePage(GameContext const& ctx, TileMap& map, std::size_t page) {
  // heartScope is kBothTables unless the scope list was passed through, which sets it from the
  // chosen row.
  std::uint8_t const scope = ctx.heartScope;
  StatsEntry const totals = statsTotalsAllModes(ctx.stats, scope);
  switch (page) {
    case 0:
      drawPlayTimePage(ctx, map, scope);
      break;
    case 1:
      drawCount(map, kFirstAllTimeRow, stats_label::kRounds, totals.games);
      for (std::size_t m = 0; m < stats_label::kModes.size(); ++m) {
        // The category of mode m is m + 1, its chooser row, because row 0 is all time.
        drawCount(map, static_cast<std::uint8_t>(kFirstAllTimeRow + 1 + m), stats_label::kModes[m],
                  gamesInMode(ctx.stats, modeByte(static_cast<std::uint8_t>(m + 1)), scope));
      }
      break;
    case 2:
      drawScore(map, kFirstAllTimeRow, stats_label::kScore, totals.score);
      drawCount(map, kFirstAllTimeRow + 1, stats_label::kLines, totals.lines);
      drawCount(map, kFirstAllTimeRow + 2, stats_label::kDrops, totals.drops);
      break;
    case 3: {
      // This order must match stats_label::kClears, which gives each count its label.
      std::array<std::uint32_t, 4> const clears{totals.singles, totals.doubles, totals.triples,
                                                totals.nemlors};
      for (std::size_t k = 0; k < clears.size(); ++k) {
        drawCount(map, static_cast<std::uint8_t>(kFirstAllTimeRow + k), stats_label::kClears[k],
                  clears[k]);
      }
      break;
    }
    case 4:
      drawPieceCounts(map, kAllTimePieceRow, totals);
      break;
    // Page 5, and any later index, draws the favourites.
    default:
      drawFavouritesPage(ctx, map, scope);
      break;
  }
}

bool hasHeightFilter(std::uint8_t category) {
  return category == stats_category::kModeB || category == stats_category::kModeC;
}

std::uint8_t levelLimit(GameContext const& ctx) {
  // Heart stats double the level range: normal levels 0-9, then heart levels 10-19.
  return hasHeartStats(ctx.stats) ? kHeartLevelLimit : kLevelLimit;
}

// A filter at or past its limit shows every row ("all").
struct FilterArrows {
  bool left = false;
  bool right = false;
};

// Example with limit 10: "all" (0xFF) gets only a right arrow, 0-8 get both, and 9 gets only a
// left one because 9 + 2 > 10; this matches where moveFilter stops.
FilterArrows filterArrows(std::uint8_t value, std::uint8_t limit) {
  bool const all = value >= limit;
  return {!all, all || value + 2 <= limit};
}

void drawFilters(GameContext& ctx, TileMap& map, std::uint8_t category) {
  bool const heart = hasHeartStats(ctx.stats);
  std::uint8_t const limit = levelLimit(ctx);
  std::uint8_t const level = ctx.levelFilter;

  drawLabel(map, kFilterRow, stats_label::kLevel);
  // Example: level 13 with heart stats shows "3" with a heart at column 16; without heart stats
  // the same byte falls through to "all".
  if (heart && level >= kHeartLevels && level < kHeartLevelLimit) {
    drawText(map, kFilterRow, kFilterValueColumn, fmt::format("{}", level - kHeartLevels));
    putTile(map, kFilterRow, kFilterHeartColumn, kHeartTile);
  } else if (level < kLevelLimit) {
    drawText(map, kFilterRow, kFilterValueColumn, fmt::format("{}", level));
  } else {
    drawText(map, kFilterRow, kFilterValueColumn, stats_value::kAll);
  }
  FilterArrows const levelArrows = filterArrows(level, limit);
  setCursorOamEntries(ctx.oamEntries, 0, kFilterRow, levelArrows.left, levelArrows.right);

  if (hasHeightFilter(category)) {
    auto const row = static_cast<std::uint8_t>(kFilterRow + 1);
    std::uint8_t const height = ctx.heightFilter;
    drawLabel(map, row,
              category == stats_category::kModeB ? stats_label::kHeight : stats_label::kRise);
    if (height >= kHeightLimit) {
      drawText(map, row, kFilterValueColumn, stats_value::kAll);
    } else if (category == stats_category::kModeB) {
      drawText(map, row, kFilterValueColumn, fmt::format("{}", height));
    } else {
      // Mode c shows the rise speed for the height, which is 0-5 here.
      drawText(map, row, kFilterValueColumn, fmt::format("{}", riseSpeedTable[height]));
    }
    FilterArrows const heightArrows = filterArrows(height, kHeightLimit);
    // The height arrows start at sprite entry 2 and the level's at entry 0, so both rows can show
    // arrows at once.
    setCursorOamEntries(ctx.oamEntries, 2, row, heightArrows.left, heightArrows.right);
  }

  // The marker goes on the filter row the cursor is on, and only while cursorBlink is 1.
  if (ctx.cursorBlink == 1) {
    putTile(map, static_cast<std::uint8_t>(kFilterRow + ctx.filterRow), kMarkerColumn, kMarkerTile);
  }
}

void drawModePage(GameContext& ctx, TileMap& map, std::uint8_t category, std::size_t page) {
  drawFilters(ctx, map, category);
  // The filter bytes, 0xFF included, go to statsTotalsForSelection unchanged, together with the
  // mode byte.
  StatsEntry const totals =
      statsTotalsForSelection(ctx.stats, {modeByte(category), ctx.levelFilter, ctx.heightFilter});
  // Both pages draw the filters; page 1 and later show the piece counts from row 9, and page 0
  // shows the figures on rows 9-14.
  if (page >= 1) {
    drawPieceCounts(map, kModePieceRow, totals);
    return;
  }
  auto row = kFirstFigureRow;
  drawCount(map, row++, stats_label::kRounds, totals.games);
  drawDuration(map, row++, stats_label::kPlayed, totals.seconds);
  drawDuration(map, row++, stats_label::kLongest, totals.longest);
  drawScore(map, row++, stats_label::kScore, totals.score);
  drawCount(map, row++, stats_label::kLines, totals.lines);
  drawCount(map, row, stats_label::kDrops, totals.drops);
}

void drawStatsPage(GameContext& ctx, std::size_t page) {
  TileMap& map = shownTileMap(ctx);
  // The category is passed through statsScope first; achievements draw nothing on this page.
  std::uint8_t const category = statsScope(ctx.statsCategory);
  if (category == stats_category::kAchievements) return;
  if (isModeScope(category)) {
    drawModePage(ctx, map, category, page);
  } else {
    drawAllTimePage(ctx, map, page);
  }
}

// Modes b and c walk level, height on page 0, then level, height on page 1;
// mode a has its level filter alone on both pages.
bool stepModePage(GameContext& ctx, std::size_t page, std::int32_t direction) {
  std::uint8_t const category = ctx.statsCategory;
  if (!isModeScope(category)) return false;
  if (hasHeightFilter(category)) {
    // The position counts filter rows across both pages: page 0 rows 0-1 are 0-1, page 1 rows are
    // 2-3. Example: page 0, height row, pressing down (+1) gives 2, which is page 1, level row.
    std::int64_t const position =
        static_cast<std::int64_t>(page) * 2 + (ctx.filterRow != 0 ? 1 : 0) + direction;
    // Past either end nothing moves and no sound plays, but the function still returns true; it
    // returns false only for a category that is not a mode.
    if (position < 0 || position > 3) return true;
    ctx.pageIndex = static_cast<std::uint8_t>(position / 2);
    ctx.filterRow = static_cast<std::uint8_t>(position % 2);
    ctx.effectRequest = effect_sounds::kMove;
  } else if ((direction > 0 && page == 0) || (direction < 0 && page == 1)) {
    ctx.pageIndex = direction > 0 ? 1 : 0;
    ctx.effectRequest = effect_sounds::kMove;
  }
  return true;
}

// The filter runs "all", 0, 1 ... limit - 1; left stops at "all", right at
// limit - 1.
void moveFilter(GameContext& ctx, std::size_t, std::int32_t direction) {
  std::uint8_t const category = ctx.statsCategory;
  if (!isModeScope(category)) return;
  bool const height = hasHeightFilter(category) && ctx.filterRow == 1;
  std::uint8_t& filter = height ? ctx.heightFilter : ctx.levelFilter;
  std::int32_t const limit = height ? kHeightLimit : levelLimit(ctx);
  std::int32_t const value = filter;
  // The position along the run: "all" is 0 and value v is v + 1. Example with limit 6: from "all",
  // right gives 1, which is height 0; from 5, right gives 7, past 6, so nothing changes; from 0,
  // left gives 0, which is "all".
  std::int32_t const target = value < limit ? value + 1 + direction : direction;
  if (target < 0 || target > limit) return;
  filter = target == 0 ? kAllFilter : static_cast<std::uint8_t>(target - 1);
  ctx.effectRequest = effect_sounds::kMove;
}

void installStatsOption(GameStateDispatcher& dispatcher, Settings& settings,
                        std::function<void()> const& applyAndSave) {
  // The single option points at settings.titleStats, which the carousel edits in place. The array
  // is held by a shared pointer that is moved into installOwnedCarousel, so it does not depend on
  // this function's frame.
  auto options = std::make_shared<const std::array<CarouselOption, 1>>(
      std::array<CarouselOption, 1>{CarouselOption{kStatsOptionTitle, statsOptionLines.data(),
                                                   statsOptionLines.size(), &settings.titleStats}});
  installOwnedCarousel(dispatcher, states::kStatsCarouselEnter, states::kStatsCarousel,
                       std::move(options), applyAndSave);
}

}  // namespace

ListWiring chooserWiring() {
  ListWiring wiring;
  wiring.title = [] { return kChooserTitle; };
  wiring.count = [] { return chooserRows.size(); };
  wiring.drawRow = [](GameContext const& ctx, TileMap& map, std::size_t index,
                      std::size_t tileRow) {
    // An index past the table draws nothing.
    if (index >= chooserRows.size()) return;
    auto const row = static_cast<std::uint8_t>(tileRow);
    drawText(map, row, kLabelColumn, chooserRows[index]);
    // The achievements row also shows how many achievements are earned, at column 16.
    if (statsScope(static_cast<std::uint8_t>(index)) == stats_category::kAchievements) {
      drawText(map, row, kEarnedCountColumn, fmt::format("{}", countEarnedAchievements(ctx)));
    }
  };
  wiring.select = [](GameContext& ctx, std::size_t index) {
    auto const category = static_cast<std::uint8_t>(index);
    // Every category starts with both filters on "all", the cursor on the level row and both
    // tables taken together.
    ctx.levelFilter = kAllFilter;
    ctx.heightFilter = kAllFilter;
    ctx.filterRow = 0;
    ctx.heartScope = kBothTables;
    ctx.statsCategory = category;
    ctx.effectRequest = effect_sounds::kConfirm;
    std::uint8_t const scope = statsScope(category);
    // The all-time category goes through the scope list only once heart stats exist; otherwise it
    // goes straight to the pages, which then use both tables.
    if (scope == stats_category::kAchievements) {
      pushReturnState(ctx, states::kAchievementsEnter);
    } else if (scope == stats_category::kAllTime && hasHeartStats(ctx.stats)) {
      pushReturnState(ctx, states::kStatsScope);
    } else {
      pushReturnState(ctx, states::kStatsPages);
    }
  };
  wiring.back = [](GameContext& ctx) {
    // Puts the kept screen back before leaving to the state that was waiting to be returned to.
    restoreScreenBackup(ctx);
    leaveToReturnState(ctx);
  };
  return wiring;
}

ListWiring scopeWiring() {
  ListWiring wiring;
  wiring.title = [] { return kScopeTitle; };
  wiring.count = [] { return scopeRows.size(); };
  wiring.drawRow = [](GameContext const&, TileMap& map, std::size_t index, std::size_t tileRow) {
    if (index >= scopeRows.size()) return;
    auto const row = static_cast<std::uint8_t>(tileRow);
    drawText(map, row, kLabelColumn, scopeRows[index]);
    // Row 2, "heart", gets the heart tile at column 9, one blank column after the word.
    if (index == 2) putTile(map, row, kHeartAfterScopeRow, kHeartTile);
  };
  wiring.select = [](GameContext& ctx, std::size_t index) {
    // Rows 0-2 choose both, normal or heart tables; a larger index clamps to the last entry.
    ctx.heartScope = kScopeOfRow[std::min(index, kScopeOfRow.size() - 1)];
    ctx.effectRequest = effect_sounds::kConfirm;
    pushReturnState(ctx, states::kStatsPages);
  };
  wiring.back = [](GameContext& ctx) {
    // The chooser shares the cursor: it comes back on "all time".
    ctx.listCursor = 0;
    ctx.listTop = 0;
    leaveToReturnState(ctx);
  };
  return wiring;
}

PageWiring statsPageWiring() {
  PageWiring wiring;
  // This uses the raw category: each mode gets figures and pieces, achievements one page, and
  // anything else the six all-time pages.
  wiring.pageCount = [](GameContext const& ctx) -> std::size_t {
    if (isModeScope(ctx.statsCategory)) return kModePages;
    if (ctx.statsCategory == stats_category::kAchievements) return 1;
    return kAllTimePages;
  };
  wiring.pageTitle = [](GameContext const& ctx, std::size_t page) -> std::string_view {
    if (ctx.statsCategory == stats_category::kAchievements) return kAchievementsTitle;
    if (isModeScope(ctx.statsCategory)) return page == 0 ? kFiguresTitle : kPiecesTitle;
    // A page index past the table reuses the last title, just as drawAllTimePage's default draws
    // the favourites.
    return allTimePageTitles[std::min(page, allTimePageTitles.size() - 1)];
  };
  wiring.drawPage = drawStatsPage;
  // Up and down walk the filter rows and pages; left and right change the filter under the cursor.
  wiring.onVertical = stepModePage;
  wiring.onHorizontal = moveFilter;
  return wiring;
}

void installStatsScreens(GameStateDispatcher& dispatcher, Settings& settings,
                         std::function<void()> const& applyAndSave, SettingsWiring const&) {
  // Each screen is bound to its own pair of enter and run states; the settings wiring is not used.
  installStatsOption(dispatcher, settings, applyAndSave);
  installListHandlers(dispatcher, states::kStatsChooser, states::kStatsChooserRun, chooserWiring());
  installPageHandlers(dispatcher, states::kStatsPages, states::kStatsPagesRun, statsPageWiring());
  installListHandlers(dispatcher, states::kStatsScope, states::kStatsScopeRun, scopeWiring());
}

}  // namespace vastrel::systems
