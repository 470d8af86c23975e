#include "game/game_context.hpp"

#include <memory>

namespace vastrel::systems {
namespace {

constexpr std::uint8_t kFirstTrack = 0x1C;

// The start-up state shared by the first start and the soft reset: a blank
// game screen and the copyright screen, with the sound driver restarted.
void startFresh(GameContext& ctx) {
  makeDefaultGameContext(ctx);
  ctx.tileMaps[0].fill(kBlankTile);
  ctx.restartRequest = 1;
  ctx.mode = modes::kTypeA;
  ctx.music = kFirstTrack;
  ctx.state = states::kCopyright;
}

}  // namespace

void makeDefaultGameContext(GameContext& ctx) {
  // Assigned from the heap: the record is too large to want a second copy of
  // it on the stack.
  auto fresh = std::make_unique<GameContext>();
  ctx = *fresh;
}

void initGameContext(GameContext& ctx, travune::SaveStore& store) {
  startFresh(ctx);
  loadTopScores(store, ctx.highScores);
  loadStats(store, ctx.stats);
  loadHeartTopScores(store, ctx.highScores);
  loadHeartStats(store, ctx.stats);
  loadAchievements(store, ctx.achievements);
}

void resetGameContext(GameContext& ctx) {
  struct Kept {
    HighScoreState highScores;
    StatsState stats;
    AchievementState achievements;
  };
  auto kept = std::make_unique<Kept>(Kept{ctx.highScores, ctx.stats, ctx.achievements});
  startFresh(ctx);
  ctx.highScores = kept->highScores;
  ctx.stats = kept->stats;
  ctx.achievements = kept->achievements;
}

}  // namespace vastrel::systems
