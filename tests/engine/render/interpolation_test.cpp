/*
 * Tests InterpolationStore. Each frame goes in through reconcile with a step count, and the store
 * is then asked for a blended Frame, or a sprite or layer position, at a fraction of a step.
 * Sprites and layers are matched across frames by key, and a key's motion runs from where it was
 * drawn towards its new target. settled() reports whether any motion is left. The sprite fixture
 * builds a one-layer Frame whose SpriteSpan views the fixture's own vector, and a blended frame
 * from the store refers to storage the store owns.
 */
#include "engine/render/interpolation.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/host_loop.hpp"

namespace travune {
namespace {

// A frame of one sprite layer; the sprites live in the fixture's storage.
class SpriteInterpolationTest : public testing::Test {
 protected:
  // Replaces the sprites with a single one keyed s1 and rebuilds the frame around it.
  const Frame& frameWithSpriteAt(std::int32_t x, std::int32_t y = 0) {
    sprites_.assign(1, Sprite{});
    sprites_[0].key = "s1";
    sprites_[0].x = x;
    sprites_[0].y = y;
    return build();
  }

  // Resets frame_ to one layer keyed objects whose span views sprites_, so build must be called
  // again after sprites_ is reassigned or resized.
  const Frame& build() {
    frame_ = Frame{};
    frame_.layers.emplace_back();
    frame_.layers[0].key = "objects";
    frame_.layers[0].content = SpriteSpan{sprites_};
    return frame_;
  }

  // Returns the first sprite of the store's blended frame, not the fixture's copy.
  const Sprite& blendedSprite(float fraction) {
    const Frame& blended = store_.blendFrame(frame_, fraction);
    return std::get<SpriteSpan>(blended.layers[0].content).sprites[0];
  }

  std::vector<Sprite> sprites_;
  Frame frame_;
  InterpolationStore store_;
};

TEST_F(SpriteInterpolationTest, AOneStepMoveIsDrawnAlongTheFractionThenRests) {
  store_.reconcile(frameWithSpriteAt(10), 1);
  store_.reconcile(frameWithSpriteAt(18), 1);
  EXPECT_FALSE(store_.settled());
  struct Case {
    float fraction;
    std::int32_t drawnX;
    float position;
  };
  for (const Case& c : {Case{0.0f, 10, 10.0f}, Case{0.25f, 12, 12.0f}, Case{0.5f, 14, 14.0f},
                        Case{0.99f, 18, 17.92f}}) {
    EXPECT_EQ(blendedSprite(c.fraction).x, c.drawnX) << c.fraction;
    EXPECT_FLOAT_EQ(store_.spritePosition("s1", c.fraction)->x, c.position) << c.fraction;
  }
  store_.reconcile(frameWithSpriteAt(18), 1);
  EXPECT_TRUE(store_.settled());
  EXPECT_EQ(blendedSprite(0.0f).x, 18);
}

// A change arriving with 3 steps starts two thirds along: 10 + 8 × 2/3 = 15.33, drawn as 15. The
// counter then stands at 1 + 3 = 4.
TEST_F(SpriteInterpolationTest, AChangeFromACatchUpTurnStartsPartWayAlong) {
  store_.reconcile(frameWithSpriteAt(10), 1);
  store_.reconcile(frameWithSpriteAt(18), 3);
  EXPECT_NEAR(store_.spritePosition("s1", 0.0f)->x, 15.333333f, 1e-4f);
  EXPECT_EQ(blendedSprite(0.0f).x, 15);
  EXPECT_EQ(store_.stepCounter(), 4u);
}

// Halfway from -10 to -13 is -11.5, which rounds to -12; halfway from 0 to 3 is 1.5, which rounds
// to 2.
TEST_F(SpriteInterpolationTest, NegativePositionsRoundHalvesAwayFromZero) {
  store_.reconcile(frameWithSpriteAt(-10, 0), 1);
  store_.reconcile(frameWithSpriteAt(-13, 3), 1);
  const Sprite& drawn = blendedSprite(0.5f);
  EXPECT_EQ(drawn.x, -12);  // -11.5
  EXPECT_EQ(drawn.y, 2);    // 1.5
}

// At half a step each value is the midpoint, which puts the starts at alpha 1, transform[0] 1 and
// pivot and anchor 0.
TEST_F(SpriteInterpolationTest, EveryInterpolatedSpriteFieldBlends) {
  store_.reconcile(frameWithSpriteAt(0), 1);
  sprites_[0].alpha = 0.0f;
  sprites_[0].transform[0] = 3.0f;
  sprites_[0].pivot = {4.0f, 8.0f};
  sprites_[0].anchor = {2.0f, -2.0f};
  sprites_[0].tile = 9;  // not interpolated: taken as the frame has it
  build();
  store_.reconcile(frame_, 1);
  const Sprite& drawn = blendedSprite(0.5f);
  EXPECT_FLOAT_EQ(drawn.alpha, 0.5f);
  EXPECT_FLOAT_EQ(drawn.transform[0], 2.0f);
  EXPECT_FLOAT_EQ(drawn.pivot.x, 2.0f);
  EXPECT_FLOAT_EQ(drawn.pivot.y, 4.0f);
  EXPECT_FLOAT_EQ(drawn.anchor.x, 1.0f);
  EXPECT_FLOAT_EQ(drawn.anchor.y, -1.0f);
  EXPECT_EQ(drawn.tile, 9);
  // The builder's sprites are left as they were.
  EXPECT_FLOAT_EQ(sprites_[0].alpha, 0.0f);
}

TEST_F(SpriteInterpolationTest, ANewKeyIsDrawnAtItsTarget) {
  store_.reconcile(frameWithSpriteAt(40), 1);
  EXPECT_TRUE(store_.settled());
  EXPECT_EQ(blendedSprite(0.5f).x, 40);
}

// A frame without the key drops its slot, so the key's return at 50 is drawn there directly.
TEST_F(SpriteInterpolationTest, AKeyMissingFromOneFrameReturnsWithoutMotion) {
  store_.reconcile(frameWithSpriteAt(10), 1);
  sprites_.clear();
  store_.reconcile(build(), 1);
  EXPECT_FALSE(store_.spritePosition("s1", 0.0f).has_value());
  store_.reconcile(frameWithSpriteAt(50), 1);
  EXPECT_TRUE(store_.settled());
  EXPECT_EQ(blendedSprite(0.0f).x, 50);
}

TEST_F(SpriteInterpolationTest, ARepeatedKeySharesOneSlot) {
  store_.reconcile(frameWithSpriteAt(0), 1);
  sprites_.assign(2, Sprite{});
  sprites_[0].key = sprites_[1].key = "s1";
  sprites_[0].x = 10;
  sprites_[1].x = 20;
  build();
  store_.reconcile(frame_, 1);
  // The second sprite's state was compared with the first's as the target:
  // the motion now runs from 10 to 20, and both blend from 10.
  const Frame& blended = store_.blendFrame(frame_, 0.5f);
  const auto drawn = std::get<SpriteSpan>(blended.layers[0].content).sprites;
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].x, 10);
  EXPECT_EQ(drawn[1].x, 15);
}

