/*
 * Checks GameContext's three starting points byte for byte. The default constructor and
 * makeDefaultGameContext must match a fixed image. initGameContext adds the start-up values and
 * the records from a save store. resetGameContext returns to the init image while keeping scores,
 * statistics and achievements. dirtyContext first fills every byte with 0xA5, so any byte left
 * unwritten, padding included, fails the comparison.
 */
#include "game/game_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/save_store.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::systems {
namespace {

std::vector<std::uint8_t> bytesOf(GameContext const& ctx) {
  // Takes the raw bytes of the object, padding included.
  auto const* first = reinterpret_cast<std::uint8_t const*>(&ctx);
  return {first, first + sizeof ctx};
}

// The default image as stated for the record: every byte zero except these.
std::vector<std::uint8_t> expectedDefaultImage() {
  // The image starts all zero and sets 21 bytes: ten single fields, byte 3 of each of the four
  // 4-byte savedRamp colours, and the seven name characters, 10 + 4 + 7 = 21.
  std::vector<std::uint8_t> image(sizeof(GameContext), 0);
  auto set = [&](std::size_t offset, std::uint8_t value) { image[offset] = value; };
  set(offsetof(GameContext, cursorBlink), 1);
  set(offsetof(GameContext, settingsReturnState), states::kTitleMenu);
  set(offsetof(GameContext, noticeReturnState), states::kLevelMenuSetupA);
  set(offsetof(GameContext, levelFilter), 0xFF);
  set(offsetof(GameContext, heightFilter), 0xFF);
  set(offsetof(GameContext, heartScope), 2);
  set(offsetof(GameContext, paletteEditor) + offsetof(PaletteEditorState, slot), 1);
  set(offsetof(GameContext, rotationScreen) + offsetof(RotationScreenState, row), 1);
  // Offsets are summed to reach fields nested inside rotationEditor.
  std::size_t editor = offsetof(GameContext, rotationEditor);
  set(editor + offsetof(RotationEditorState, preset) + offsetof(RotationChoice, mode), 4);
  set(editor + offsetof(RotationEditorState, preset) + offsetof(RotationChoice, slot), 1);
  std::size_t savedRamp = editor + offsetof(RotationEditorState, savedRamp);
  for (std::size_t colour = 0; colour < 4; ++colour) set(savedRamp + 4 * colour + 3, 0xFF);
  for (std::size_t c = 0; c < 7; ++c) set(editor + offsetof(RotationEditorState, name) + c, ' ');
  return image;
}

std::unique_ptr<GameContext> dirtyContext() {
  auto ctx = std::make_unique<GameContext>();
  std::memset(static_cast<void*>(ctx.get()), 0xA5, sizeof *ctx);
  return ctx;
}

TEST(GameContext, AFreshContextIsTheDefaultImageByteForByte) {
  auto expected = expectedDefaultImage();
  EXPECT_EQ(std::count_if(expected.begin(), expected.end(), [](auto b) { return b != 0; }), 21);
  auto fresh = std::make_unique<GameContext>();
  EXPECT_EQ(bytesOf(*fresh), expected);

  auto ctx = dirtyContext();
  makeDefaultGameContext(*ctx);
  EXPECT_EQ(bytesOf(*ctx), expected);
}

TEST(GameContext, InitStartsAtTheCopyrightScreenOverABlankMap) {
  test::TempDirectory directory;
  auto store = travune::SaveStore::atPath(directory.path());
  auto ctx = dirtyContext();
  // Init over an empty store starts at kCopyright with mode 0x37 and music 0x1C, the first tile
  // map filled with 0x2F, the second zeroed, and default high scores.
  initGameContext(*ctx, store);
  EXPECT_EQ(ctx->state, states::kCopyright);
  EXPECT_EQ(ctx->mode, 0x37);
  EXPECT_EQ(ctx->music, 0x1C);
  EXPECT_EQ(ctx->restartRequest, 1);
  EXPECT_TRUE(std::all_of(ctx->tileMaps[0].begin(), ctx->tileMaps[0].end(),
                          [](auto tile) { return tile == 0x2F; }));
  EXPECT_TRUE(std::all_of(ctx->tileMaps[1].begin(), ctx->tileMaps[1].end(),
                          [](auto tile) { return tile == 0; }));
  EXPECT_EQ(ctx->cursorBlink, 1);
  EXPECT_EQ(ctx->highScores, HighScoreState{});
}

TEST(GameContext, InitLoadsTheRecordsFromTheStore) {
  test::TempDirectory directory;
  auto store = travune::SaveStore::atPath(directory.path());
  auto saved = std::make_unique<GameContext>();
  saved->highScores.tables[3].entries[0].score = 1234;
  saved->highScores.tables[kHeartTablesFirst + 3].entries[0].score = 55;
  saved->stats.rows[kTypeARowsFirst].games = 8;
  saved->stats.rows[kHeartRowsFirst].games = 2;
  saved->achievements.records[7].earned = 1;
  // Each of the five records is written through its own saver, and init must read all five back
  // unchanged.
  ASSERT_TRUE(saveTopScores(saved->highScores, store));
  ASSERT_TRUE(saveHeartTopScores(saved->highScores, store));
  ASSERT_TRUE(saveStats(saved->stats, store));
  ASSERT_TRUE(saveHeartStats(saved->stats, store));
  ASSERT_TRUE(saveAchievements(saved->achievements, store));

  auto ctx = std::make_unique<GameContext>();
  initGameContext(*ctx, store);
  EXPECT_EQ(ctx->highScores, saved->highScores);
  EXPECT_EQ(ctx->stats, saved->stats);
  EXPECT_EQ(ctx->achievements, saved->achievements);
}

TEST(GameContext, EachLoaderDeclaresItsOwnVersionsBeforeLoading) {
  // The store keeps one migration table for every document: the loaders of
  // the start-up run one after another over it.
  test::TempDirectory directory;
  auto store = travune::SaveStore::atPath(directory.path());
  // Version 1 documents of these sizes are written straight into the store. Init must migrate each
  // one through its own loader to give the score and game counts checked below.
  std::vector<std::uint8_t> oldScores(1890, 0);
  oldScores[0] = 0x12;
  ASSERT_TRUE(store.write("topscores", 1, oldScores));
  std::vector<std::uint8_t> oldStats(5204, 0);
  oldStats[0] = 3;
  ASSERT_TRUE(store.write("stats", 1, oldStats));
  ASSERT_TRUE(store.write("topscores-heart", 1, std::vector<std::uint8_t>(3510, 0x01)));

  auto ctx = std::make_unique<GameContext>();
  initGameContext(*ctx, store);
  EXPECT_EQ(ctx->highScores.tables[kTypeBTablesFirst].entries[0].score, 12u);
  EXPECT_EQ(ctx->stats.rows[kTypeBRowsFirst].games, 3u);
  EXPECT_EQ(ctx->highScores.tables[kHeartTablesFirst].entries[0].score, 10101u);
}

TEST(GameContext, SoftResetKeepsScoresStatisticsAndAchievementsOnly) {
  auto ctx = std::make_unique<GameContext>();
  ctx->highScores.tables[100].entries[2] = {777, {1, 2, 3, 4, 5, 6}, {}};
  ctx->stats.rows[200].seconds = 99;
  ctx->stats.tracking.tracking = 1;
  ctx->stats.clock.stamp = 123456789;
  ctx->achievements.records[35] = {1, {}, 20260101, 42};
  auto const scores = std::make_unique<HighScoreState>(ctx->highScores);
  auto const stats = std::make_unique<StatsState>(ctx->stats);
  AchievementState const achievements = ctx->achievements;

  // Every field set from here is outside the kept records, so the reset must undo it.
  ctx->state = states::kPlay;
  ctx->held = 0x78;
  ctx->pressed = 0x08;
  ctx->delayTimer = 9;
  ctx->auxTimer = 3;
  ctx->heartMode = 1;
  ctx->levelA = 5;
  ctx->mode = 0xC7;
  ctx->tileMaps[0][5] = 0x11;
  ctx->cursorBlink = 0;
  ctx->effectRequest = 4;

  resetGameContext(*ctx);
  EXPECT_EQ(ctx->highScores, *scores);
  EXPECT_EQ(ctx->stats, *stats);
  EXPECT_EQ(ctx->achievements, achievements);

  // The expected image is a fresh context with the init values and the three kept records.
  // Comparing bytes catches any field the reset misses, such as the cursorBlink set to 0 above.
  auto expected = std::make_unique<GameContext>();
  expected->tileMaps[0].fill(0x2F);
  expected->restartRequest = 1;
  expected->mode = 0x37;
  expected->music = 0x1C;
  expected->state = states::kCopyright;
  expected->highScores = *scores;
  expected->stats = *stats;
  expected->achievements = achievements;
  EXPECT_EQ(bytesOf(*ctx), bytesOf(*expected));
}

}  // namespace
}  // namespace vastrel::systems
