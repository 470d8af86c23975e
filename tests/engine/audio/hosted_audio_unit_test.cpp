#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_test_helpers.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/audio_system_probe.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/fake_clock.hpp"
#include "support/recording_vm_backend.hpp"
#include "support/sdl_log_capture.hpp"

namespace travune {
namespace {

using vastrel::test::BackendAnswers;
using vastrel::test::BackendLog;
using vastrel::test::CapturedAudio;
using vastrel::test::CapturingAudioSink;
using vastrel::test::eventually;
using vastrel::test::FakeClock;
using vastrel::test::RecordingVmBackend;

constexpr std::uint64_t kQuantum = 70224;
constexpr std::uint64_t kLead = 209715;  // 4194304 × 2400 / 48000
constexpr std::int64_t kMs = 1'000'000;
// Reads of this address are refused; reads of kBroken end the unit.
constexpr std::uint32_t kRefused = 0xDEAD;
constexpr std::uint32_t kBroken = 0xBAD;

// A backend whose audio is a unit of its own: it runs every cycle it is
// asked to, plays a constant frame, and answers reads with their address.
BackendAnswers unitAnswers() {
  BackendAnswers answers;
  answers.isAudioUnit = true;
  answers.timing = vm::BackendTiming{4194304, 1, static_cast<std::uint32_t>(kQuantum)};
  answers.runForRequested = true;
  answers.framesPerRun = 803;
  answers.frame = {1200, -1200};
  answers.readRegion = [](std::uint32_t address, std::span<std::uint8_t> destination) {
    if (address == kRefused) throw std::out_of_range("readRegionEntry: nothing lives there");
    if (address == kBroken) throw 42;  // not even an exception of the standard's
    for (std::size_t i = 0; i < destination.size(); ++i) {
      destination[i] = static_cast<std::uint8_t>(address + i);
    }
  };
  return answers;
}

class HostedAudioUnitTest : public ::testing::Test {
 protected:
  std::unique_ptr<AudioSystem> makeSystem(std::uint32_t rate = 48000) {
    return std::make_unique<AudioSystem>(
        RecordingVmBackend::factory(log_, unitAnswers()), AudioSystemKind::HostedAudioUnit,
        std::make_unique<CapturingAudioSink>(captured_, vastrel::test::SinkPace::realTime),
        VMPlatform::GameBoy, rate, EngineTiming{}, clock_);
  }

  // The executed total once the unit has stopped running ahead, with the
  // clock left where it is. Of two pacing waits begun after this call, the
  // second was decided on the clock as it stands; from then on the unit
  // runs no further until the clock moves. Fails the test when the unit
  // never waits.
  std::uint64_t settled(AudioSystem& audio) {
    const AudioSystemProbe probe(audio);
    const std::uint64_t waits = probe.unitWaits();
    EXPECT_TRUE(eventually([&] { return probe.unitWaits() >= waits + 2; }))
        << "the unit never held back";
    return probe.unitCycles();
  }

  std::shared_ptr<BackendLog> log_ = std::make_shared<BackendLog>();
  std::shared_ptr<CapturedAudio> captured_ = std::make_shared<CapturedAudio>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(5 * kMs);
};

TEST_F(HostedAudioUnitTest, TheUnitRunsAheadOfWallTimeOnlyByTheLead) {
  auto audio = makeSystem();
  EXPECT_EQ(AudioSystemProbe(*audio).unitLead(), kLead);
  // No time has passed: the unit may run only its lead, and stops within one
  // tick past it.
  EXPECT_EQ(settled(*audio), 3 * kQuantum) << "ticks from 0, 1 and 2 quanta; the third passes it";

  clock_->advance(100 * kMs);  // grants 419430 cycles
  const std::uint64_t owed = 419430;
  ASSERT_TRUE(eventually([&] { return AudioSystemProbe(*audio).unitCycles() > owed + kLead; }));
  const std::uint64_t executed = settled(*audio);
  EXPECT_GT(executed, owed + kLead);
  EXPECT_LE(executed, owed + kLead + kQuantum);

  ASSERT_TRUE(eventually([&] { return captured_->size() > 4000; }));
  const std::vector<AudioFrame> frames = captured_->snapshot();
  EXPECT_NE(std::find(frames.begin(), frames.end(), AudioFrame{1200, -1200}), frames.end())
      << "the unit's sound reaches the sink";
  const std::vector<std::string> calls = log_->callsCopy();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "becomeAudioUnit()"), calls.end());
}

