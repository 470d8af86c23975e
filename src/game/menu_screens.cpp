/*
 * Runs the menus between the title and a game start as dispatcher handlers. Setup states draw tile
 * map 0, place sprite objects 0 to 2 and pass to a run state. Run states read ctx.pressed each
 * frame, blink and move a cursor, request sounds and pick the next state. Object 0 is the music or
 * level cursor and object 1 the game-type or height cursor. The spread and newModes predicates
 * choose screen layouts, and one table-driven runner serves the level, height and rise-speed
 * grids.
 */
#include "game/menu_screens.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "game/effect_sounds.hpp"
#include "game/game_state.hpp"
#include "game/menu_images_table.hpp"
#include "game/sprite_objects.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kFirstTrack = 0x1C;
constexpr std::uint8_t kMusicOff = 0x1F;
constexpr std::uint8_t kMusicOffRequest = 0xFF;

constexpr std::uint8_t kTypeCursorA = 0x1C;
constexpr std::uint8_t kTypeCursorB = 0x1D;
constexpr std::uint8_t kTypeCursorC = 0x1E;
constexpr std::uint8_t kDigitLayouts = 0x20;  // layout of digit d is 0x20 + d

constexpr std::uint8_t kBlinkFrames = 16;

std::uint8_t digitLayout(std::uint8_t digit) {
  return static_cast<std::uint8_t>(kDigitLayouts + digit);
}
// With spread, the music cursor sits 8 lower and the game-type cursor 8 higher.
constexpr std::uint8_t kSpreadShift = 8;

constexpr std::uint8_t kLevelColumns = 5;
constexpr std::uint8_t kHeightColumns = 3;

using Objects = std::array<SpriteObject, kSpriteObjectCount>;
using ScoreCallback = std::function<void(GameContext&)>;
using Predicate = std::function<bool()>;

// An empty predicate counts as false.
bool answer(Predicate const& predicate) {
  return predicate && predicate();
}

void callScore(ScoreCallback const& score, GameContext& ctx) {
  if (score) score(ctx);
}

// Shown, with its attribute and flips cleared.
void showObject(SpriteObject& object) {
  object.hidden = 0;
  object.attribute = 0;
  object.yFlip = 0;
  object.xFlip = 0;
}

void placeObject(SpriteObject& object, ScreenPosition at, std::uint8_t layout) {
  object.y = at.y;
  object.x = at.x;
  object.layout = layout;
}

// Blinks a cursor object by its hidden flag, every 16 frames.
void blinkObject(GameContext& ctx, std::size_t object) {
  // Flipping only when delayTimer is zero and then setting it to 16 gives equal shown and hidden
  // spans.
  if (ctx.delayTimer != 0) return;
  auto& hidden = ctx.spriteObjects[object].hidden;
  hidden = hidden != 0 ? 0 : 1;
  ctx.delayTimer = kBlinkFrames;
}

ScreenPosition musicPosition(std::uint8_t music) {
  constexpr std::array<ScreenPosition, 4> positions{{{112, 55}, {112, 119}, {128, 55}, {128, 119}}};
  // Values below 0x1C take the first position and values above 0x1F the last, e.g. 0x1F gives
  // index 3, (128, 119).
  auto const index = music < kFirstTrack ? 0 : std::min<std::size_t>(music - kFirstTrack, 3);
  return positions[index];
}

ScreenPosition levelPositionA(std::uint8_t level) {
  // Five per row; e.g. level 7: 7 ≥ 5 gives 80, and 48 + 16 × 2 gives 80.
  return {static_cast<std::uint8_t>(level < 5 ? 64 : 80),
          static_cast<std::uint8_t>(48 + 16 * (level % 5))};
}

ScreenPosition levelPositionBC(std::uint8_t level) {
  return {static_cast<std::uint8_t>(level < 5 ? 64 : 80),
          static_cast<std::uint8_t>(24 + 16 * (level % 5))};
}

ScreenPosition heightPosition(std::uint8_t height) {
  // Three per row; e.g. height 4 gives 80 and 112 + 16 = 128.
  return {static_cast<std::uint8_t>(height < 3 ? 64 : 80),
          static_cast<std::uint8_t>(112 + 16 * (height % 3))};
}

