/*
 * Checks the menus a player passes before a game: the game-type menu with its music choice, the
 * level menus for each type, B's height page, C's rise-speed page and an extra game-type page. The
 * MenuScreens fixture installs the handlers on a FrontEnd. Its score hooks append 'a', 'b' or 'c'
 * each time a type's score table is drawn, and can divert to name entry. spread and newModes are
 * read through lambdas, so a test can change them before entering a state. Tests set a state, run
 * frames with input bits held, and compare tile maps, cursor sprites, and music and effect
 * requests. The parameterized suites list moves and exits as tables of cases.
 */
#include "game/menu_screens.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "front_end_fixture.hpp"
#include "game/board_map.hpp"
#include "game/menu_images_table.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;

class MenuScreens : public testing::Test {
 protected:
  MenuScreens() {
    // Makes a hook per type letter. Each call records the letter, and sets nameEntryActive when
    // divertToNameEntry is true.
    auto score = [this](char type) {
      return [this, type](GameContext& ctx) {
        scoreCalls.push_back(type);
        if (divertToNameEntry) ctx.nameEntryActive = 1;
      };
    };
    // The spread and newModes lambdas read the fixture's members when called, not when installed,
    // so a test may set them any time before its first frame.
    installMenuScreenHandlers(
        front.dispatcher(), score('a'), score('b'), [this] { return spread; },
        [this] { return newModes; }, score('c'));
  }

  GameContext& ctx() { return front.ctx(); }

  // Sets the state up and runs its frame.
  void enter(GameState state) {
    // The state is set directly and one frame runs its handler, so setup states advance to their
    // menus at once.
    ctx().state = state;
    front.frame();
  }

  SpriteObject const& object(std::size_t i) { return ctx().spriteObjects[i]; }

  // The front end holds the context that every helper reads and writes.
  test::FrontEnd front;
  bool spread = false;
  bool newModes = false;
  bool divertToNameEntry = false;
  // Grows by one letter per score-table draw, in call order.
  std::string scoreCalls;
};

std::uint8_t cell(TileMap const& map, std::size_t row, std::size_t column) {
  return map[tileIndex(row, column)];
}

// Compares rows first to last, both inclusive, across every column, and stops at the first
// differing cell.
void expectRows(TileMap const& map, ScreenRows const& image, std::size_t first, std::size_t last) {
  for (std::size_t row = first; row <= last; ++row) {
    for (std::size_t column = 0; column < kScreenColumns; ++column) {
      ASSERT_EQ(cell(map, row, column), image[row][column]) << row << "," << column;
    }
  }
}

void expectCursor(SpriteObject const& object, std::uint8_t y, std::uint8_t x, std::uint8_t layout) {
  EXPECT_EQ(object.y, y);
  EXPECT_EQ(object.x, x);
  EXPECT_EQ(object.layout, layout);
}

TEST_F(MenuScreens, GameTypeSetUpShowsTheChoicesAndAsksForTheMusic) {
  ctx().music = 0x1E;
  // A nonzero attribute lets the test see the setup reset it to 0.
  ctx().spriteObjects[0].attribute = 5;
  enter(states::kGameTypeSetup);
  EXPECT_EQ(ctx().state, states::kGameTypeMenu);
  EXPECT_EQ(ctx().tileSet, 1);
  expectRows(ctx().tileMaps[0], gameTypeImage, 0, 17);
  // The music cursor takes the track as its layout. Track 0x1E sits at y 128, x 55, as in the
  // music-move table below.
  expectCursor(object(0), 128, 55, 0x1E);
  EXPECT_EQ(object(0).attribute, 0);
  expectCursor(object(1), 56, 55, 0x1C);
  EXPECT_EQ(object(2).hidden, 1);
  // Track 0x1E asks for music 7, the same value menuMusicRequest gives.
  EXPECT_EQ(ctx().musicRequest, 7);
  EXPECT_EQ(ctx().oamOrigins[0].used, 1);  // the cursors are composed
}

