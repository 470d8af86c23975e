// The type-B ending's level-9 performance against a real tune: the game's
// sound system hosting the fixture driver on a sink paced like a sound card,
// and the sound-status predicate as the program builds it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/wiring.hpp"
#include "game/play_fixtures.hpp"
#include "game/sound_system.hpp"
#include "game/type_b_ending.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/game_harness.hpp"
#include "support/sound_driver_assets.hpp"

namespace vastrel {
namespace {

using namespace std::chrono_literals;
using systems::GameContext;

// One frame of the performance: whether the tune played just before and
// just after the frame's step, and whether the performance went on.
struct PerformanceFrame {
  bool playingBefore = false;
  bool playingAfter = false;
  bool performing = false;
};

// The frames of sound one frame of the game lasts: the driver ticks once in
// them.
constexpr std::size_t kFramesPerStep = 803;

// Takes `count` frames of sound from the sink the test paces, waiting for the
// driver to make them; false only after a time that a hang alone reaches.
bool playSound(test::CapturedAudio& captured, std::size_t count) {
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  std::size_t taken = 0;
  while (taken < count) {
    const std::size_t got = captured.pump(count - taken);
    taken += got;
    if (got == 0) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(1ms);
    }
  }
  return true;
}

// The sink is paced by the test: the driver, on its own thread, runs only as
// far ahead of the sound taken as the audio system's buffers allow (a few
// ticks), so the game's frames and the driver's ticks keep in step whatever
// the machine's speed.
TEST(TypeBEndingTune, TheLevelNinePerformanceLastsWhileTheTunePlaysAndEndsWhenItStops) {
  const test::SoundDriverAssets assets;
  auto captured = std::make_shared<test::CapturedAudio>();
  systems::SoundSystem sound{
      std::make_unique<test::CapturingAudioSink>(captured, test::SinkPace::byTest)};
  const std::function<bool()> tunePlaying = soundStatusPredicate(sound);

  test::GameHarness game;
  GameContext& ctx = game.ctx();
  systems::installSoundTick(game.dispatcher(), sound, ctx);
  systems::installTypeBEndingHandlers(game.dispatcher(), tunePlaying, game.clockSource());

  // A level-9 B-type game at height 2, won by its last line.
  game.pieces.reset({test::kLongPiece});
  ctx.mode = modes::kTypeB;
  ctx.levelB = 9;
  ctx.heightB = 2;
  game.startGame();
  ctx.lines = 1;
  test::fillRowExcept(ctx, 17, 0x81, {5, 6, 7, 8});
  game.runUntil([](GameContext const& c) { return c.state != states::kPlay; }, 3000,
                systems::input::kDown);
  ASSERT_EQ(ctx.state, states::kTypeBEndingLevel9);
  game.runUntil([](GameContext const& c) { return c.state == states::kTypeBPerformance; }, 500);

  // The stage's wait: 27 frames, which in the program give the driver 27
  // ticks to start the tune. Here the driver is held until the last frame of
  // the wait, then given the sound it takes to start the tune.
  while (ctx.delayTimer > 1) game.step();
  for (int tick = 0; tick < 100 && !tunePlaying(); ++tick) {
    ASSERT_TRUE(playSound(*captured, kFramesPerStep)) << "the driver stopped making sound";
  }
  ASSERT_TRUE(tunePlaying()) << "the driver started the ending tune";

  // From here the performance asks about the tune every frame, a driver
  // tick's sound apart, as in the program: the tune of 30 ticks, started at
  // most a few ticks ahead of the sound taken, spans many of them.
  std::vector<PerformanceFrame> frames;
  while (ctx.state == states::kTypeBPerformance && frames.size() < 5000) {
    PerformanceFrame frame;
    frame.playingBefore = tunePlaying();
    game.step();
    frame.playingAfter = tunePlaying();
    frame.performing = ctx.state == states::kTypeBPerformance;
    frames.push_back(frame);
    ASSERT_TRUE(playSound(*captured, kFramesPerStep)) << "the driver stopped making sound";
  }

  ASSERT_FALSE(frames.empty());
  ASSERT_FALSE(frames.back().performing) << "the performance ended";
  EXPECT_GT(frames.size(), 10u) << "it outlasted its own wait, waiting for the tune";
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    // Still performing: the tune played at some moment of that frame.
    EXPECT_TRUE(frames[i].playingBefore || frames[i].playingAfter) << "frame " << i;
  }
  // Over: the tune had stopped when the frame asked, and the tune having
  // stopped before a frame ends the performance in that frame.
  EXPECT_FALSE(frames.back().playingAfter);
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    EXPECT_TRUE(frames[i].playingBefore) << "frame " << i << " went on after the tune stopped";
  }
  EXPECT_EQ(ctx.state, states::kTypeBEnding) << "then the results";
  EXPECT_GT(captured->size(), 0u) << "the tune reached the sink";
}

}  // namespace
}  // namespace vastrel