// The game-type cursor of the layout with the C-type row.
void placeNewModesCursor(SpriteObject& cursor, std::uint8_t mode) {
  // Any mode other than B or C gets the A-type cursor.
  if (mode == modes::kTypeB) {
    placeObject(cursor, {56, 119}, kTypeCursorB);
  } else if (mode == modes::kTypeC) {
    placeObject(cursor, {72, 55}, kTypeCursorC);
  } else {
    placeObject(cursor, {56, 55}, kTypeCursorA);
  }
}

GameState levelSetupFor(std::uint8_t mode) {
  if (mode == modes::kTypeB) return states::kLevelMenuSetupB;
  if (mode == modes::kTypeC) return states::kLevelMenuSetupC;
  return states::kLevelMenuSetupA;
}

// A move on a grid laid out in rows of `columns`: right and left stay in
// the row, up only from the second row, down only from the first. Only the
// first of right, left, up and down that is pressed counts.
std::optional<std::uint8_t> gridMove(std::uint64_t pressed, std::uint8_t value,
                                     std::uint8_t columns) {
  // With 5 columns, value 4 cannot go right but goes down to 9, and value 7 goes up to 2 but not
  // down.
  if ((pressed & input::kMenuRight) != 0) {
    if (value % columns != columns - 1) return static_cast<std::uint8_t>(value + 1);
  } else if ((pressed & input::kMenuLeft) != 0) {
    if (value % columns != 0) return static_cast<std::uint8_t>(value - 1);
  } else if ((pressed & input::kMenuUp) != 0) {
    if (value >= columns) return static_cast<std::uint8_t>(value - columns);
  } else if ((pressed & input::kMenuDown) != 0) {
    if (value < columns) return static_cast<std::uint8_t>(value + columns);
  }
  return std::nullopt;
}

// The music grid, two tracks a row with off last, tested by value.
std::optional<std::uint8_t> musicMove(std::uint64_t pressed, std::uint8_t music) {
  if ((pressed & input::kMenuRight) != 0) {
    // 0x1C goes right to 0x1D and down to 0x1E; 0x1F goes up to 0x1D and left to 0x1E.
    if (music == 0x1C || music == 0x1E) return static_cast<std::uint8_t>(music + 1);
  } else if ((pressed & input::kMenuLeft) != 0) {
    if (music == 0x1D || music == 0x1F) return static_cast<std::uint8_t>(music - 1);
  } else if ((pressed & input::kMenuUp) != 0) {
    if (music > 0x1D) return static_cast<std::uint8_t>(music - 2);
  } else if ((pressed & input::kMenuDown) != 0) {
    if (music <= 0x1D) return static_cast<std::uint8_t>(music + 2);
  }
  return std::nullopt;
}

void spreadGameTypeScreen(TileMap& screen) {
  auto copyRow = [&screen](std::size_t to, std::size_t from) {
    std::copy(gameTypeImage[from].begin(), gameTypeImage[from].end(),
              screen.begin() + static_cast<std::ptrdiff_t>(tileIndex(to, 0)));
  };
  // Rows 1 to 5 take image rows 2 to 6, and rows 6 to 9 all repeat image row 7. Rows 10 to 16 take
  // image rows 9 to 15, so image row 8 is not used.
  for (std::size_t row = 1; row <= 5; ++row) copyRow(row, row + 1);
  for (std::size_t row = 6; row <= 9; ++row) copyRow(row, 7);
  for (std::size_t row = 10; row <= 16; ++row) copyRow(row, row - 1);
}