TEST_F(MenuScreens, WithoutNewModesALeftoverCTypeSitsOffScreenAndStillStarts) {
  ctx().mode = modes::kTypeC;
  enter(states::kGameTypeSetup);
  // Without new modes there is no C row, so a C-type cursor is parked at x 199 beside the box.
  // Start still goes to the C-type level menu and asks for effect 2.
  expectCursor(object(1), 56, 199, 0x1E);
  front.frame(in::kStart);
  EXPECT_EQ(ctx().state, states::kLevelMenuSetupC);
  EXPECT_EQ(ctx().effectRequest, 2);
}

TEST_F(MenuScreens, WithNewModesTheGameTypeBoxGainsACTypeRow) {
  newModes = true;
  ctx().mode = modes::kTypeC;
  enter(states::kGameTypeSetup);
  // Rows 0 to 5 and 9 to 17 are the plain image. The rows from 6 come from newModesRows instead.
  expectRows(ctx().tileMaps[0], gameTypeImage, 0, 5);
  for (std::size_t i = 0; i < newModesRows.size(); ++i) {
    for (std::size_t column = 0; column < kScreenColumns; ++column) {
      EXPECT_EQ(cell(ctx().tileMaps[0], 6 + i, column), newModesRows[i][column]);
    }
  }
  expectRows(ctx().tileMaps[0], gameTypeImage, 9, 17);
  // The C row puts the game-type cursor at y 72, one row below A and B at 56.
  expectCursor(object(1), 72, 55, 0x1E);
}

TEST_F(MenuScreens, TheSpreadLayoutMovesRowsAndCursors) {
  spread = true;
  enter(states::kGameTypeSetup);
  auto const& screen = ctx().tileMaps[0];
  // In the spread layout, rows of the image land on other screen rows: image row 3 on screen row
  // 2, image row 7 on row 8, and image row 10 on row 11.
  EXPECT_EQ(cell(screen, 2, 5), gameTypeImage[3][5]);
  EXPECT_EQ(cell(screen, 8, 5), gameTypeImage[7][5]);
  EXPECT_EQ(cell(screen, 11, 5), gameTypeImage[10][5]);
  EXPECT_EQ(cell(screen, 17, 5), gameTypeImage[17][5]);
  expectCursor(object(0), 120, 55, 0x1C);
  expectCursor(object(1), 48, 55, 0x1C);
  // In this layout confirm goes to the extra page instead of the music menu.
  front.frame(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kExtraGameTypePage);
}

struct TypeMove {
  bool newModes;
  std::uint8_t from;
  std::uint64_t pressed;
  std::uint8_t to;
  std::uint8_t y, x, layout;
};

// Reuses the fixture, with one TypeMove case per instance.
class GameTypeMoves : public MenuScreens, public testing::WithParamInterface<TypeMove> {};

TEST_P(GameTypeMoves, FollowTheLayout) {
  auto const& c = GetParam();
  newModes = c.newModes;
  ctx().mode = c.from;
  enter(states::kGameTypeSetup);
  // The effect request is cleared so that only a sound from the move itself is counted.
  ctx().effectRequest = 0;
  front.frame(c.pressed);
  EXPECT_EQ(ctx().state, states::kGameTypeMenu);
  EXPECT_EQ(ctx().mode, c.to);
  // A move that changes the type asks for effect 1. Pushing against an edge asks for nothing.
  EXPECT_EQ(ctx().effectRequest, c.to != c.from ? 1 : 0);
  expectCursor(object(1), c.y, c.x, c.layout);
}

constexpr auto A = modes::kTypeA;
constexpr auto B = modes::kTypeB;
constexpr auto C = modes::kTypeC;

// Without new modes, a C start moves right to B or left to A and never reaches row 72. With new
// modes, down from A reaches C, and from C only up moves back.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameTypeMoves,
    testing::Values(TypeMove{false, A, in::kMenuRight, B, 56, 119, 0x1D},
                    TypeMove{false, B, in::kMenuRight, B, 56, 119, 0x1D},
                    TypeMove{false, B, in::kMenuLeft, A, 56, 55, 0x1C},
                    TypeMove{false, C, in::kMenuRight, B, 56, 119, 0x1D},
                    TypeMove{false, C, in::kMenuLeft, A, 56, 55, 0x1C},
                    TypeMove{false, A, in::kMenuDown, A, 56, 55, 0x1C},
                    TypeMove{true, A, in::kMenuRight, B, 56, 119, 0x1D},
                    TypeMove{true, B, in::kMenuLeft, A, 56, 55, 0x1C},
                    TypeMove{true, A, in::kMenuDown, C, 72, 55, 0x1E},
                    TypeMove{true, B, in::kMenuDown, B, 56, 119, 0x1D},
                    TypeMove{true, C, in::kMenuUp, A, 56, 55, 0x1C},
                    TypeMove{true, C, in::kMenuRight, C, 72, 55, 0x1E},
                    TypeMove{true, C, in::kMenuLeft, C, 72, 55, 0x1E},
                    // Only the first pressed direction counts, even when it cannot move.
                    TypeMove{true, C, in::kMenuRight | in::kMenuUp, C, 72, 55, 0x1E}));

