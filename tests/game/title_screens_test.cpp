/*
 * Drives the title sequence through a test::FrontEnd. The fixture installs the title handlers with
 * a fake demo starter, which records the current frame and parks the game in kDemoMarker. It also
 * passes a callback that reports whether the stats entry is offered. Each step() runs one
 * front-end frame and advances a counter, so runUntil reports the number of the frame that entered
 * a state. The tests cover start-up timing, the title set-up drawing, the menu's response to each
 * input and the hand-over to game, settings and stats. The free tests at the end call the sprite
 * and cursor helpers directly on bare entry tables.
 */
#include "game/title_screens.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "front_end_fixture.hpp"
#include "game/demo_tables.hpp"
#include "game/open_stats_screen.hpp"
#include "game/title_images_table.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;

constexpr GameState kDemoMarker = 0x5F;  // where the fake demo starter parks the game

class TitleScreens : public testing::Test {
 protected:
  // The demo lambda reads `frame` before step() increments it, so demoStarts holds the same frame
  // number that runUntil returns.
  TitleScreens() {
    installTitleScreenHandlers(
        front.dispatcher(),
        [this](GameContext& ctx) {
          demoStarts.push_back(frame);
          ctx.state = kDemoMarker;
        },
        [this] { return statsShown; });
  }

  GameContext& ctx() { return front.ctx(); }

  // frame counts completed steps, so frame - 1 in runUntil is the number of the step just run.
  void step(std::uint64_t input = 0) {
    front.frame(input);
    ++frame;
  }

  // Runs frames without input until the state is `state`; the frame number
  // of the frame that entered it, or none within the limit.
  std::optional<int> runUntil(GameState state, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      step();
      if (ctx().state == state) return frame - 1;
    }
    return std::nullopt;
  }

  // A single frame from kTitleSetup must reach kTitleMenu. ASSERT_EQ stops the calling test if
  // set-up takes longer.
  void enterTitle() {
    ctx().state = states::kTitleSetup;
    step();
    ASSERT_EQ(ctx().state, states::kTitleMenu);
  }

  test::FrontEnd front;
  int frame = 0;
  bool statsShown = false;
  std::vector<int> demoStarts;
};

OamEntry sprite(std::uint8_t y, std::uint8_t x, std::uint8_t tile) {
  return OamEntry{y, x, tile, 0, 0, 0, 0};
}

std::uint8_t cell(TileMap const& map, std::size_t row, std::size_t column) {
  return map[tileIndex(row, column)];
}

TEST_F(TitleScreens, FreshStartShowsTheStartUpScreenThenTheTitleThenTheDemo) {
  ASSERT_EQ(ctx().state, states::kCopyright);
  step();
  EXPECT_EQ(ctx().state, states::kCopyrightWait);
  EXPECT_EQ(ctx().tileSet, 0);
  for (std::size_t row = 0; row < kScreenRows; ++row) {
    for (std::size_t column = 0; column < kScreenColumns; ++column) {
      ASSERT_EQ(cell(ctx().tileMaps[0], row, column), copyrightImage[row][column]);
    }
  }
  EXPECT_TRUE(
      std::equal(demoPieceLayouts.begin(), demoPieceLayouts.end(), ctx().demoPieces.begin()));

  EXPECT_EQ(runUntil(states::kCopyrightLeave), 250);
  EXPECT_EQ(runUntil(states::kTitleSetup), 500);
  EXPECT_EQ(runUntil(states::kTitleMenu), 501);
  EXPECT_EQ(ctx().musicRequest, 3);
  EXPECT_EQ(runUntil(kDemoMarker), 501 + 19 * 125);
  EXPECT_EQ(demoStarts, std::vector<int>{501 + 19 * 125});
}

// A press up to and including frame 250 is ignored, and the screen runs its full 500 frames. From
// frame 251 on, a press enters title set-up on that same frame. Each case uses a fresh FrontEnd
// with empty callbacks, so its frames count from 0.
TEST_F(TitleScreens, APressOnlyCountsInTheSecondHalfOfTheStartUpScreen) {
  struct Case {
    int pressFrame;
    int titleFrame;
  };
  for (auto [pressFrame, titleFrame] :
       {Case{1, 500}, Case{249, 500}, Case{250, 500}, Case{251, 251}, Case{499, 499}}) {
    test::FrontEnd fresh;
    installTitleScreenHandlers(fresh.dispatcher(), {}, {});
    int entered = -1;
    // The loop stops at the first frame in kTitleSetup. entered stays -1 if that never happens by
    // frame 500.
    for (int f = 0; f <= 500 && entered < 0; ++f) {
      fresh.frame(f == pressFrame ? in::kA : 0);
      if (fresh.ctx().state == states::kTitleSetup) entered = f;
    }
    EXPECT_EQ(entered, titleFrame) << "press on frame " << pressFrame;
  }
}