void setUpGameType(GameContext& ctx, bool spread, bool newModes) {
  selectTileSet(ctx, 1);
  auto& screen = ctx.tileMaps[0];
  copyScreenRows(screen, gameTypeImage);
  if (spread) spreadGameTypeScreen(screen);
  clearSpriteEntries(ctx);

  // Object 0 is the music cursor, object 1 the type cursor and object 2 is hidden. Object 1 starts
  // with the A-type layout at (56, 55) before the layout-specific code below adjusts it.
  auto& objects = ctx.spriteObjects;
  showObject(objects[0]);
  showObject(objects[1]);
  placeObject(objects[1], {56, 55}, kTypeCursorA);
  objects[2].hidden = 1;
  ctx.effectRequest = effect_sounds::kMove;

  placeObject(objects[0], musicPosition(ctx.music), ctx.music);
  if (spread) objects[0].y = static_cast<std::uint8_t>(objects[0].y + kSpreadShift);

  if (!newModes) {
    if (ctx.mode == modes::kTypeB) objects[1].layout = kTypeCursorB;
    if (ctx.mode == modes::kTypeC) objects[1].layout = kTypeCursorC;
    // The older layout uses the mode value itself as the cursor's x.
    objects[1].x = ctx.mode;
  } else {
    for (std::size_t i = 0; i < newModesRows.size(); ++i) {
      std::copy(newModesRows[i].begin(), newModesRows[i].end(),
                screen.begin() + static_cast<std::ptrdiff_t>(tileIndex(kNewModesFirstRow + i, 0)));
    }
    placeNewModesCursor(objects[1], ctx.mode);
  }
  // Applied after either layout has placed the cursor.
  if (spread) objects[1].y = static_cast<std::uint8_t>(objects[1].y - kSpreadShift);

  composeTwoSprites(ctx);
  ctx.state = states::kGameTypeMenu;
  requestMenuMusic(ctx);
}

// Start goes to the level setup for the mode, and confirm to the music menu, or the extra page
// with spread. Back goes to the title setup; otherwise the arrows change the mode.
void runGameType(GameContext& ctx, bool spread, bool newModes) {
  auto& cursor = ctx.spriteObjects[1];
  blinkObject(ctx, 1);
  auto const pressed = ctx.pressed;
  auto const mode = ctx.mode;
  if ((pressed & input::kStart) != 0) {
    ctx.effectRequest = effect_sounds::kConfirm;
    // The cursor is shown on every exit so it is not left hidden mid-blink.
    cursor.hidden = 0;
    ctx.state = levelSetupFor(mode);
  } else if ((pressed & input::kConfirm) != 0) {
    cursor.hidden = 0;
    ctx.state = spread ? states::kExtraGameTypePage : states::kMusicMenu;
  } else if ((pressed & input::kBack) != 0) {
    cursor.hidden = 0;
    ctx.state = states::kTitleSetup;
  } else if (newModes) {
    std::optional<std::uint8_t> next;
    if ((pressed & input::kMenuRight) != 0) {
      // The newer layout is a small grid: A to B by right, B to A by left, A to C by down and C to
      // A by up; any other press does nothing.
      if (mode == modes::kTypeA) next = modes::kTypeB;
    } else if ((pressed & input::kMenuLeft) != 0) {
      if (mode == modes::kTypeB) next = modes::kTypeA;
    } else if ((pressed & input::kMenuDown) != 0) {
      if (mode == modes::kTypeA) next = modes::kTypeC;
    } else if ((pressed & input::kMenuUp) != 0) {
      if (mode == modes::kTypeC) next = modes::kTypeA;
    }
    if (next) {
      ctx.mode = *next;
      placeNewModesCursor(cursor, *next);
      ctx.effectRequest = effect_sounds::kMove;
    }
  } else {
    std::optional<std::uint8_t> next;
    if ((pressed & input::kMenuRight) != 0) {
      // Right from A or C goes to B and left from B or C goes to A, and the layout line below then
      // sets the cursor.
      if (mode != modes::kTypeB) next = modes::kTypeB;
    } else if ((pressed & input::kMenuLeft) != 0) {
      if (mode != modes::kTypeA) next = modes::kTypeA;
    }
    if (next) {
      ctx.mode = *next;
      cursor.layout = *next == modes::kTypeB ? kTypeCursorB : kTypeCursorA;
      cursor.x = *next;
      ctx.effectRequest = effect_sounds::kMove;
    }
  }
  // There is no compose on the frame the state changes.
  if (ctx.state == states::kGameTypeMenu) composeTwoSprites(ctx);
}