// A sprite with an empty key is not tracked, so it is drawn at 30 with no motion from 0.
TEST_F(SpriteInterpolationTest, SpritesWithAnEmptyKeyAreDrawnAsGiven) {
  store_.reconcile(frameWithSpriteAt(0), 1);
  sprites_[0].key.clear();
  sprites_[0].x = 30;
  store_.reconcile(build(), 1);
  EXPECT_TRUE(store_.settled());
  EXPECT_EQ(blendedSprite(0.0f).x, 30);
}

// Builds a frame with one layer keyed board at y. It takes an optional layer duration and the
// frame's duration.
Frame layerFrame(std::int32_t y, std::optional<std::int32_t> layerSteps,
                 std::int32_t frameSteps = 1) {
  Frame frame;
  frame.interpolationSteps = frameSteps;
  frame.layers.emplace_back();
  frame.layers[0].key = "board";
  frame.layers[0].y = y;
  frame.layers[0].interpolationSteps = layerSteps;
  return frame;
}

// Each further reconcile with the same target is one more step, so 0 to 8 over four steps is drawn
// at 0, 2, 4 and 6. Half a step after 6 is 7, and the fifth reconcile settles at 8.
TEST(LayerInterpolationTest, AFourStepDurationSpreadsTheMoveOverFourSteps) {
  InterpolationStore store;
  store.reconcile(layerFrame(0, 4), 1);
  const Frame target = layerFrame(8, 4);
  store.reconcile(target, 1);
  const std::int32_t expectedY[] = {0, 2, 4, 6};
  for (std::int32_t stepsSince = 0; stepsSince < 4; ++stepsSince) {
    if (stepsSince > 0) store.reconcile(target, 1);
    EXPECT_FALSE(store.settled()) << stepsSince;
    EXPECT_EQ(store.blendFrame(target, 0.0f).layers[0].y, expectedY[stepsSince]) << stepsSince;
  }
  EXPECT_FLOAT_EQ(store.layerPosition("board", 0.5f)->y, 7.0f);
  store.reconcile(target, 1);
  EXPECT_TRUE(store.settled());
  EXPECT_EQ(store.blendFrame(target, 0.0f).layers[0].y, 8);
}

TEST(LayerInterpolationTest, AChangedTargetRestartsFromThePreviousTarget) {
  InterpolationStore store;
  store.reconcile(layerFrame(0, 4), 1);
  store.reconcile(layerFrame(8, 4), 1);
  store.reconcile(layerFrame(8, 4), 1);  // drawn at 2 now
  const Frame next = layerFrame(16, 4);
  store.reconcile(next, 1);
  EXPECT_EQ(store.blendFrame(next, 0.0f).layers[0].y, 8);
}