// demoKind 2 at set-up gives a countdown of 4 instead of 19, so the next demo starts 4 * 125 = 500
// frames in.
TEST_F(TitleScreens, AfterADemoTheTitleWaitsFourPeriods) {
  ctx().demoKind = 2;
  enterTitle();
  EXPECT_EQ(ctx().titleCountdown, 4);
  EXPECT_EQ(runUntil(kDemoMarker), 4 * 125);
}

// The board starts filled with 0x80 and the score, lines and name-entry flag hold stale values.
// Set-up redraws the board blank except 0x8E in columns 1 and 12 on every row, and in column 5
// only on row 18. It resets those values and loads the countdown of 19.
TEST_F(TitleScreens, SetUpDrawsTheTitleAnEmptyBoardAndTheMenuSprites) {
  ctx().boardMap.fill(0x80);
  ctx().score = 1234;
  ctx().lines = 7;
  ctx().nameEntryActive = 1;
  enterTitle();

  auto const& screen = ctx().tileMaps[0];
  for (std::size_t column = 0; column < kScreenColumns; ++column) {
    EXPECT_EQ(cell(screen, 14, column), titleImage[14][column]);
    EXPECT_EQ(cell(screen, 16, column), kBlankTile);
  }
  for (std::size_t row = 0; row < kTileMapRows; ++row) {
    EXPECT_EQ(cell(ctx().boardMap, row, 1), 0x8E);
    EXPECT_EQ(cell(ctx().boardMap, row, 12), 0x8E);
    EXPECT_EQ(cell(ctx().boardMap, row, 0), kBlankTile);
    EXPECT_EQ(cell(ctx().boardMap, row, 5), row == 18 ? 0x8E : kBlankTile);
  }
  EXPECT_EQ(ctx().score, 0u);
  EXPECT_EQ(ctx().lines, 0);
  EXPECT_EQ(ctx().nameEntryActive, 0);
  EXPECT_EQ(ctx().titleCountdown, 19);

  // Entry 0 is the cursor. On the upper row it sits at x 16, y 128, with tile 0x58.
  auto const& oam = ctx().oamEntries;
  EXPECT_EQ(oam[0], sprite(128, 16, 0x58));
  // "settings" from column 6 with its underline, then the bottom line.
  EXPECT_EQ(oam[1], sprite(139, 56, 28));
  // The eight letters fill entries 1 to 8 at x 56 to 112 in steps of 8. Their underline fills 9 to
  // 16 at y 146. Without stats, entry 17 stays empty.
  EXPECT_EQ(oam[8], sprite(139, 112, 28));
  EXPECT_EQ(oam[9], sprite(146, 56, 0x9A));
  EXPECT_EQ(oam[16], sprite(146, 112, 0x9A));
  EXPECT_EQ(oam[17], OamEntry{});
  // Entries 27 to 37 hold the non-blank tiles of title image row 16 as sprites at y 151, with x =
  // (column + 1) * 8, so column 0 gives x 8. Tile-map row 16 itself is blanked, so this line
  // exists only as sprites. The comparison also requires exactly eleven such tiles.
  std::vector<OamEntry> line(oam.begin() + 27, oam.begin() + 38);
  std::vector<OamEntry> expected;
  for (std::size_t column = 0; column < kScreenColumns; ++column) {
    auto tile = titleImage[16][column];
    if (tile != kBlankTile) {
      expected.push_back(sprite(151, static_cast<std::uint8_t>((column + 1) * 8), tile));
    }
  }
  EXPECT_EQ(line, expected);
  EXPECT_EQ(oam[38], OamEntry{});
}

