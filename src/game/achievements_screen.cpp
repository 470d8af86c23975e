/*
 * Runs the achievements screen: a three-column grid showing one group of the table per page, a
 * cursor that crosses into the neighbouring group at its top and bottom rows, and a detail view of
 * the entry under it. The enter state resets the page, cursor and detail flags and hands over to
 * the screen state. Each frame, that state toggles the cursor blink and acts on the first pressed
 * key from the grid or detail key table.
 */
#include "game/achievements_screen.hpp"

#include <algorithm>
#include <span>

#include "game/achievements.hpp"
#include "game/achievements_screen_tables.hpp"
#include "game/effect_sounds.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kLastGroup = 8;
constexpr std::uint8_t kColumns = 3;
constexpr std::uint8_t kSetupBlinkFrames = 16;

struct GroupRun {
  std::size_t first = 0;
  std::size_t size = 0;
};

// The contiguous run of table entries whose group field is `group`.
GroupRun groupRun(std::uint8_t group) {
  auto table = achievementTable();
  auto begin = std::ranges::find_if(
      table, [group](AchievementDefinition const& d) { return d.group == group; });
  // The run ends at the first entry of another group; when no entry matches, begin is the table's
  // end and the size is 0. Group 3, for example, gives first 13 and size 5.
  auto end = std::find_if(begin, table.end(),
                          [group](AchievementDefinition const& d) { return d.group != group; });
  return {static_cast<std::size_t>(begin - table.begin()), static_cast<std::size_t>(end - begin)};
}

// The cursor in `column` of a group's first row, or of its last row; the
// group's last entry when that row is short, 0 for an empty group.
std::uint8_t firstRowCursor(std::size_t size, std::uint8_t column) {
  if (size == 0) return 0;
  return static_cast<std::uint8_t>(std::min<std::size_t>(size - 1, column));
}

std::uint8_t lastRowCursor(std::size_t size, std::uint8_t column) {
  if (size == 0) return 0;
  // Example: for size 5 and column 2, the last row starts at 3, and 3 + 2 = 5 clamps to entry 4.
  return static_cast<std::uint8_t>(std::min<std::size_t>(size - 1, (size - 1) / 3 * 3 + column));
}

void setUpScreen(GameContext& ctx) {
  ctx.achievementsPage = 0;
  ctx.achievementsCursor = 0;
  ctx.achievementsDetail = 0;
  ctx.achievementsDetailId = 0;
  ctx.cursorBlink = 1;
  clearSpriteEntries(ctx);
  ctx.delayTimer = kSetupBlinkFrames;
  // Moving on to the screen state means this setup runs once per entry.
  ctx.state = states::kAchievementsScreen;
}

void moveCursor(GameContext& ctx, AchievementsAction action) {
  std::size_t n = achievementGroupSize(clampAchievementGroup(ctx.achievementsPage));
  if (n == 0) return;
  std::uint8_t cursor = ctx.achievementsCursor;
  auto column = static_cast<std::uint8_t>(cursor % kColumns);
  bool firstRow = cursor < kColumns;
  // lastRow compares row numbers: with 5 entries, rows 0 and 1 exist, so cursors 3 and 4 are on
  // the last row.
  bool lastRow = cursor / kColumns >= (n - 1) / kColumns;

  switch (action) {
    case AchievementsAction::CursorLeft:
      if (column == 0) return;
      --ctx.achievementsCursor;
      break;
    case AchievementsAction::CursorRight:
      if (column == kColumns - 1 || cursor + 1u >= n) return;
      ++ctx.achievementsCursor;
      break;
    case AchievementsAction::CursorUp:
      if (!firstRow) {
        ctx.achievementsCursor = static_cast<std::uint8_t>(cursor - kColumns);
      } else if (ctx.achievementsPage >= 1 && ctx.achievementsPage <= kLastGroup) {
        --ctx.achievementsPage;
        ctx.achievementsCursor = lastRowCursor(achievementGroupSize(ctx.achievementsPage), column);
      } else {
        return;
      }
      break;
    case AchievementsAction::CursorDown:
      if (!lastRow) {
        // A short next row clamps to the last entry: with 5 entries, cursor 2 goes to 4.
        ctx.achievementsCursor =
            static_cast<std::uint8_t>(std::min<std::size_t>(n - 1, cursor + 3u));
      } else if (ctx.achievementsPage < kLastGroup) {
        ++ctx.achievementsPage;
        ctx.achievementsCursor = firstRowCursor(achievementGroupSize(ctx.achievementsPage), column);
      } else {
        return;
      }
      break;
    default:
      return;
  }
  // Only an actual move reaches this line, so blocked moves are silent.
  ctx.effectRequest = effect_sounds::kMove;
}

void openDetail(GameContext& ctx) {
  std::uint8_t group = clampAchievementGroup(ctx.achievementsPage);
  std::size_t n = achievementGroupSize(group);
  if (n == 0) return;
  // achievementInGroup clamps the cursor into the group, so a stale cursor still opens a real
  // entry.
  ctx.achievementsDetailId = achievementInGroup(group, ctx.achievementsCursor).id;
  ctx.achievementsDetail = 1;
  ctx.effectRequest = effect_sounds::kConfirm;
}

void act(GameContext& ctx, AchievementsAction action) {
  switch (action) {
    case AchievementsAction::OpenDetail:
      openDetail(ctx);
      break;
    case AchievementsAction::Back:
      popReturnState(ctx);
      break;
    case AchievementsAction::CloseDetail:
      ctx.achievementsDetail = 0;
      ctx.effectRequest = effect_sounds::kConfirm;
      break;
    default:
      moveCursor(ctx, action);
      break;
  }
}

void runScreen(GameContext& ctx) {
  toggleCursorBlink(ctx);
  std::span<AchievementsKey const> keys =
      ctx.achievementsDetail != 0 ? std::span<AchievementsKey const>(achievementsDetailKeys)
                                  : std::span<AchievementsKey const>(achievementsGridKeys);
  // Only the first pressed key in table order is acted on each frame.
  for (AchievementsKey const& key : keys) {
    if ((ctx.pressed & key.bit) != 0) {
      act(ctx, key.action);
      return;
    }
  }
}

}  // namespace

void installAchievementsScreen(GameStateDispatcher& dispatcher) {
  dispatcher.on(states::kAchievementsEnter, setUpScreen);
  dispatcher.on(states::kAchievementsScreen, runScreen);
}

std::uint8_t clampAchievementGroup(std::uint8_t group) {
  return std::min(group, kLastGroup);
}

std::string_view achievementGroupName(std::uint8_t group) {
  return group < achievementGroupNames.size() ? achievementGroupNames[group] : std::string_view{};
}

std::size_t achievementGroupSize(std::uint8_t group) {
  return groupRun(group).size;
}

AchievementDefinition const& achievementInGroup(std::uint8_t group, std::size_t n) {
  GroupRun run = groupRun(group);
  // Callers get a valid reference even for an empty group, namely the table's first entry.
  if (run.size == 0) return achievementTable().front();
  return achievementTable()[run.first + std::min(n, run.size - 1)];
}

bool isAchievementEarned(AchievementState const& achievements, std::uint16_t id) {
  return id < achievements.records.size() && achievements.records[id].earned != 0;
}

}  // namespace vastrel::systems