void runMusic(GameContext& ctx, bool spread) {
  auto& cursor = ctx.spriteObjects[0];
  blinkObject(ctx, 0);
  auto const pressed = ctx.pressed;
  // Start and confirm both lead to the level menu of the current mode.
  if ((pressed & (input::kStart | input::kConfirm)) != 0) {
    ctx.effectRequest = effect_sounds::kConfirm;
    cursor.hidden = 0;
    ctx.state = levelSetupFor(ctx.mode);
  } else if ((pressed & input::kBack) != 0) {
    cursor.hidden = 0;
    ctx.state = spread ? states::kExtraGameTypePage : states::kGameTypeMenu;
  } else if (auto next = musicMove(pressed, ctx.music)) {
    ctx.music = *next;
    placeObject(cursor, musicPosition(*next), *next);
    if (spread) cursor.y = static_cast<std::uint8_t>(cursor.y + kSpreadShift);
    ctx.effectRequest = effect_sounds::kMove;
    // The new track is requested at once, so the choice is heard while browsing.
    requestMenuMusic(ctx);
  }
  if (ctx.state == states::kMusicMenu) composeTwoSprites(ctx);
}

void runExtraPage(GameContext& ctx) {
  toggleCursorBlink(ctx);
  auto const pressed = ctx.pressed;
  // No field of its own: the settings dialog's choice byte, which the
  // dialog resets whenever it opens, holds the page's toggle.
  auto& toggle = ctx.dialogChoice;
  if ((pressed & input::kStart) != 0) {
    ctx.effectRequest = effect_sounds::kConfirm;
    ctx.cursorBlink = 1;
    // Any mode other than A goes to the B-type level setup.
    ctx.state = ctx.mode == modes::kTypeA ? states::kLevelMenuSetupA : states::kLevelMenuSetupB;
  } else if ((pressed & input::kConfirm) != 0) {
    ctx.cursorBlink = 1;
    ctx.state = states::kMusicMenu;
  } else if ((pressed & input::kBack) != 0) {
    ctx.cursorBlink = 1;
    ctx.state = states::kGameTypeMenu;
  } else if ((pressed & (input::kMenuRight | input::kMenuLeft)) != 0) {
    // With right and left both pressed, right wins. The toggle is 1 for right and 0 for left, and
    // the sound plays only on a change.
    std::uint8_t const value = (pressed & input::kMenuRight) != 0 ? 1 : 0;
    if (toggle != value) {
      toggle = value;
      ctx.effectRequest = effect_sounds::kMove;
    }
  }
}

enum class LevelKind { A, B, C };

void setUpLevel(GameContext& ctx, LevelKind kind, ScoreCallback const& score) {
  auto& screen = ctx.tileMaps[0];
  // A has its own image. B and C share the B image, and C then relabels it and blanks six cells in
  // rows 6 and 8.
  copyScreenRows(screen, kind == LevelKind::A ? levelImageA : levelImageB);
  if (kind == LevelKind::C) {
    drawText(screen, 1, 2, "c-type");
    drawText(screen, 4, 13, "rise");
    for (std::size_t row : {6u, 8u}) {
      for (std::size_t column : {13u, 15u, 17u}) screen[tileIndex(row, column)] = kBlankTile;
    }
  }
  if (ctx.heartMode != 0) drawText(screen, 1, 9, " ");

  clearSpriteEntries(ctx);
  auto& objects = ctx.spriteObjects;
  showObject(objects[0]);
  // Only B shows object 1, the height cursor; A and C hide it.
  if (kind == LevelKind::B) {
    showObject(objects[1]);
    objects[2].hidden = 1;
  } else {
    objects[1].hidden = 1;
  }
  ctx.effectRequest = effect_sounds::kMove;
  if (kind == LevelKind::C) ctx.cursorBlink = 1;

  switch (kind) {
    case LevelKind::A:
      placeObject(objects[0], levelPositionA(ctx.levelA), digitLayout(ctx.levelA));
      break;
    case LevelKind::B:
      placeObject(objects[0], levelPositionBC(ctx.levelB), digitLayout(ctx.levelB));
      placeObject(objects[1], heightPosition(ctx.heightB), digitLayout(ctx.heightB));
      break;
    case LevelKind::C:
      placeObject(objects[0], levelPositionBC(ctx.levelC), digitLayout(ctx.levelC));
      break;
  }

  // The score callback runs before the sprites are composed and before the state changes.
  callScore(score, ctx);
  composeTwoSprites(ctx);

  // With a name entry active, the screen is drawn but the level menu's run state and its music are
  // skipped.
  if (ctx.nameEntryActive != 0) {
    ctx.state = states::kNameEntry;  // the name entry brings its own music
    return;
  }
  ctx.state = kind == LevelKind::A   ? states::kLevelMenuA
              : kind == LevelKind::B ? states::kLevelMenuB
                                     : states::kLevelMenuC;
  requestMenuMusic(ctx);
}