// With stats, the lower row is split. "settings" moves to column 2 (x 24), and "stats" starts at
// column 12 (x 104), with its five underline sprites in entries 22 to 26 ending at x 136.
TEST_F(TitleScreens, WithStatsTheLowerRowOffersSettingsAndStats) {
  statsShown = true;
  enterTitle();
  auto const& oam = ctx().oamEntries;
  EXPECT_EQ(oam[1], sprite(139, 24, 28));    // "s" at column 2
  EXPECT_EQ(oam[17], sprite(139, 104, 28));  // "s" of "stats" at column 12
  EXPECT_EQ(oam[22], sprite(146, 104, 0x9A));
  EXPECT_EQ(oam[26], sprite(146, 136, 0x9A));
}

// One menu scenario: the menu fields set before the input frame, the bits held and pressed on it,
// and the state and fields expected after it.
struct MenuCase {
  char const* name;
  bool statsShown;
  std::uint8_t cursorRow;
  std::uint8_t secondRow;
  std::uint8_t twoPlayer;
  std::uint8_t heart;
  std::uint64_t held;  // besides the pressed bits
  std::uint64_t pressed;
  GameState state;
  std::uint8_t cursorRowAfter;
  std::uint8_t secondRowAfter;
  std::uint8_t twoPlayerAfter;
  std::uint8_t heartAfter;
  OamEntry cursor;  // entry 0 after the frame, when the title stays
};

class TitleMenu : public TitleScreens, public testing::WithParamInterface<MenuCase> {};

// One quiet frame runs before the input frame. Entry 0 is compared only when the state stays
// kTitleMenu; otherwise the case's cursor field is unused.
TEST_P(TitleMenu, ActsOnTheFirstMatchingPress) {
  auto const& c = GetParam();
  statsShown = c.statsShown;
  enterTitle();
  ctx().titleCursorRow = c.cursorRow;
  ctx().titleSecondRow = c.secondRow;
  ctx().twoPlayerSelected = c.twoPlayer;
  ctx().heartMode = c.heart;
  step(0);
  step(c.held | c.pressed);
  EXPECT_EQ(ctx().state, c.state);
  EXPECT_EQ(ctx().titleCursorRow, c.cursorRowAfter);
  EXPECT_EQ(ctx().titleSecondRow, c.secondRowAfter);
  EXPECT_EQ(ctx().twoPlayerSelected, c.twoPlayerAfter);
  EXPECT_EQ(ctx().heartMode, c.heartAfter);
  if (c.state == states::kTitleMenu) {
    EXPECT_EQ(ctx().oamEntries[0], c.cursor);
  }
}

// An all-zero entry that fills the cursor field of cases which leave the title, where entry 0 is
// not compared.
constexpr OamEntry kNoCheck{};