struct Leave {
  GameState from;
  std::uint8_t mode;
  std::uint64_t pressed;
  GameState to;
};

class MenuExits : public MenuScreens, public testing::WithParamInterface<Leave> {};

// A frame with nothing held first checks that the menu stays put. The next frame applies the
// press.
TEST_P(MenuExits, GoWhereTheTablesSay) {
  auto const& c = GetParam();
  ctx().mode = c.mode;
  ctx().state = c.from;
  front.frame(0);
  ASSERT_EQ(ctx().state, c.from);
  front.frame(c.pressed);
  EXPECT_EQ(ctx().state, c.to);
}

// Start skips the music menu, and confirm passes through it. From the extra page, Start with mode
// C goes to the B-type level menu.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuExits,
    testing::Values(Leave{states::kGameTypeMenu, A, in::kStart, states::kLevelMenuSetupA},
                    Leave{states::kGameTypeMenu, B, in::kStart, states::kLevelMenuSetupB},
                    Leave{states::kGameTypeMenu, C, in::kStart, states::kLevelMenuSetupC},
                    Leave{states::kGameTypeMenu, A, in::kConfirm, states::kMusicMenu},
                    Leave{states::kGameTypeMenu, B, in::kBack, states::kTitleSetup},
                    Leave{states::kMusicMenu, A, in::kStart, states::kLevelMenuSetupA},
                    Leave{states::kMusicMenu, B, in::kConfirm, states::kLevelMenuSetupB},
                    Leave{states::kMusicMenu, C, in::kConfirm, states::kLevelMenuSetupC},
                    Leave{states::kMusicMenu, A, in::kBack, states::kGameTypeMenu},
                    Leave{states::kLevelMenuA, A, in::kStart, states::kGameStart},
                    Leave{states::kLevelMenuA, A, in::kConfirm, states::kGameStart},
                    Leave{states::kLevelMenuA, A, in::kBack, states::kGameTypeSetup},
                    Leave{states::kLevelMenuB, B, in::kStart, states::kGameStart},
                    Leave{states::kLevelMenuB, B, in::kConfirm, states::kHeightMenuB},
                    Leave{states::kLevelMenuB, B, in::kBack, states::kGameTypeSetup},
                    Leave{states::kHeightMenuB, B, in::kStart, states::kGameStart},
                    Leave{states::kHeightMenuB, B, in::kConfirm, states::kGameStart},
                    Leave{states::kHeightMenuB, B, in::kBack, states::kLevelMenuB},
                    Leave{states::kLevelMenuC, C, in::kStart, states::kGameStart},
                    Leave{states::kLevelMenuC, C, in::kConfirm, states::kRiseSpeedMenuC},
                    Leave{states::kLevelMenuC, C, in::kBack, states::kGameTypeSetup},
                    Leave{states::kRiseSpeedMenuC, C, in::kStart, states::kGameStart},
                    Leave{states::kRiseSpeedMenuC, C, in::kConfirm, states::kGameStart},
                    Leave{states::kRiseSpeedMenuC, C, in::kBack, states::kLevelMenuC},
                    Leave{states::kExtraGameTypePage, A, in::kStart, states::kLevelMenuSetupA},
                    Leave{states::kExtraGameTypePage, C, in::kStart, states::kLevelMenuSetupB},
                    Leave{states::kExtraGameTypePage, A, in::kConfirm, states::kMusicMenu},
                    Leave{states::kExtraGameTypePage, A, in::kBack, states::kGameTypeMenu}));