// One of the level screens' run states: a choice on a grid with its cursor,
// and where Start, confirm and back lead.
struct ChoiceScreen {
  // A member pointer to the context byte the grid edits, e.g. &GameContext::levelA.
  std::uint8_t GameContext::*choice;
  std::uint8_t columns;
  GameState self;
  GameState onStart;
  GameState onConfirm;
  GameState onBack;
  // The cursor object that blinks and moves; none for the rise speed,
  // whose cursor the views draw from the blink phase.
  std::optional<std::size_t> cursor;
  // Null only when there is no cursor, in which case it is never called.
  ScreenPosition (*position)(std::uint8_t);
  // Whether the cursor object is unhidden when Start, confirm or back leaves the screen.
  bool showCursorOnLeave;
};

void runChoice(GameContext& ctx, ChoiceScreen const& screen, ScoreCallback const& score) {
  // A screen without a cursor object is treated as the rise-speed screen, which blinks through
  // cursorBlink instead of an object.
  bool const riseSpeed = !screen.cursor.has_value();
  if (riseSpeed) {
    toggleCursorBlink(ctx);
  } else {
    blinkObject(ctx, *screen.cursor);
  }

  auto const pressed = ctx.pressed;
  std::optional<GameState> next;
  if ((pressed & input::kStart) != 0) {
    next = screen.onStart;
  } else if ((pressed & input::kConfirm) != 0) {
    next = screen.onConfirm;
  } else if ((pressed & input::kBack) != 0) {
    next = screen.onBack;
  }
  if (next) {
    if (screen.showCursorOnLeave && screen.cursor) {
      ctx.spriteObjects[*screen.cursor].hidden = 0;
    }
    // Entering rise speed from level C sets cursorBlink to 1, as leaving rise speed also does.
    if (screen.self == states::kLevelMenuC && *next == states::kRiseSpeedMenuC) ctx.cursorBlink = 1;
    if (riseSpeed) {
      ctx.cursorBlink = 1;
      // Back from rise speed leads to level C, and its cursor object 0 is unhidden on the way.
      if (*next == screen.onBack) ctx.spriteObjects[0].hidden = 0;
    }
    ctx.state = *next;
    return;
  }

  // Buttons that change state take priority; a grid move is read only when none of them was
  // pressed.
  if (auto value = gridMove(pressed, ctx.*screen.choice, screen.columns)) {
    ctx.*screen.choice = *value;
    if (screen.cursor) {
      placeObject(ctx.spriteObjects[*screen.cursor], screen.position(*value), digitLayout(*value));
    } else {
      ctx.cursorBlink = 1;
    }
    ctx.effectRequest = effect_sounds::kMove;
    callScore(score, ctx);
  }
  composeTwoSprites(ctx);
}

// On the A level screen, Start and confirm both start the game, and its cursor is not unhidden on
// leaving.
ChoiceScreen const kLevelScreenA{&GameContext::levelA,
                                 kLevelColumns,
                                 states::kLevelMenuA,
                                 states::kGameStart,
                                 states::kGameStart,
                                 states::kGameTypeSetup,
                                 0,
                                 levelPositionA,
                                 false};
// On B, confirm leads on to the height grid, and back from there returns here.
ChoiceScreen const kLevelScreenB{&GameContext::levelB,
                                 kLevelColumns,
                                 states::kLevelMenuB,
                                 states::kGameStart,
                                 states::kHeightMenuB,
                                 states::kGameTypeSetup,
                                 0,
                                 levelPositionBC,
                                 true};
ChoiceScreen const kHeightScreenB{&GameContext::heightB,
                                  kHeightColumns,
                                  states::kHeightMenuB,
                                  states::kGameStart,
                                  states::kGameStart,
                                  states::kLevelMenuB,
                                  1,
                                  heightPosition,
                                  true};
// On C, confirm leads to the rise-speed grid.
ChoiceScreen const kLevelScreenC{&GameContext::levelC,
                                 kLevelColumns,
                                 states::kLevelMenuC,
                                 states::kGameStart,
                                 states::kRiseSpeedMenuC,
                                 states::kGameTypeSetup,
                                 0,
                                 levelPositionBC,
                                 true};
