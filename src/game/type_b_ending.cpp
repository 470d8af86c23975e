/*
 * Runs the ending of a won B-type game as three dispatcher states. showResults draws the results
 * board and hands over to the tally. setUpStage draws the stage, loads and reveals the performers
 * and requests the ending tune. perform then animates the performers until the tune predicate
 * turns false. Both board-drawing states first close the game's statistics through
 * closeGameAndWait and go no further while ctx.delayTimer is nonzero. installTypeBEndingHandlers
 * captures the clock and tune predicate in the handler lambdas.
 */
#include "game/type_b_ending.hpp"

#include <algorithm>
#include <utility>

#include "game/board_map.hpp"
#include "game/line_clears.hpp"
#include "game/menu_screens.hpp"
#include "game/sprite_objects.hpp"
#include "game/stats_model.hpp"
#include "game/type_b_ending_tables.hpp"

namespace vastrel::systems {
namespace {

// Loaded into ctx.delayTimer once the results are drawn, so the tally state starts with this wait.
constexpr std::uint8_t kResultsWait = 128;
constexpr std::uint8_t kStageWait = 27;
constexpr std::uint8_t kComposeAt = 20;
constexpr std::uint8_t kFirstEndingTune = 10;
// Written into ctx.lines before both the tally and the performance.
constexpr std::uint8_t kTallyLines = 25;
// A heightB at or above this shows every performer. Only exactly this height leads on to the buran
// launch after the dance.
constexpr std::uint8_t kBuranHeight = 5;
// The performer count comes from the record table, so the countdown table and the loops below must
// match its length.
constexpr std::size_t kPerformers = typeBPerformerRecords.size();
// The jumping performer's two pictures and where each puts it.
constexpr std::uint8_t kJumpUpLayout = 0x50;
constexpr std::uint8_t kJumpDownLayout = 0x51;
constexpr std::uint8_t kJumpUpY = 93;
constexpr std::uint8_t kJumpDownY = 103;

// Each image row is copied over the matching board row. The redraw request is raised only after
// all rows are written.
void writeBoardImage(GameContext& ctx, BoardImage const& image) {
  for (std::size_t row = 0; row < image.size(); ++row) {
    std::copy(image[row].begin(), image[row].end(), boardRow(ctx.boardMap, row));
  }
  ctx.redrawStage = 2;
}

// The start of every frame of 0x05 and 0x22. Returns whether the ending's
// wait is over.
bool closeGameAndWait(GameContext& ctx, std::function<unsigned long()> const& clock) {
  // With an empty clock the statistics are stamped with time 0. The stamp is repeated on every
  // waiting frame, not just once.
  stampGameStats(ctx, clock ? clock() : 0);
  AchievementTracking& tracking = ctx.achievementTracking;
  // Only a counted game arms the check and marks the B-type win. Both flags are set again on each
  // frame of the wait.
  if (tracking.gameCounted != 0) {
    tracking.checkArmed = 1;
    tracking.typeBWon = 1;
  }
  return ctx.delayTimer == 0;
}

void showResults(GameContext& ctx, std::function<unsigned long()> const& clock) {
  if (!closeGameAndWait(ctx, clock)) return;
  writeBoardImage(ctx, typeBResultsImage);
  // At B level 0 the points digits are not written and the score is kept.
  if (ctx.levelB > 0) {
    // One row of digits per clear size, all in the same column.
    for (std::uint8_t size = 0; size < typeBResultsPointsRows.size(); ++size) {
      writeClearPointsDigits(ctx, size, typeBResultsPointsRows[size], kTypeBResultsPointsColumn);
    }
    ctx.score = 0;
  }
  // Reloading the wait makes the tally state begin with its own delay.
  ctx.delayTimer = kResultsWait;
  // Objects 0 and 1 are hidden before the single and preview sprites are recomposed.
  ctx.spriteObjects[0].hidden = 1;
  ctx.spriteObjects[1].hidden = 1;
  composeOneSprite(ctx);
  composePreviewSprite(ctx);
  ctx.stopRequest = 1;
  ctx.lines = kTallyLines;
  ctx.state = states::kTypeBTally;
}

void setUpStage(GameContext& ctx, std::function<unsigned long()> const& clock) {
  if (!closeGameAndWait(ctx, clock)) return;
  writeBoardImage(ctx, typeBStageImage);
  clearSpriteEntries(ctx);
  // Countdown and reload start equal, so each performer first toggles after one full period of its
  // own.
  loadSpriteObjects(ctx.spriteObjects, typeBPerformerRecords, kPerformers);
  for (std::size_t i = 0; i < kPerformers; ++i) {
    ctx.spriteObjects[i].sceneCountdown = typeBPerformerCountdowns[i];
    ctx.spriteObjects[i].sceneReload = typeBPerformerCountdowns[i];
  }
  for (std::uint8_t i : typeBPerformersWithExtra) ctx.spriteObjects[i].extra = 1;

  // One performer more for every height; the full troupe for the buran.
  std::size_t shown = ctx.heightB >= kBuranHeight ? kPerformers : ctx.heightB + 1u;
  // For example, heightB 2 reveals performers 0, 1 and 2, while 5 or more reveals all of them.
  for (std::size_t i = 0; i < shown; ++i) ctx.spriteObjects[i].hidden = 0;

  ctx.delayTimer = kStageWait;
  // The tune is heightB + 10: for example, height 3 requests tune 13.
  ctx.musicRequest = static_cast<std::uint8_t>(ctx.heightB + kFirstEndingTune);
  ctx.lines = kTallyLines;
  ctx.state = states::kTypeBPerformance;
}

// Counts down one tick. At zero it reloads the countdown and flips the layout's low bit. A
// performer leaving layout 0x51 gets y 103, and one leaving 0x50 gets y 93.
void dance(SpriteObject& performer) {
  if (--performer.sceneCountdown != 0) return;
  performer.sceneCountdown = performer.sceneReload;
  std::uint8_t was = performer.layout;
  performer.layout ^= 1;
  if (was == kJumpDownLayout) performer.y = kJumpDownY;
  if (was == kJumpUpLayout) performer.y = kJumpUpY;
}

void perform(GameContext& ctx, std::function<bool()> const& tunePlaying) {
  // At a delay of exactly 20 the performers are composed once without dancing. Any other nonzero
  // delay does nothing.
  if (ctx.delayTimer == kComposeAt) {
    composeSprites(ctx, kPerformers);
    return;
  }
  if (ctx.delayTimer != 0) return;
  for (std::size_t i = 0; i < kPerformers; ++i) dance(ctx.spriteObjects[i]);
  composeSprites(ctx, kPerformers);
  // An empty predicate counts as false, so the dance ends after its first moving frame.
  if (tunePlaying && tunePlaying()) return;
  clearSpriteEntries(ctx);
  // Height 5 goes on to the buran launch. Any other height returns to kTypeBEnding, which draws
  // the results.
  ctx.state = ctx.heightB == kBuranHeight ? states::kBuranLaunch : states::kTypeBEnding;
}

}  // namespace

// Each lambda holds its own copy of the clock, and the tune predicate is moved into the
// performance handler.
void installTypeBEndingHandlers(GameStateDispatcher& dispatcher, std::function<bool()> tunePlaying,
                                std::function<unsigned long()> clock) {
  dispatcher.on(states::kTypeBEnding, [clock](GameContext& ctx) { showResults(ctx, clock); });
  dispatcher.on(states::kTypeBEndingLevel9, [clock](GameContext& ctx) { setUpStage(ctx, clock); });
  dispatcher.on(states::kTypeBPerformance, [tunePlaying = std::move(tunePlaying)](
                                               GameContext& ctx) { perform(ctx, tunePlaying); });
}

}  // namespace vastrel::systems