struct MusicMove {
  std::uint8_t from;
  std::uint64_t pressed;
  std::uint8_t to;
  std::uint8_t request;  // 0 when nothing changes
};

class MusicMoves : public MenuScreens, public testing::WithParamInterface<MusicMove> {};

// Confirm opens the music menu; an empty frame follows, and musicRequest is cleared so that only
// the move's request is seen.
TEST_P(MusicMoves, RequestTheNewTrackAtOnce) {
  auto const& c = GetParam();
  ctx().music = c.from;
  enter(states::kGameTypeSetup);
  front.frame(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kMusicMenu);
  front.frame(0);
  ctx().musicRequest = 0;
  front.frame(c.pressed);
  EXPECT_EQ(ctx().music, c.to);
  EXPECT_EQ(ctx().musicRequest, c.request);
  // The four tracks 0x1C to 0x1F form a 2 × 2 grid: index 0 is (112, 55), 1 is (112, 119), 2 is
  // (128, 55) and 3 is (128, 119).
  static constexpr std::uint8_t ys[] = {112, 112, 128, 128};
  static constexpr std::uint8_t xs[] = {55, 119, 55, 119};
  expectCursor(object(0), ys[c.to - 0x1C], xs[c.to - 0x1C], c.to);
}

// Each move asks for the new track's music at once, and 0x1F asks for 0xFF. A move blocked by an
// edge asks for nothing.
INSTANTIATE_TEST_SUITE_P(Cases, MusicMoves,
                         testing::Values(MusicMove{0x1C, in::kMenuRight, 0x1D, 6},
                                         MusicMove{0x1D, in::kMenuRight, 0x1D, 0},
                                         MusicMove{0x1D, in::kMenuLeft, 0x1C, 5},
                                         MusicMove{0x1C, in::kMenuLeft, 0x1C, 0},
                                         MusicMove{0x1C, in::kMenuDown, 0x1E, 7},
                                         MusicMove{0x1E, in::kMenuDown, 0x1E, 0},
                                         MusicMove{0x1D, in::kMenuDown, 0x1F, 0xFF},
                                         MusicMove{0x1F, in::kMenuUp, 0x1D, 6},
                                         MusicMove{0x1D, in::kMenuUp, 0x1D, 0},
                                         MusicMove{0x1F, in::kMenuLeft, 0x1E, 7},
                                         MusicMove{0x1E, in::kMenuRight, 0x1F, 0xFF}));

TEST_F(MenuScreens, TheMenuCursorBlinksEvery16Frames) {
  enter(states::kGameTypeSetup);
  std::vector<int> flips;
  // The starting visibility, so that only changes are recorded.
  auto hidden = object(1).hidden;
  for (int f = 0; f < 70; ++f) {
    front.frame();
    if (object(1).hidden != hidden) {
      flips.push_back(f);
      hidden = object(1).hidden;
    }
  }
  // The blink flips at frames 0, 16, 32, 48 and 64: every 16 frames.
  EXPECT_EQ(flips, (std::vector<int>{0, 16, 32, 48, 64}));
  // The music cursor's six cells come first, then the game-type cursor's.
  EXPECT_EQ(ctx().oamEntries[6].y == 0xFF, object(1).hidden == 1);
}