// Three columns like the height grid, with no object and no position function.
ChoiceScreen const kRiseScreenC{&GameContext::riseSpeedC,
                                kHeightColumns,
                                states::kRiseSpeedMenuC,
                                states::kGameStart,
                                states::kGameStart,
                                states::kLevelMenuC,
                                std::nullopt,
                                nullptr,
                                false};

}  // namespace

void installMenuScreenHandlers(GameStateDispatcher& dispatcher, ScoreCallback const& scoreA,
                               ScoreCallback const& scoreB, Predicate const& spread,
                               Predicate const& newModes, ScoreCallback const& scoreC) {
  // The predicates are called in each frame's handler, not at install, so their answers can change
  // without reinstalling.
  dispatcher.on(states::kGameTypeSetup, [spread, newModes](GameContext& ctx) {
    setUpGameType(ctx, answer(spread), answer(newModes));
  });
  dispatcher.on(states::kGameTypeMenu, [spread, newModes](GameContext& ctx) {
    runGameType(ctx, answer(spread), answer(newModes));
  });
  dispatcher.on(states::kMusicMenu, [spread](GameContext& ctx) { runMusic(ctx, answer(spread)); });
  dispatcher.on(states::kExtraGameTypePage, runExtraPage);

  dispatcher.on(states::kLevelMenuSetupA,
                [scoreA](GameContext& ctx) { setUpLevel(ctx, LevelKind::A, scoreA); });
  dispatcher.on(states::kLevelMenuA,
                [scoreA](GameContext& ctx) { runChoice(ctx, kLevelScreenA, scoreA); });

  dispatcher.on(states::kLevelMenuSetupB,
                [scoreB](GameContext& ctx) { setUpLevel(ctx, LevelKind::B, scoreB); });
  dispatcher.on(states::kLevelMenuB,
                [scoreB](GameContext& ctx) { runChoice(ctx, kLevelScreenB, scoreB); });
  dispatcher.on(states::kHeightMenuB,
                [scoreB](GameContext& ctx) { runChoice(ctx, kHeightScreenB, scoreB); });

  dispatcher.on(states::kLevelMenuSetupC,
                [scoreC](GameContext& ctx) { setUpLevel(ctx, LevelKind::C, scoreC); });
  dispatcher.on(states::kLevelMenuC,
                [scoreC](GameContext& ctx) { runChoice(ctx, kLevelScreenC, scoreC); });
  dispatcher.on(states::kRiseSpeedMenuC,
                [scoreC](GameContext& ctx) { runChoice(ctx, kRiseScreenC, scoreC); });
}

std::uint8_t menuMusicRequest(std::uint8_t music) {
  // 0x1C - 0x17 = 5, so tracks 0x1C to 0x1E give 5 to 7. 0x1F (off) and anything outside 0x1C to
  // 0x1E give 0xFF.
  if (music >= kFirstTrack && music < kMusicOff) return static_cast<std::uint8_t>(music - 0x17);
  return kMusicOffRequest;
}

void requestMenuMusic(GameContext& ctx) {
  ctx.musicRequest = menuMusicRequest(ctx.music);
}

void loadSpriteObjects(Objects& objects, std::span<SpriteObjectRecord const> records,
                       std::size_t n) {
  // The size check throws before any object is written.
  if (n > records.size() || n > objects.size()) {
    throw std::out_of_range("loadSpriteObjects: " + std::to_string(n) +
                            " objects asked for, but there are " + std::to_string(records.size()) +
                            " records and " + std::to_string(objects.size()) + " sprite objects.");
  }
  for (std::size_t i = 0; i < n; ++i) {
    auto const& record = records[i];
    auto& object = objects[i];
    object.hidden = record.hidden;
    object.y = record.y;
    object.x = record.x;
    object.layout = record.layout;
    object.attribute = record.attribute;
    // yFlip is always cleared; every other field comes from the record.
    object.yFlip = 0;
    object.xFlip = record.xFlip;
  }
  // The object just past the loaded ones is hidden; when n equals the array size nothing more is
  // touched.
  if (n < objects.size()) objects[n].hidden = 1;
}

}  // namespace vastrel::systems