TEST_F(HostedAudioUnitTest, TheMemoryServiceServesRequestsBetweenTicksAndFailsRefusedOnes) {
  auto audio = makeSystem();
  UnitMemoryRequest read;
  read.place = {0xC000, 3, 4};
  read.index = 1;
  AudioSystemProbe(*audio).requestUnitMemory(read);
  EXPECT_TRUE(read.done);
  EXPECT_FALSE(read.failed);
  EXPECT_EQ(read.bytes, (std::vector<std::uint8_t>{0x03, 0x04, 0x05}));

  UnitMemoryRequest write;
  write.place = {0xC100, 2, 1};
  write.read = false;
  write.bytes = {7, 9};
  AudioSystemProbe(*audio).requestUnitMemory(write);
  EXPECT_TRUE(write.done);
  EXPECT_FALSE(write.failed);
  const std::vector<vastrel::test::RegionWrite> writes = log_->regionWritesCopy();
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0].address, 0xC100U);
  EXPECT_EQ(writes[0].bytes, (std::vector<std::uint8_t>{7, 9}));

  UnitMemoryRequest refused;
  refused.place = {kRefused, 1, 1};
  AudioSystemProbe(*audio).requestUnitMemory(refused);
  EXPECT_TRUE(refused.done);
  EXPECT_TRUE(refused.failed);
  EXPECT_EQ(refused.error, "readRegionEntry: nothing lives there");
  EXPECT_FALSE(AudioSystemProbe(*audio).unitStopped()) << "the unit plays on";
}

TEST_F(HostedAudioUnitTest, AUnitThatHasStoppedFailsRequestsInsteadOfLeavingThemWaiting) {
  vastrel::test::SdlLogCapture log;
  auto audio = makeSystem();
  UnitMemoryRequest broken;
  broken.place = {kBroken, 1, 1};
  AudioSystemProbe(*audio).requestUnitMemory(broken);
  EXPECT_TRUE(broken.done);
  EXPECT_TRUE(broken.failed);
  EXPECT_EQ(broken.error, "the audio unit has stopped");

  UnitMemoryRequest later;
  later.place = {0xC000, 1, 1};
  AudioSystemProbe(*audio).requestUnitMemory(later);
  EXPECT_TRUE(later.failed);
  ASSERT_FALSE(log.entries().empty());
  EXPECT_EQ(log.entries().front().message,
            "travune: AudioSystem: the audio unit stopped and is silenced: an exception of unknown "
            "type");
}

TEST_F(HostedAudioUnitTest, AZeroSampleRateIsRefusedAndLeavesNothingBehind) {
  try {
    makeSystem(0);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(),
                 "RunGovernor: the sample rate is zero, so the lead of the fill target cannot be "
                 "paced");
  }
  EXPECT_EQ(captured_->opens, captured_->closes) << "the sink was closed again";
  const std::lock_guard guard(log_->lock);
  EXPECT_TRUE(log_->destroyed) << "the unit's machine went with it";
}

TEST(HostedAudioUnit, AChiptuneSystemHasNoUnitMemoryToReach) {
  auto captured = std::make_shared<CapturedAudio>();
  AudioSystem audio(BackendFactory{}, AudioSystemKind::Chiptune,
                    std::make_unique<CapturingAudioSink>(captured), VMPlatform::GameBoy, 48000,
                    EngineTiming{});
  UnitMemoryRequest request;
  EXPECT_THROW(AudioSystemProbe(audio).requestUnitMemory(request), std::logic_error);
}

}  // namespace
}  // namespace travune
