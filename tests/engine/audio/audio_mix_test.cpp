/*
 * Drives AudioSystem::Impl's mixer by hand. Voices' rings are summed into the main ring and
 * clamped to 16 bits. The number of frames mixed is paced by whether the main ring is above the
 * bound passed to mixVoices. Finishing voices fade, and retireVoices drops retired voices and
 * silent cues. The command ring holds one less than its slots.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_system_impl.hpp"
#include "support/capturing_audio_sink.hpp"

namespace travune {
namespace {

using Voice = AudioSystem::Impl::Voice;

// An audio system's inside at 48000 Hz with no threads started and no sink
// opened, so a test can lay out voices and call the mixer itself.
class MixTest : public ::testing::Test {
 protected:
  MixTest()
      : impl(BackendFactory{}, AudioSystemKind::Chiptune,
             std::make_unique<vastrel::test::CapturingAudioSink>(
                 std::make_shared<vastrel::test::CapturedAudio>()),
             VMPlatform::GameBoy, 48000, EngineTiming{}) {}

  // Pushes `frames` copies of one frame, so the voice's ring holds exactly that many.
  Voice& addVoice(std::uint32_t category, std::size_t frames, AudioFrame frame) {
    impl.voices.push_back(std::make_unique<Voice>(0, category, impl.quantities.voiceRingFrames));
    Voice& voice = *impl.voices.back();
    for (std::size_t i = 0; i < frames; ++i) voice.ring.push(frame);
    return voice;
  }

  // Silence standing for sound already mixed and still waiting for the sink.
  void fillMainRing(std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) impl.mainRing.push({});
  }

  std::vector<AudioFrame> drainMainRing() {
    std::vector<AudioFrame> frames(impl.mainRing.fill());
    impl.mainRing.popInto(frames);
    return frames;
  }

  AudioSystem::Impl impl;
};

// 30000 + 30000 clamps to 32767, and -60000 clamps to -32768.
TEST_F(MixTest, VoicesAreSummedAndClamped) {
  addVoice(3, 1, {30000, -30000});
  addVoice(3, 1, {30000, -30000});
  impl.mixVoices(AudioSystem::Impl::kUnbounded);
  EXPECT_EQ(drainMainRing(), (std::vector<AudioFrame>{{32767, -32768}}));
}

// The main ring's 1300 is above the 1100 bound, so only the slowest delivering voice's 100 frames
// are mixed, and the fast voice keeps 400.
TEST_F(MixTest, AboveLowWaterTheSlowestDeliveringVoiceSetsThePace) {
  fillMainRing(1300);
  Voice& fast = addVoice(3, 500, {1, 1});
  Voice& slow = addVoice(3, 100, {2, 2});
  fast.hasDelivered = true;
  slow.hasDelivered = true;
  impl.mixVoices(1100);
  EXPECT_EQ(impl.mainRing.fill(), 1300U + 100U);
  EXPECT_EQ(fast.ring.fill(), 400U);
}

// The main ring's 1000 is below the 1400 bound, so the fullest voice's 500 frames are mixed. For
// the first 100 both voices sum to 3; after that the slow voice gives zeros and only the 1
// remains.
TEST_F(MixTest, BelowLowWaterTheFullestVoiceSetsThePaceAndALateVoiceGivesZeros) {
  fillMainRing(1000);
  addVoice(3, 500, {1, 1}).hasDelivered = true;
  addVoice(3, 100, {2, 2}).hasDelivered = true;
  impl.mixVoices(1400);
  const std::vector<AudioFrame> frames = drainMainRing();
  ASSERT_EQ(frames.size(), 1500U);
  EXPECT_EQ(frames[1000], (AudioFrame{3, 3}));
  EXPECT_EQ(frames[1099], (AudioFrame{3, 3}));
  EXPECT_EQ(frames[1100], (AudioFrame{1, 1}));
}

// An empty voice that has never delivered is left out of the pace, so all 500 frames are mixed.
TEST_F(MixTest, AVoiceThatNeverDeliveredDoesNotHoldTheMixBack) {
  fillMainRing(1300);
  addVoice(3, 500, {1, 1}).hasDelivered = true;
  addVoice(3, 0, {});  // has never delivered
  impl.mixVoices(1100);
  EXPECT_EQ(impl.mainRing.fill(), 1300U + 500U);
}

// The fade is 384 frames; 192 left halves the first frame, so 1000 becomes 500. The fade reaches
// zero at frame 192, and the remaining frames are still mixed as silence.
TEST_F(MixTest, AFinishingVoiceFadesOutAndRetires) {
  Voice& voice = addVoice(3, 400, {1000, -1});
  voice.beginFinishing(impl.quantities.fadeFrames);
  voice.fadeRemaining = 192;  // half the fade left
  impl.mixVoices(AudioSystem::Impl::kUnbounded);
  const std::vector<AudioFrame> frames = drainMainRing();
  ASSERT_EQ(frames.size(), 400U);
  EXPECT_EQ(frames[0], (AudioFrame{500, 0})) << "half amplitude; -1 truncates to 0";
  EXPECT_EQ(frames[192], (AudioFrame{0, 0}));
  EXPECT_EQ(voice.fadeRemaining, 0U);
  impl.retireVoices();
  EXPECT_TRUE(impl.voices.empty());
  EXPECT_TRUE(impl.retired.empty()) << "a voice without a runner is destroyed at once";
  EXPECT_FALSE(impl.active.load());
}

// A category-1 cue silent for 12000 frames is retired; the category-3 voice stays even after a
// million silent frames, so the system stays active.
TEST_F(MixTest, SilenceRetiresOnlyCues) {
  addVoice(1, 0, {}).zeroRun = 12000;
  addVoice(3, 0, {}).zeroRun = 1000000;
  impl.retireVoices();
  ASSERT_EQ(impl.voices.size(), 1U);
  EXPECT_EQ(impl.voices[0]->category, 3U);
  EXPECT_TRUE(impl.active.load());
}

// The ring holds at most mainRingFrames - 1, so only 9 of the 100 frames fit and the other 91 are
// dropped.
TEST_F(MixTest, AFullMainRingDropsTheMixedFrames) {
  fillMainRing(impl.quantities.mainRingFrames - 10);
  addVoice(3, 100, {7, 7});
  impl.mixVoices(AudioSystem::Impl::kUnbounded);
  EXPECT_EQ(impl.mainRing.fill(), impl.quantities.mainRingFrames - 1);
}

}  // namespace
}  // namespace travune

namespace travune {
namespace {

// Of 512 posts the last is refused. The first pop gives slot 0, so the oldest commands are the
// ones kept.
TEST_F(MixTest, TheCommandRingHolds511UndrainedCommands) {
  AudioCommand entry;
  entry.kind = AudioCommand::WriteSlot;
  for (std::uint32_t i = 0; i < 512; ++i) {
    entry.slotIndex = i;
    impl.post(entry);
  }
  EXPECT_EQ(impl.commands.fill(), 511U);
  AudioCommand first;
  ASSERT_TRUE(impl.commands.pop(first));
  EXPECT_EQ(first.slotIndex, 0U);
  // Nothing is hosted: draining applies and drops the rest without trouble.
  impl.drainCommands();
  EXPECT_TRUE(impl.commands.empty());
}

}  // namespace
}  // namespace travune