TEST_F(MenuScreens, LevelSetUpsDrawTheirScreensAndShowTheTable) {
  ctx().levelA = 7;
  ctx().music = 0x1D;
  enter(states::kLevelMenuSetupA);
  EXPECT_EQ(ctx().state, states::kLevelMenuA);
  expectRows(ctx().tileMaps[0], levelImageA, 0, 17);
  // Level 7 puts the A cursor at y 80, x 80. Only one cursor is used on this page.
  expectCursor(object(0), 80, 80, 0x27);
  EXPECT_EQ(object(1).hidden, 1);
  // Each level setup draws its type's score table once.
  EXPECT_EQ(scoreCalls, "a");
  EXPECT_EQ(ctx().musicRequest, 6);

  ctx().levelB = 3;
  ctx().heightB = 4;
  enter(states::kLevelMenuSetupB);
  EXPECT_EQ(ctx().state, states::kLevelMenuB);
  expectRows(ctx().tileMaps[0], levelImageB, 0, 17);
  // Level 3 and height 4 place the two B cursors. Object 2 is hidden, since B uses two.
  expectCursor(object(0), 64, 72, 0x23);
  expectCursor(object(1), 80, 128, 0x24);
  EXPECT_EQ(object(1).hidden, 0);
  EXPECT_EQ(object(2).hidden, 1);
  EXPECT_EQ(scoreCalls, "ab");

  ctx().levelC = 5;
  // cursorBlink starts at 0 so the setup can be seen setting it to 1.
  ctx().cursorBlink = 0;
  enter(states::kLevelMenuSetupC);
  EXPECT_EQ(ctx().state, states::kLevelMenuC);
  auto const& screen = ctx().tileMaps[0];
  std::vector<std::uint8_t> label(screen.begin() + tileIndex(1, 2),
                                  screen.begin() + tileIndex(1, 8));
  EXPECT_EQ(label, (std::vector<std::uint8_t>{12, 37, 29, 34, 25, 14}));  // "c-type"
  EXPECT_EQ(cell(screen, 4, 13), 27);                                     // "r" of "rise"
  // Rows 6 and 8 are blank at columns 13, 15 and 17, while column 14 keeps the B image. The C page
  // reuses the B screen.
  for (std::size_t row : {6u, 8u}) {
    for (std::size_t column : {13u, 15u, 17u}) EXPECT_EQ(cell(screen, row, column), kBlankTile);
  }
  EXPECT_EQ(cell(screen, 6, 14), levelImageB[6][14]);
  expectCursor(object(0), 80, 24, 0x25);
  EXPECT_EQ(ctx().cursorBlink, 1);
  EXPECT_EQ(scoreCalls, "abc");
}

TEST_F(MenuScreens, HeartModeBlanksTheCellBesideTheTypeLabel) {
  for (GameState setUp :
       {states::kLevelMenuSetupA, states::kLevelMenuSetupB, states::kLevelMenuSetupC}) {
    // Each type's label cell at row 1, column 9 is blank in heart mode and holds tile 0x2C
    // otherwise.
    ctx().heartMode = 1;
    enter(setUp);
    EXPECT_EQ(cell(ctx().tileMaps[0], 1, 9), kBlankTile) << int{setUp};
    ctx().heartMode = 0;
    enter(setUp);
    EXPECT_EQ(cell(ctx().tileMaps[0], 1, 9), 0x2C) << int{setUp};
  }
}

TEST_F(MenuScreens, ANewTopScoreGoesToNameEntryWithoutMenuMusic) {
  divertToNameEntry = true;
  for (GameState setUp :
       {states::kLevelMenuSetupA, states::kLevelMenuSetupB, states::kLevelMenuSetupC}) {
    // Clearing the request shows that the diverted setup asks for no menu music.
    ctx().musicRequest = 0;
    enter(setUp);
    EXPECT_EQ(ctx().state, states::kNameEntry);
    EXPECT_EQ(ctx().musicRequest, 0);
  }
}

struct GridMove {
  GameState state;
  // A pointer to the context byte that the page edits, so one table can cover five different
  // choices.
  std::uint8_t GameContext::*choice;
  std::uint8_t from;
  std::uint64_t pressed;
  std::uint8_t to;
};

class LevelGrids : public MenuScreens, public testing::WithParamInterface<GridMove> {};

TEST_P(LevelGrids, MoveInsideTheirRows) {
  auto const& c = GetParam();
  // The mode follows the page being tested: A for the A level menu, B for B's level and height
  // pages, and C otherwise.
  ctx().mode = c.state == states::kLevelMenuA                                      ? A
               : c.state == states::kLevelMenuB || c.state == states::kHeightMenuB ? B
                                                                                   : C;
  ctx().*c.choice = c.from;
  ctx().state = c.state;
  front.frame(0);
  // The empty frame's score calls are dropped, so only the move's redraw is counted.
  scoreCalls.clear();
  ctx().effectRequest = 0;
  front.frame(c.pressed);
  EXPECT_EQ(ctx().state, c.state);
  EXPECT_EQ(ctx().*c.choice, c.to);
  bool const changed = c.to != c.from;
  // A change of choice redraws the type's score table once and asks for effect 1. A blocked move
  // does neither.
  EXPECT_EQ(scoreCalls.size(), changed ? 1u : 0u);
  EXPECT_EQ(ctx().effectRequest, changed ? 1 : 0);
}