// The layer's duration wins when given, and a value of 0 or less acts as one step. Moving 0 to 8
// at half a step gives 4 for one step and 2 for two.
TEST(LayerInterpolationTest, DurationComesFromTheLayerOrTheFrameAndZeroMeansOne) {
  struct Case {
    std::optional<std::int32_t> layerSteps;
    std::int32_t frameSteps;
    std::int32_t yAtHalf;  // moving 0 -> 8, half a step after the change
  };
  for (const Case& c : {Case{std::nullopt, 0, 4}, Case{0, 4, 4}, Case{std::nullopt, 2, 2},
                        Case{2, 1, 2}, Case{-5, 1, 4}}) {
    InterpolationStore store;
    store.reconcile(layerFrame(0, c.layerSteps, c.frameSteps), 1);
    const Frame target = layerFrame(8, c.layerSteps, c.frameSteps);
    store.reconcile(target, 1);
    EXPECT_EQ(store.blendFrame(target, 0.5f).layers[0].y, c.yAtHalf)
        << c.layerSteps.value_or(-99) << " / " << c.frameSteps;
  }
}

// A NaN in the transform keeps the store unsettled on every step. A frame without the layer lets
// it settle.
TEST(LayerInterpolationTest, ANaNInTheTransformKeepsTheStoreInMotion) {
  InterpolationStore store;
  Frame frame = layerFrame(0, std::nullopt);
  frame.layers[0].transform[4] = std::numeric_limits<float>::quiet_NaN();
  for (int step = 0; step < 3; ++step) {
    store.reconcile(frame, 1);
    EXPECT_FALSE(store.settled()) << step;
  }
  store.reconcile(Frame{}, 1);
  EXPECT_TRUE(store.settled());
}

// Sprite and layer keys are looked up separately, so a layer key finds no sprite.
TEST(LayerInterpolationTest, PositionsOfUnknownKeysAreEmpty) {
  InterpolationStore store;
  EXPECT_TRUE(store.settled());
  store.reconcile(layerFrame(0, std::nullopt), 1);
  EXPECT_FALSE(store.layerPosition("other", 0.0f).has_value());
  EXPECT_FALSE(store.spritePosition("board", 0.0f).has_value());
}

TEST(LayerInterpolationTest, TheBlendedFrameKeepsTheFrameWideFields) {
  InterpolationStore store;
  Frame frame = layerFrame(0, std::nullopt, 3);
  frame.blendMode = 2;
  frame.effects.resize(1);
  frame.regions.resize(2);
  const Frame& blended = store.blendFrame(frame, 0.0f);
  EXPECT_EQ(blended.blendMode, 2);
  EXPECT_EQ(blended.effects.size(), 1u);
  EXPECT_EQ(blended.regions.size(), 2u);
  EXPECT_EQ(blended.interpolationSteps, 3);
  // Passing the store's own blended frame back in throws.
  EXPECT_THROW(store.blendFrame(blended, 0.0f), std::invalid_argument);
}

// The timing-record overloads match the integer ones: a step count of 3 gives the same 15.33 as
// the catch-up case. A sprite layer is also tracked under its layer key.
TEST_F(SpriteInterpolationTest, TheHostLoopsTimingRecordDrivesTheSameOperations) {
  store_.reconcile(frameWithSpriteAt(10), FrameTiming{0.0f, true, 0.0f, 1});
  store_.reconcile(frameWithSpriteAt(18), FrameTiming{2.0f / 3.0f, true, 0.0f, 3});
  const FrameTiming now{2.0f / 3.0f, false, 0.0f, 3};
  EXPECT_NEAR(store_.spritePosition("s1", now)->x, 15.333333f, 1e-4f);
  EXPECT_FALSE(store_.layerPosition("s1", now).has_value());
  EXPECT_TRUE(store_.layerPosition("objects", now).has_value());
  const Frame& blended = store_.blendFrame(frame_, now);
  EXPECT_EQ(std::get<SpriteSpan>(blended.layers[0].content).sprites[0].x, 15);
}

TEST_F(SpriteInterpolationTest, ACopyOfTheBlendedFrameCanBeBlendedAgain) {
  store_.reconcile(frameWithSpriteAt(10), 1);
  store_.reconcile(frameWithSpriteAt(18), 1);
  // A copy is not the store's own frame, so it is accepted. Its sprite at 14 becomes the target,
  // blended from 10.
  const Frame copy = store_.blendFrame(frame_, 0.5f);  // its sprites live in the store
  const Frame& again = store_.blendFrame(copy, 0.5f);
  EXPECT_EQ(std::get<SpriteSpan>(again.layers[0].content).sprites[0].x, 12);  // 10 + (14 - 10) / 2
}

}  // namespace
}  // namespace travune
