/*
 * Keeps the top-three score tables. After a game, a level menu callback picks the table of the
 * current type and choices, places the score if it beats an entry and draws the three entries into
 * rows 13-15 of the board map. copyPendingScoreRows later copies those rows to the screen. The
 * name-entry handler then edits the new entry's name with a character wheel and a blinking cursor,
 * saves the tables and returns to the level menu. insertScore and enterScoreName share the entry
 * row (3 - place), the cursor, the blink step and the delay timer.
 */
#include "game/top_scores.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/line_clears.hpp"
#include "game/menu_screens.hpp"

namespace vastrel::systems {
namespace {

constexpr std::size_t kFirstTableRow = 13;  // entry 1; entries 2 and 3 below it
constexpr std::size_t kNameColumn = 4;
constexpr std::size_t kScoreColumn = 12;
constexpr std::size_t kScoreDigits = 6;
constexpr std::size_t kNameLength = 6;
constexpr std::uint8_t kNameBlinkFrames = 7;
constexpr std::uint8_t kNameEntryMusic = 1;

constexpr std::size_t kLevels = 10;
constexpr std::size_t kHeights = 6;

// The table of the given game type at the current choices, or none when a
// choice lies outside the tables.
TopScoreTable* gameTable(GameContext& ctx, std::uint8_t mode) {
  // B and C tables are laid out level by level, six per level: B level 3, height 2 is
  // kTypeBTablesFirst + 20. Heart mode moves the index into the heart half.
  std::size_t index = 0;
  if (mode == modes::kTypeB || mode == modes::kTypeC) {
    bool const typeB = mode == modes::kTypeB;
    std::size_t const level = typeB ? ctx.levelB : ctx.levelC;
    std::size_t const height = typeB ? ctx.heightB : ctx.riseSpeedC;
    if (level >= kLevels || height >= kHeights) return nullptr;
    index = (typeB ? kTypeBTablesFirst : kTypeCTablesFirst) + level * kHeights + height;
  } else {
    if (ctx.levelA >= kLevels) return nullptr;
    index = kTypeATablesFirst + ctx.levelA;
  }
  if (ctx.heartMode != 0) index += kHeartTablesFirst;
  return &ctx.highScores.tables[index];
}

void insertIntoTableOf(GameContext& ctx, std::uint8_t mode) {
  // Fills columns 4-17 (12 + 6 - 4 = 14 cells) of each table row, so a shorter score or name
  // leaves none of the old one behind.
  for (std::size_t row = kFirstTableRow; row < kFirstTableRow + 3; ++row) {
    std::fill_n(ctx.boardMap.begin() + static_cast<std::ptrdiff_t>(tileIndex(row, kNameColumn)),
                kScoreColumn + kScoreDigits - kNameColumn, name_chars::kUnset);
  }
  if (auto* table = gameTable(ctx, mode)) insertScore(ctx, *table);
}

void drawEntry(TileMap& map, std::size_t row, TopScoreEntry const& entry) {
  // Only the last six digits are drawn, and leading zeros stay unwritten: 4520 becomes 004520 and
  // fills columns 14-17. A score of 0 writes no digits. Digit values double as their tile codes.
  auto value = entry.score % 1'000'000;
  std::array<std::uint8_t, kScoreDigits> digits{};
  for (std::size_t i = kScoreDigits; i-- > 0;) {
    digits[i] = static_cast<std::uint8_t>(value % 10);
    value /= 10;
  }
  auto first = std::find_if(digits.begin(), digits.end(), [](auto d) { return d != 0; });
  for (auto it = first; it != digits.end(); ++it) {
    map[tileIndex(row, kScoreColumn + static_cast<std::size_t>(it - digits.begin()))] = *it;
  }
  // A name ends at its sixth character or at the first zero byte.
  for (std::size_t i = 0; i < kNameLength && entry.name[i] != 0; ++i) {
    map[tileIndex(row, kNameColumn + i)] = entry.name[i];
  }
}

// The character wheel: the letters, the marks, the heart in heart mode,
// the digits when allowed, the blank, and round again.
std::vector<std::uint8_t> nameWheel(bool heart, bool digits) {
  std::vector<std::uint8_t> wheel;
  // Letters plus ".", "-" and "×" make 29 codes. Heart mode adds the heart, and with the blank
  // that makes 31.
  for (std::uint8_t c = name_chars::kFirstLetter; c <= name_chars::kCross; ++c) wheel.push_back(c);
  if (heart) wheel.push_back(name_chars::kHeart);
  if (digits) {
    for (std::uint8_t d = 0; d <= 9; ++d) wheel.push_back(d);
  }
  wheel.push_back(name_chars::kBlank);
  return wheel;
}

// A character that is not on the wheel turns to the first letter.
std::uint8_t turnWheel(std::vector<std::uint8_t> const& wheel, std::uint8_t current, bool up) {
  auto it = std::find(wheel.begin(), wheel.end(), current);
  if (it == wheel.end()) return name_chars::kFirstLetter;
  auto const at = static_cast<std::size_t>(it - wheel.begin());
  // The wheel wraps around in both directions: down from the first letter gives the blank, and up
  // from the blank gives the first letter.
  auto const next = up ? (at + 1) % wheel.size() : (at + wheel.size() - 1) % wheel.size();
  return wheel[next];
}

void enterScoreName(GameContext& ctx, std::function<void(HighScoreState const&)> const& save,
                    Settings const* settings) {
  // Row 3 is the first place: it edits entries[0] on screen row 13, while row 1 edits entries[2]
  // on row 15.
  if (ctx.nameEntryRow < 1 || ctx.nameEntryRow > 3) return;
  auto* table = gameTable(ctx, ctx.mode);
  if (table == nullptr) return;
  auto& name = table->entries[3u - ctx.nameEntryRow].name;
  std::size_t const row = 16u - ctx.nameEntryRow;
  auto& screen = ctx.tileMaps[0];
  // The cursor is clamped to 5 so an out-of-range value still stays inside the name.
  auto const cursor = std::min<std::size_t>(ctx.nameEntryCursor, kNameLength - 1);
  auto& cell = screen[tileIndex(row, kNameColumn + cursor)];
  bool const digits = settings != nullptr && settings->nameDigits != 0;

  // Every 7 frames the cursor cell alternates: it shows the character when the step goes from 1 to
  // 0 and the blank when it goes from 0 to 1.
  if (ctx.delayTimer == 0) {
    ctx.delayTimer = kNameBlinkFrames;
    bool const wasShown = ctx.blinkStep == 1;
    ctx.blinkStep = ctx.blinkStep != 0 ? 0 : 1;
    cell = wasShown ? name[cursor] : name_chars::kBlank;
  }

  auto finish = [&] {
    // Writes the last character back, since that cell may have been blanked by the blink.
    screen[tileIndex(row, kNameColumn + kNameLength - 1)] = name[kNameLength - 1];
    requestMenuMusic(ctx);
    ctx.nameEntryActive = 0;
    if (save) save(ctx.highScores);
    ctx.state = ctx.mode == modes::kTypeB   ? states::kLevelMenuB
                : ctx.mode == modes::kTypeC ? states::kLevelMenuC
                                            : states::kLevelMenuA;
  };

  auto const held = ctx.held;
  auto const pressed = ctx.pressed;
  auto const either = held | pressed;
  // Holding counts as well as pressing; autoRepeatStep decides whether this frame turns the wheel.
  // Up wins when both directions are down.
  if ((either & input::kMenuUp) != 0 || (either & input::kMenuDown) != 0) {
    bool const up = (either & input::kMenuUp) != 0;
    auto const bit = up ? input::kMenuUp : input::kMenuDown;
    if (autoRepeatStep(ctx.shiftRepeat, (pressed & bit) != 0, (held & bit) != 0)) {
      name[cursor] = turnWheel(nameWheel(ctx.heartMode != 0, digits), name[cursor], up);
      ctx.effectRequest = effect_sounds::kMove;
    }
  } else if ((pressed & input::kConfirm) != 0) {
    cell = name[cursor];
    ctx.effectRequest = effect_sounds::kConfirm;
    // Confirm on the last character finishes the name. Otherwise the cursor moves right, and a
    // character not yet entered there starts at the first letter.
    if (cursor == kNameLength - 1) {
      finish();
    } else {
      ctx.nameEntryCursor = static_cast<std::uint8_t>(cursor + 1);
      if (name[cursor + 1] == name_chars::kUnset) name[cursor + 1] = name_chars::kFirstLetter;
    }
  } else if ((pressed & input::kBack) != 0) {
    // Back on the first character does nothing.
    if (cursor != 0) {
      cell = name[cursor];
      ctx.nameEntryCursor = static_cast<std::uint8_t>(cursor - 1);
    }
  } else if ((pressed & input::kStart) != 0) {
    cell = name[cursor];
    finish();
  }
}

}  // namespace

void insertScoreTypeA(GameContext& ctx) {
  insertIntoTableOf(ctx, modes::kTypeA);
}

void insertScoreTypeB(GameContext& ctx) {
  insertIntoTableOf(ctx, modes::kTypeB);
}

void insertScoreTypeC(GameContext& ctx) {
  insertIntoTableOf(ctx, modes::kTypeC);
}

void insertScore(GameContext& ctx, TopScoreTable& table) {
  auto& entries = table.entries;
  auto const score = ctx.score;
  std::size_t place = entries.size();
  // Finds the first entry the score strictly beats. With 9000, 5000 and 1000, a score of 5000
  // places third and sets the entry row to 1.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (score > entries[i].score) {
      place = i;
      break;
    }
  }
  if (place < entries.size()) {
    // Shifts the lower entries down one place, dropping the last.
    for (std::size_t i = entries.size() - 1; i > place; --i) entries[i] = entries[i - 1];
    TopScoreEntry entry;
    entry.score = score;
    entry.name.fill(name_chars::kUnset);
    entry.name[0] = name_chars::kFirstLetter;
    entries[place] = entry;
    ctx.nameEntryRow = static_cast<std::uint8_t>(3 - place);
    ctx.nameEntryCursor = 0;
    ctx.blinkStep = 0;
    ctx.musicRequest = kNameEntryMusic;
    ctx.nameEntryActive = 1;
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    drawEntry(ctx.boardMap, kFirstTableRow + i, entries[i]);
  }
  // Clearing the score here is what stops later calls from placing it a second time.
  resetScoreAndTallies(ctx);
  ctx.scoreRowsPending = 1;
}

void copyPendingScoreRows(GameContext& ctx) {
  if (ctx.scoreRowsPending == 0) return;
  ctx.scoreRowsPending = 0;
  for (std::size_t row = kFirstTableRow; row < kFirstTableRow + 3; ++row) {
    // Copies six cells from each of the two columns: the name in columns 4-9 and the score in
    // columns 12-17.
    for (std::size_t column : {kNameColumn, kScoreColumn}) {
      auto const at = static_cast<std::ptrdiff_t>(tileIndex(row, column));
      std::copy_n(ctx.boardMap.begin() + at, kScoreDigits, ctx.tileMaps[0].begin() + at);
    }
  }
}

void installHighScoreHandlers(GameStateDispatcher& dispatcher,
                              std::function<void(HighScoreState const&)> save,
                              Settings const* settings) {
  // The settings pointer is read on every frame, so a change to "name digits" takes effect during
  // the entry.
  dispatcher.on(states::kNameEntry, [save = std::move(save), settings](GameContext& ctx) {
    enterScoreName(ctx, save, settings);
  });
}

}  // namespace vastrel::systems