// The cursor positions these cases pin down: upper row at y 128 with x 16 or 96; lower row at y
// 139 with x 48 alone, or x 16 and 96 beside stats. Heart mode swaps tile 0x58 for 0x27 and moves
// the second upper entry to x 95. Start on that second entry does nothing, and Start with Down
// held begins a game with heart mode on.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleMenu,
    testing::Values(MenuCase{"DownMovesToTheLowerRow", false, 0, 0, 0, 0, 0, in::kMenuDown, 0x07, 1,
                             0, 0, 0, OamEntry{139, 48, 0x58}},
                    MenuCase{"UpMovesBack", false, 1, 0, 0, 0, 0, in::kMenuUp, 0x07, 0, 0, 0, 0,
                             OamEntry{128, 16, 0x58}},
                    MenuCase{"SelectTurnsHeartModeOnWithTheCursor", false, 0, 0, 0, 0, 0,
                             in::kSelect, 0x07, 0, 0, 0, 1, OamEntry{128, 16, 0x27}},
                    MenuCase{"SelectTurnsHeartModeOff", false, 0, 0, 0, 1, 0, in::kSelect, 0x07, 0,
                             0, 0, 0, OamEntry{128, 16, 0x58}},
                    MenuCase{"RightOnTheLowerRowWithoutStatsDoesNothing", false, 1, 0, 0, 0, 0,
                             in::kMenuRight, 0x07, 1, 0, 0, 0, OamEntry{139, 48, 0x58}},
                    MenuCase{"RightOnTheLowerRowPicksStats", true, 1, 0, 0, 0, 0, in::kMenuRight,
                             0x07, 1, 1, 0, 0, OamEntry{139, 96, 0x58}},
                    MenuCase{"LeftOnTheLowerRowPicksSettings", true, 1, 1, 0, 0, 0, in::kMenuLeft,
                             0x07, 1, 0, 0, 0, OamEntry{139, 16, 0x58}},
                    MenuCase{"StartOnSettingsOpensTheSettings", false, 1, 0, 0, 0, 0, in::kStart,
                             0x40, 1, 0, 0, 0, kNoCheck},
                    MenuCase{"ConfirmOnSettingsBesideStatsOpensTheSettings", true, 1, 0, 0, 0, 0,
                             in::kConfirm, 0x40, 1, 0, 0, 0, kNoCheck},
                    MenuCase{"ConfirmOnStatsOpensTheChooser", true, 1, 1, 0, 0, 0, in::kConfirm,
                             0x50, 1, 1, 0, 0, kNoCheck},
                    MenuCase{"RightPicksTheSecondEntry", false, 0, 0, 0, 0, 0, in::kMenuRight, 0x07,
                             0, 0, 1, 0, OamEntry{128, 96, 0x58}},
                    MenuCase{"TheSecondEntrySitsOnePixelLeftInHeartMode", false, 0, 0, 0, 1, 0,
                             in::kMenuRight, 0x07, 0, 0, 1, 1, OamEntry{128, 95, 0x27}},
                    MenuCase{"LeftPicksTheFirstEntry", false, 0, 0, 1, 0, 0, in::kMenuLeft, 0x07, 0,
                             0, 0, 0, OamEntry{128, 16, 0x58}},
                    MenuCase{"StartOnTheSecondEntryDoesNothing", false, 0, 0, 1, 0, 0, in::kStart,
                             0x07, 0, 0, 1, 0, OamEntry{128, 96, 0x58}},
                    MenuCase{"StartBeginsAGame", false, 0, 0, 0, 0, 0, in::kStart, 0x08, 0, 0, 0, 0,
                             kNoCheck},
                    MenuCase{"StartWithDownHeldTurnsHeartModeOn", false, 0, 0, 0, 0, in::kDown,
                             in::kStart, 0x08, 0, 0, 0, 1, kNoCheck},
                    MenuCase{"StartLeavesHeartModeOn", false, 0, 0, 0, 1, 0, in::kConfirm, 0x08, 0,
                             0, 0, 1, kNoCheck}),
    [](auto const& info) { return std::string(info.param.name); });

// Starting a game clears the level, height and demo choices and zeroes delayTimer.
TEST_F(TitleScreens, StartingAGameClearsTheChoicesAndTheDemoKind) {
  enterTitle();
  ctx().levelA = 5;
  ctx().levelB = 6;
  ctx().heightB = 3;
  ctx().demoKind = 1;
  ctx().delayTimer = 40;
  step(in::kStart);
  EXPECT_EQ(ctx().state, states::kGameTypeSetup);
  EXPECT_EQ(ctx().levelA, 0);
  EXPECT_EQ(ctx().levelB, 0);
  EXPECT_EQ(ctx().heightB, 0);
  EXPECT_EQ(ctx().demoKind, 0);
  EXPECT_EQ(ctx().delayTimer, 0);
}

// runUntil returns an absolute frame number. A result of 19 * 125 means the countdown kept running
// from set-up, and the 41 frames of Start presses on the second entry did not reset it.
TEST_F(TitleScreens, TheCountdownRunsOnWhileTheSecondEntryIsPicked) {
  enterTitle();
  step(in::kMenuRight);
  for (int i = 0; i < 20; ++i) {
    step(in::kStart);
    step(0);
  }
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(runUntil(kDemoMarker), 19 * 125);
}

// Opening the settings records kTitleMenu as the state to return to and requests effect 2.
TEST_F(TitleScreens, OpeningTheSettingsRemembersTheTitle) {
  enterTitle();
  step(in::kMenuDown);
  step(in::kStart);
  EXPECT_EQ(ctx().state, states::kSettingsSetup);
  EXPECT_EQ(ctx().settingsReturnState, states::kTitleMenu);
  EXPECT_EQ(ctx().effectRequest, 2);
}