constexpr auto kLevelA = &GameContext::levelA;
constexpr auto kLevelB = &GameContext::levelB;
constexpr auto kHeight = &GameContext::heightB;
constexpr auto kLevelC = &GameContext::levelC;
constexpr auto kRise = &GameContext::riseSpeedC;

// Level grids are rows of five (0 to 4 and 5 to 9), so right from 4, left from 5 and up from 3
// stay put, and down adds 5. Height and rise speed use rows of three (0 to 2 and 3 to 5), so right
// from 1 gives 2, down from 1 gives 4, and up from 5 gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelGrids,
    testing::Values(GridMove{states::kLevelMenuA, kLevelA, 0, in::kMenuRight, 1},
                    GridMove{states::kLevelMenuA, kLevelA, 4, in::kMenuRight, 4},
                    GridMove{states::kLevelMenuA, kLevelA, 5, in::kMenuLeft, 5},
                    GridMove{states::kLevelMenuA, kLevelA, 6, in::kMenuLeft, 5},
                    GridMove{states::kLevelMenuA, kLevelA, 2, in::kMenuDown, 7},
                    GridMove{states::kLevelMenuA, kLevelA, 7, in::kMenuDown, 7},
                    GridMove{states::kLevelMenuA, kLevelA, 9, in::kMenuUp, 4},
                    GridMove{states::kLevelMenuA, kLevelA, 3, in::kMenuUp, 3},
                    GridMove{states::kLevelMenuB, kLevelB, 9, in::kMenuRight, 9},
                    GridMove{states::kLevelMenuB, kLevelB, 0, in::kMenuDown, 5},
                    GridMove{states::kHeightMenuB, kHeight, 2, in::kMenuRight, 2},
                    GridMove{states::kHeightMenuB, kHeight, 1, in::kMenuRight, 2},
                    GridMove{states::kHeightMenuB, kHeight, 3, in::kMenuLeft, 3},
                    GridMove{states::kHeightMenuB, kHeight, 1, in::kMenuDown, 4},
                    GridMove{states::kHeightMenuB, kHeight, 5, in::kMenuUp, 2},
                    GridMove{states::kLevelMenuC, kLevelC, 8, in::kMenuLeft, 7},
                    GridMove{states::kRiseSpeedMenuC, kRise, 2, in::kMenuRight, 2},
                    GridMove{states::kRiseSpeedMenuC, kRise, 5, in::kMenuRight, 5},
                    GridMove{states::kRiseSpeedMenuC, kRise, 0, in::kMenuLeft, 0},
                    GridMove{states::kRiseSpeedMenuC, kRise, 3, in::kMenuLeft, 3},
                    GridMove{states::kRiseSpeedMenuC, kRise, 4, in::kMenuLeft, 3},
                    GridMove{states::kRiseSpeedMenuC, kRise, 0, in::kMenuDown, 3}));

TEST_F(MenuScreens, LevelAndHeightCursorsFollowTheChoice) {
  ctx().mode = B;
  enter(states::kLevelMenuSetupB);
  // Down from level 0 gives level 5, moving the level cursor to y 80, x 24.
  front.frame(in::kMenuDown);
  expectCursor(object(0), 80, 24, 0x25);
  front.frame(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kHeightMenuB);
  front.frame(in::kMenuRight);
  expectCursor(object(1), 64, 128, 0x21);
}

TEST_F(MenuScreens, LeavingShowsTheBlinkingCursorAgain) {
  ctx().mode = B;
  enter(states::kLevelMenuSetupB);
  // The cursor is hidden mid-blink to check that leaving the page shows it again.
  ctx().spriteObjects[0].hidden = 1;
  front.frame(in::kConfirm);
  EXPECT_EQ(ctx().state, states::kHeightMenuB);
  EXPECT_EQ(object(0).hidden, 0);
  ctx().spriteObjects[1].hidden = 1;
  front.frame(in::kBack);
  EXPECT_EQ(ctx().state, states::kLevelMenuB);
  EXPECT_EQ(object(1).hidden, 0);
}