// The screen and sprites are copied before the confirm frame. Opening the stats then pushes
// kTitleMenu on the return stack and saves tile map 0, the sprite entries and demoKind in
// screenBackup. After that it clears demoKind and every sprite entry.
TEST_F(TitleScreens, OpeningTheStatsKeepsTheTitleScreenForTheWayBack) {
  statsShown = true;
  enterTitle();
  ctx().demoKind = 2;
  step(in::kMenuDown);
  step(in::kMenuRight);
  auto const screen = ctx().tileMaps[0];
  auto const sprites = ctx().oamEntries;
  step(in::kConfirm);

  EXPECT_EQ(ctx().state, states::kStatsChooser);
  EXPECT_EQ(ctx().returnDepth, 1);
  EXPECT_EQ(ctx().returnStack[0], states::kTitleMenu);
  EXPECT_EQ(ctx().effectRequest, 2);
  auto const& backup = ctx().screenBackup;
  EXPECT_EQ(backup.tileMap, screen);
  EXPECT_EQ(backup.spriteEntries, sprites);
  EXPECT_EQ(backup.demoKind, 2);
  EXPECT_EQ(backup.tileSetKind, 0);
  EXPECT_EQ(ctx().demoKind, 0);
  EXPECT_TRUE(std::all_of(ctx().oamEntries.begin(), ctx().oamEntries.end(),
                          [](auto const& e) { return e == OamEntry{}; }));
}

// With returnDepth at 6, the push does not happen and state and depth stay as they were. The
// backup is still written: tile set 1, and delayTimer 33 as the countdown. tileSet is then reset
// to 0.
TEST_F(TitleScreens, AFullReturnStackKeepsTheStateButStillKeepsTheScreen) {
  ctx().state = states::kTitleMenu;
  ctx().returnDepth = 6;
  ctx().tileSet = 1;
  ctx().delayTimer = 33;
  openStatsScreen(ctx());
  EXPECT_EQ(ctx().state, states::kTitleMenu);
  EXPECT_EQ(ctx().returnDepth, 6);
  EXPECT_EQ(ctx().screenBackup.tileSetKind, 1);
  EXPECT_EQ(ctx().screenBackup.countdown, 33);
  EXPECT_EQ(ctx().tileSet, 0);
}

// Letters go at y 139 with x = (column + 1) * 8, followed by the given number of underline sprites
// at y 146. The return value is the next free index: 3 + 2 letters + 2 underlines = 7.
TEST(TextSprites, WritesCharactersThenTheUnderline) {
  std::array<OamEntry, kOamEntryCount> entries{};
  EXPECT_EQ(drawTextSprites(entries, 3, 0, 2, "ab"), 7u);
  EXPECT_EQ(entries[3], sprite(139, 8, 10));
  EXPECT_EQ(entries[4], sprite(139, 16, 11));
  EXPECT_EQ(entries[5], sprite(146, 8, 0x9A));
  EXPECT_EQ(entries[6], sprite(146, 16, 0x9A));
  EXPECT_EQ(entries[7], OamEntry{});
}

// "Stats" cannot be encoded, so only the three underline sprites are written, at x 40, 48 and 56,
// and the result is 1 + 3.
TEST(TextSprites, AnUnencodableTextGetsOnlyItsUnderline) {
  std::array<OamEntry, kOamEntryCount> entries{};
  EXPECT_EQ(drawTextSprites(entries, 1, 4, 3, "Stats"), 4u);
  EXPECT_EQ(entries[1], sprite(146, 40, 0x9A));
  EXPECT_EQ(entries[3], sprite(146, 56, 0x9A));
}

// Starting at 37, only s, e and t fit. The last, tile 29, lands in entry 39 at x 24, and the
// returned index stops at the table size of 40.
TEST(TextSprites, StopsAtTheLastEntry) {
  std::array<OamEntry, kOamEntryCount> entries{};
  EXPECT_EQ(drawTextSprites(entries, 37, 0, 8, "settings"), 40u);
  EXPECT_EQ(entries[39], sprite(139, 24, 29));
}

// With stats on and the lower row's second entry picked, the cursor goes to x 96, y 139. The menu
// is redrawn with its stats layout, and entry 30 is overwritten by a sprite of the title line at y
// 151.
TEST(TitleMenuCursor, RedrawsTheMenuAndPlacesTheCursor) {
  auto ctx = std::make_unique<GameContext>();
  ctx->titleCursorRow = 1;
  ctx->titleSecondRow = 1;
  ctx->oamEntries[30] = sprite(1, 2, 3);
  drawTitleMenuCursor(*ctx, true);
  EXPECT_EQ(ctx->oamEntries[0], sprite(139, 96, 0x58));
  EXPECT_EQ(ctx->oamEntries[17], sprite(139, 104, 28));
  EXPECT_EQ(ctx->oamEntries[30].y, 151);
}

}  // namespace
}  // namespace vastrel::systems