TEST_F(MenuScreens, TheRiseSpeedScreenBlinksThroughTheBlinkPhase) {
  ctx().mode = C;
  enter(states::kLevelMenuSetupC);
  front.frame(in::kConfirm);
  ASSERT_EQ(ctx().state, states::kRiseSpeedMenuC);
  // Zeroed blink phase and delay let each frame's setting of cursorBlink be seen: on an idle
  // frame, on a move and on leaving.
  ctx().cursorBlink = 0;
  ctx().delayTimer = 0;
  front.frame(0);
  EXPECT_EQ(ctx().cursorBlink, 1);
  ctx().cursorBlink = 0;
  front.frame(in::kMenuRight);
  EXPECT_EQ(ctx().riseSpeedC, 1);
  EXPECT_EQ(ctx().cursorBlink, 1);
  ctx().cursorBlink = 0;
  ctx().spriteObjects[0].hidden = 1;
  front.frame(in::kBack);
  EXPECT_EQ(ctx().state, states::kLevelMenuC);
  EXPECT_EQ(ctx().cursorBlink, 1);
  EXPECT_EQ(object(0).hidden, 0);
}

TEST_F(MenuScreens, TheExtraPageTogglesItsByte) {
  ctx().state = states::kExtraGameTypePage;
  ctx().dialogChoice = 0;
  front.frame(in::kMenuRight);
  EXPECT_EQ(ctx().dialogChoice, 1);
  EXPECT_EQ(ctx().effectRequest, 1);
  ctx().effectRequest = 0;
  front.frame(0);
  // After an empty frame, a second right press finds the choice already 1, so there is no change
  // and no effect.
  front.frame(in::kMenuRight);
  EXPECT_EQ(ctx().effectRequest, 0);
  front.frame(in::kMenuLeft);
  EXPECT_EQ(ctx().dialogChoice, 0);
}

TEST(MenuMusic, RequestsTheChosenTrackOrSilence) {
  EXPECT_EQ(menuMusicRequest(0x1C), 5);
  EXPECT_EQ(menuMusicRequest(0x1D), 6);
  EXPECT_EQ(menuMusicRequest(0x1E), 7);
  EXPECT_EQ(menuMusicRequest(0x1F), 0xFF);
}

TEST(SpriteObjectLoading, CopiesTheRecordsAndHidesTheNextObject) {
  std::array<SpriteObject, kSpriteObjectCount> objects{};
  objects[0].yFlip = 1;
  objects[0].extra = 9;
  objects[0].sceneCountdown = 4;
  // Two records are loaded and the third is empty.
  std::array<SpriteObjectRecord, 3> records{{{0, 10, 20, 30, 1, 1}, {1, 11, 21, 31, 0, 0}, {}}};
  loadSpriteObjects(objects, records, 2);
  // The values set on objects[0] beforehand are expected to come through with the record's fields.
  EXPECT_EQ(objects[0], (SpriteObject{0, 10, 20, 30, 1, 0, 1, 9, 4, 0}));
  EXPECT_EQ(objects[1], (SpriteObject{1, 11, 21, 31, 0, 0, 0, 0, 0, 0}));
  // Only the object just past the loaded ones is hidden; objects[3] is left as it was.
  EXPECT_EQ(objects[2].hidden, 1);
  EXPECT_EQ(objects[3].hidden, 0);
}

TEST(SpriteObjectLoading, RefusesMoreObjectsThanRecords) {
  std::array<SpriteObject, kSpriteObjectCount> objects{};
  std::array<SpriteObjectRecord, 2> records{};
  // Asking for three objects from two records throws std::out_of_range.
  EXPECT_THROW(loadSpriteObjects(objects, records, 3), std::out_of_range);
  std::vector<SpriteObjectRecord> many(kSpriteObjectCount);
  // With every object loaded there is no next object, so nothing is hidden and the last stays
  // shown.
  loadSpriteObjects(objects, many, kSpriteObjectCount);  // nothing left to hide
  EXPECT_EQ(objects[15].hidden, 0);
}

}  // namespace
}  // namespace vastrel::systems
