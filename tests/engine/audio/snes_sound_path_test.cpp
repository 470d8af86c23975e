/*
 * Drives AudioSystem::Impl for the SNES platform against a recording fake backend and checks the
 * sound-RAM, DSP-register and driver-variable writes that chip commands become. The fixture posts
 * and drains commands on the test thread, while the chip voice's runner ticks the built-in driver
 * only when tick() takes the frames it produced, so a test moves the driver one tick at a time.
 * ChipAnswers lets a test set each channel's status byte and the DSP read address the fake
 * reports, which drive stream refills and the release of play-once samples. Two tests go through
 * the public AudioSystem, and one checks, in a separate process, that construction fails when the
 * driver images were never registered.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_test_helpers.hpp"
#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/chip_arithmetic.hpp"
#include "engine/audio/snes_driver.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/recording_vm_backend.hpp"

namespace travune {
namespace {

using vastrel::test::BackendAnswers;
using vastrel::test::BackendLog;
using vastrel::test::CapturedAudio;
using vastrel::test::CapturingAudioSink;
using vastrel::test::eventually;
using vastrel::test::RecordingVmBackend;
using vastrel::test::RegionWrite;
using Voice = AudioSystem::Impl::Voice;

// Sound-RAM addresses are offsets from kSoundRam and DSP registers from kDsp; the sample directory
// holds 4-byte entries from sound RAM 0x300.
constexpr std::uint32_t kSoundRam = 0x4000000;
constexpr std::uint32_t kDsp = 0x6000000;
constexpr std::uint32_t kDirectory = kSoundRam + 0x300;
// The resident region's start, the same address SampleMemory begins at.
constexpr std::uint16_t kResident = 0x86F8;

// Stand-ins of the three code images, of their sizes; the fake machine runs
// none of them.
AudioId snesDriver() {
  static const std::vector<std::uint8_t> uploader(107, 0xEA);
  static const std::vector<std::uint8_t> tick(302, 0xEA);
  static const std::vector<std::uint8_t> program(256, 0x00);
  // Each fixture test and the public-path test call this before a SNES system is built, so the
  // system has driver images to load.
  return snesDriverRegistration({uploader, tick, program});
}

// A BRR sample of `blocks` blocks, the last with `lastHeader`.
std::shared_ptr<const std::vector<std::uint8_t>> brr(std::size_t blocks,
                                                     std::uint8_t lastHeader = 0xB0) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  for (std::size_t k = 0; k < blocks; ++k) {
    // Unlike the stream test's sample, only the last header may differ; the data bytes still
    // number each block.
    bytes->push_back(k + 1 == blocks ? lastHeader : 0xB0);
    bytes->insert(bytes->end(), 8, static_cast<std::uint8_t>(k));
  }
  return bytes;
}

// A directory entry: start address, then loop address, each low byte first.
std::vector<std::uint8_t> littleEndian(std::uint16_t start, std::uint16_t loop) {
  return {static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(start >> 8),
          static_cast<std::uint8_t>(loop), static_cast<std::uint8_t>(loop >> 8)};
}

// Matches the recording backend's log text for a value write, so counts can look for exact calls.
std::string valueWrite(std::uint32_t address, std::uint64_t value, std::uint32_t width) {
  return "writeValue(" + std::to_string(address) + ", " + std::to_string(value) + ", " +
         std::to_string(width) + ")";
}

// What the fake SNES machine answers: the status byte of each channel record
// and the sound-RAM address each channel's DSP voice reads.
struct ChipAnswers {
  // Atomic because the runner thread reads these while the test thread sets them.
  std::array<std::atomic<std::uint8_t>, 8> status{};
  std::array<std::atomic<std::uint16_t>, 8> position{};
};

BackendAnswers snesAnswers(const std::shared_ptr<ChipAnswers>& chip) {
  BackendAnswers answers;
  // The last timing value reappears in the log as the budget of each tick routine call.
  answers.timing = vm::BackendTiming{4194304, 1, 70224};
  // One tick fills the voice's share of the rings: the runner then waits
  // until its frames are taken, so a test can let it tick one at a time.
  answers.framesPerRun = 2400;
  answers.readRegion = [chip](std::uint32_t address, std::span<std::uint8_t> destination) {
    for (std::uint8_t& byte : destination) byte = 0;
    // Status bytes sit 8 bytes apart from 0x7E0026, one per channel 0 to 7; every other read
    // returns zeros.
    if (address >= 0x7E0026 && address < 0x7E0066 && (address - 0x7E0026) % 8 == 0) {
      destination[0] = chip->status[(address - 0x7E0026) / 8].load();
    }
  };
  // The read address a channel's stream refill is computed from.
  answers.sampleAt = [chip](std::uint8_t channel) { return chip->position[channel].load(); };
  return answers;
}

// A SNES system's inside whose production thread is the test itself; the
// sound-chip voice runs on its own runner against the fake machine.
class SnesPathTest : public ::testing::Test {
 protected:
  SnesPathTest() { snesDriver(); }

  void post(const AudioCommand& command) {
    impl_.post(command);
    // Draining at once applies the command on the test thread, so it is queued for the voice
    // before the next tick.
    impl_.drainCommands();
  }

  void play(AudioId id, ChipCue cue) {
    AudioCommand command;
    command.kind = AudioCommand::ChipSample;
    command.id = id;
    command.cue = cue;
    post(command);
  }

  AudioId sampleOf(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    const AudioId id = registerAudioFile({"sample.brr", {}, std::nullopt});
    // Hands the bytes over through sampleLoads under the mutex that guards it.
    const std::lock_guard guard(impl_.sampleLoadMutex);
    impl_.sampleLoads.push_back({id, std::move(bytes)});
    return id;
  }

  Voice& voice() { return *impl_.chipVoice(); }

  // Lets the driver tick once, which applies everything queued before, then
  // drains the commands as the production thread would.
  void tick() {
    Voice& chip = voice();
    // What is queued must be taken before the frames are: a pass that took
    // nothing could otherwise tick without it.
    ASSERT_TRUE(chip.unsent.empty());
    ASSERT_TRUE(eventually([&] { return chip.requests.empty(); }));
    const std::uint64_t before = impl_.chipTicks.load();
    // Taking a whole ring's worth of frames frees the space the runner waits on.
    std::vector<AudioFrame> frames(chip.ring.capacity());
    chip.ring.popInto(frames);
    chip.runner->wake();
    // At least one more tick must finish before its results are drained.
    ASSERT_TRUE(eventually([&] { return impl_.chipTicks.load() > before; }));
    impl_.drainCommands();
  }

  std::vector<RegionWrite> writesAt(std::uint32_t address) const {
    std::vector<RegionWrite> found;
    for (const RegionWrite& write : log_->regionWritesCopy()) {
      if (write.address == address) found.push_back(write);
    }
    return found;
  }

  bool wrote(std::uint32_t address, const std::vector<std::uint8_t>& bytes) const {
    for (const RegionWrite& write : writesAt(address)) {
      if (write.bytes == bytes) return true;
    }
    return false;
  }

  std::size_t count(const std::string& call) const {
    const std::vector<std::string> calls = log_->callsCopy();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }

  const SampleEntry* entryOf(AudioId id) const {
    // Null when the sample is not resident in the chip's SampleMemory.
    for (const SampleEntry& entry : impl_.chip.memory.entries()) {
      if (entry.id == id) return &entry;
    }
    return nullptr;
  }

  std::shared_ptr<BackendLog> log_ = std::make_shared<BackendLog>();
  std::shared_ptr<ChipAnswers> chip_ = std::make_shared<ChipAnswers>();
  AudioSystem::Impl impl_{RecordingVmBackend::factory(log_, snesAnswers(chip_)),
                          AudioSystemKind::Chiptune,
                          std::make_unique<CapturingAudioSink>(std::make_shared<CapturedAudio>()),
                          VMPlatform::Snes,
                          48000,
                          EngineTiming{}};
};

TEST_F(SnesPathTest, TheSoundChipVoiceHostsTheBuiltInDriver) {
  const AudioId id = sampleOf(brr(2));
  play(id, {});
  tick();
  const std::vector<std::string> calls = log_->callsCopy();
  ASSERT_GE(calls.size(), 3U);
  EXPECT_EQ(calls[0], "factory(2)");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "configureResidentImage(3, 0, 0)"), calls.end());
  // 32768 is 0x8000, the base the missing-image error names; the tick routine below is at 33792,
  // 0x8400.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "callResident(32768, [0=0 ], 16777216)"),
            calls.end())
      << "the init gesture calls the uploader";
  EXPECT_GE(count("callResident(33792, [], 70224)"), 1U) << "the tick routine, every tick";
  EXPECT_EQ(voice().snapshot->size(), 2U);
  EXPECT_TRUE(impl_.snapshots.empty()) << "its values are not the owner's to read";
}

TEST_F(SnesPathTest, AShortSampleIsUploadedOnceAndPlaysResident) {
  const auto bytes = brr(2);
  const AudioId id = sampleOf(bytes);
  ChipCue cue;
  cue.channel = 2;
  cue.pan = 0.5f;
  play(id, cue);
  tick();
  // One upload of the whole 18-byte sample; the OR equals an add because kSoundRam's low 16 bits
  // are zero.
  ASSERT_EQ(writesAt(kSoundRam | kResident).size(), 1U);
  EXPECT_EQ(writesAt(kSoundRam | kResident)[0].bytes, *bytes);
  // Index 8, the first free one, 4 × 8 bytes into the directory, starts and loops at the sample's
  // start.
  EXPECT_TRUE(wrote(kDirectory + 4 * 8, littleEndian(kResident, kResident)));
  EXPECT_TRUE(wrote(kDsp + 0x4D, {0})) << "EON without channel 2";
  // Channel 2's record lies at 0x7E0020 + 8 × 2; pan 0.5 shows up as the pair {64, 127}, pan 0
  // below as {127, 127}.
  EXPECT_EQ(count(valueWrite(0x7E0030, chip::channelRecord(1, 8, 0x1000, {64, 127}, 0), 8)), 1U);

  // The same sample once more, on channel 3, played once: no new upload,
  // its own second directory entry that ends in the silent block.
  cue.channel = 3;
  cue.mode = ChipCue::kOnce;
  cue.pan = 0.0f;
  play(id, cue);
  tick();
  EXPECT_EQ(writesAt(kSoundRam | kResident).size(), 1U);
  // The play-once entry takes a second index, 9, so channel 2's looping entry at 8 stays as it
  // was.
  EXPECT_TRUE(wrote(kDirectory + 4 * 9, littleEndian(kResident, 0x02F0)));
  EXPECT_EQ(count(valueWrite(0x7E0038, chip::channelRecord(1, 9, 0x1000, {127, 127}, 1), 8)), 1U);
  ASSERT_NE(entryOf(id), nullptr);
  EXPECT_EQ(entryOf(id)->useCount, 2U) << "held by both channels";
}

TEST_F(SnesPathTest, ALongSampleIsStreamedAndRefilledAsTheDspReads) {
  const AudioId id = sampleOf(brr(456));  // 4104 bytes: too long to be resident
  ChipCue cue;
  cue.channel = 1;
  cue.mode = ChipCue::kRepeat;
  cue.tempo = 120.0f;
  play(id, cue);
  tick();
  // Channel 1's stream area, 0x0700 + 4095 × 1.
  const std::uint16_t base = 0x0700 + 4095;
  // The channel's own directory index, 1, starts at the head and loops to the ring 1584 bytes in.
  EXPECT_TRUE(wrote(kDirectory + 4 * 1, littleEndian(base, base + 1584)));
  std::size_t streamWrites = 0;
  for (const RegionWrite& write : log_->regionWritesCopy()) {
    const std::uint32_t address = write.address - kSoundRam;
    if (write.address >= kSoundRam && address >= base && address < base + 4095u) {
      ASSERT_EQ(write.bytes.size(), 9U);
      ++streamWrites;
    }
  }
  EXPECT_EQ(streamWrites, 455U) << "the head and the whole ring";
  EXPECT_EQ(count(valueWrite(0x7E0072, 30, 2)), 1U) << "the repeat period at 120 per minute";
  EXPECT_EQ(count(valueWrite(0x7E0082, 30, 2)), 1U);
  EXPECT_EQ(count(valueWrite(0x7E0028, chip::channelRecord(1, 1, 0x1000, {127, 127}, 3), 8)), 1U);
  EXPECT_EQ(entryOf(id), nullptr) << "nothing resident";

  // Played at a tempo, the sample plays once: reading ring slot 10, the DSP
  // gets its one block left, which ends it.
  std::size_t before = log_->regionWritesCopy().size();
  // Slot 10 means ten ring blocks consumed, so 287 should be written; of the 456 blocks 455 are
  // out, so the one left goes into slot 0 with the end bit alone.
  chip_->position[1] = base + 1584 + 9 * 10;
  tick();
  tick();
  std::vector<RegionWrite> writes = log_->regionWritesCopy();
  ASSERT_EQ(writes.size(), before + 1);
  EXPECT_EQ(writes.back().address, kSoundRam + base + 1584);
  EXPECT_EQ(writes.back().bytes[0], 0xB1);

  // A repeating sample on channel 6: ten blocks consumed, eight more written.
  const AudioId repeating = sampleOf(brr(1000));
  cue.channel = 6;
  cue.mode = ChipCue::kAsSampled;
  play(repeating, cue);
  tick();
  before = log_->regionWritesCopy().size();
  const std::uint16_t base6 = 0x0700 + 4095 * 6;
  // Ten consumed: 10 + 277 = 287 wanted against 279 written, so 8 more go into slots 0 to 7.
  chip_->position[6] = base6 + 1584 + 9 * 10;
  tick();
  tick();
  writes = log_->regionWritesCopy();
  ASSERT_EQ(writes.size(), before + 8);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(writes[before + i].address, kSoundRam + base6 + 1584 + 9 * i);
  }
}

TEST_F(SnesPathTest, ChannelUpdatesAndStopsWriteTheChannelRecord) {
  const AudioId short_ = sampleOf(brr(2));
  const AudioId long_ = sampleOf(brr(500));
  ChipCue cue;
  cue.channel = 2;
  play(short_, cue);
  cue.channel = 1;
  play(long_, cue);
  tick();

  AudioCommand update;
  update.kind = AudioCommand::ChipUpdate;
  update.cue.channel = 2;
  update.cue.pitch = 2.0f;
  update.cue.volume = 0.5f;
  update.cue.pan = -1.0f;
  update.cue.echo = {0, 1};
  post(update);
  tick();
  // Channel 2 is bit 2 of EON, hence 0x04.
  EXPECT_TRUE(wrote(kDsp + 0x4D, {0x04})) << "EON with channel 2";
  // An update rewrites only parts of the record: 4 bytes from offset 2 and 1 byte at offset 0;
  // pitch 2.0 gives 0x2000, twice the 0x1000 of the play records.
  EXPECT_EQ(count(valueWrite(0x7E0032, 0x2000 | 64 << 16, 4)), 1U);
  EXPECT_EQ(count(valueWrite(0x7E0030, 3, 1)), 1U);

  AudioCommand stop;
  stop.kind = AudioCommand::ChipStop;
  stop.value = 2;
  post(stop);
  stop.value = 1;
  post(stop);
  tick();
  // A stop writes 2 into the first byte of each stopped channel's record.
  EXPECT_EQ(count(valueWrite(0x7E0030, 2, 1)), 1U);
  EXPECT_EQ(count(valueWrite(0x7E0028, 2, 1)), 1U);
  EXPECT_EQ(entryOf(short_)->useCount, 0U) << "released";
  // Channel 1's stream polls sampleAt(1) on ticks; after the stop no tick asks again.
  const std::size_t asked = count("sampleAt(1)");
  tick();
  tick();
  EXPECT_EQ(count("sampleAt(1)"), asked) << "the stream went with the stop";
}

TEST_F(SnesPathTest, ChannelsAbove7AreLeftAlone) {
  const AudioId id = sampleOf(brr(2));
  ChipCue cue;
  cue.channel = 8;
  play(id, cue);
  EXPECT_EQ(impl_.chipVoice(), nullptr) << "not even the voice is made";
  play(id, {});
  tick();
  const std::size_t calls = log_->callsCopy().size();
  AudioCommand stop;
  stop.kind = AudioCommand::ChipStop;
  stop.value = 0x108;  // channel 8 in the low byte
  post(stop);
  AudioCommand update;
  update.kind = AudioCommand::ChipUpdate;
  update.cue.channel = 200;
  post(update);
  // Neither the out-of-range stop nor the update queued anything for the voice.
  EXPECT_TRUE(voice().unsent.empty());
  EXPECT_TRUE(voice().requests.empty());
  EXPECT_GE(log_->callsCopy().size(), calls);
}

TEST_F(SnesPathTest, StopAllSilencesEveryChannelAndMutesTheEcho) {
  const AudioId short_ = sampleOf(brr(2));
  const AudioId long_ = sampleOf(brr(500));
  AudioCommand echo;
  echo.kind = AudioCommand::ChipEcho;
  echo.echo = EchoDelay{0.016f, 0.5f, 0.5f};
  post(echo);
  ChipCue cue;
  cue.channel = 0;
  play(short_, cue);
  cue.channel = 5;
  play(long_, cue);
  tick();

  AudioCommand stopAll;
  stopAll.kind = AudioCommand::StopAll;
  post(stopAll);
  tick();
  EXPECT_EQ(count(valueWrite(0x7E0061, 1, 1)), 1U) << "the driver's stop verb";
  EXPECT_TRUE(wrote(kDsp + 0x2C, {0}));
  EXPECT_TRUE(wrote(kDsp + 0x3C, {0}));
  EXPECT_TRUE(impl_.chip.echo.muted);
  EXPECT_EQ(entryOf(short_)->useCount, 0U);
  // Channel 5's stream is no longer polled after StopAll.
  const std::size_t asked = count("sampleAt(5)");
  tick();
  EXPECT_EQ(count("sampleAt(5)"), asked);

  // A channel sent through the echo brings it back.
  cue.channel = 0;
  cue.echo = {1, 0};
  play(short_, cue);
  tick();
  EXPECT_TRUE(wrote(kDsp + 0x2C, {64}));
  EXPECT_FALSE(impl_.chip.echo.muted);
}

TEST_F(SnesPathTest, AnEchoThatGrowsWaitsUntilNoSampleInUseLiesInItsWay) {
  const AudioId id = sampleOf(brr(2));  // resident at 0x86F8-0x870A
  play(id, {});
  AudioCommand echo;
  echo.kind = AudioCommand::ChipEcho;
  echo.echo = EchoDelay{0.5f, 0.25f, 0.5f};  // EDL 15 from 0x8700
  post(echo);
  tick();
  EXPECT_TRUE(wrote(kDsp + 0x0D, {32})) << "EFB";
  EXPECT_TRUE(wrote(kDsp + 0x0F, {127})) << "the first filter coefficient";
  EXPECT_TRUE(wrote(kDsp + 0x6C, {0})) << "FLG: echo writes on";
  EXPECT_TRUE(writesAt(kDsp + 0x6D).empty()) << "no ESA while the sample is in use";
  EXPECT_TRUE(writesAt(kDsp + 0x7D).empty());
  // The top drops at once to the echo's start, keeping new samples out before ESA and EDL can be
  // written.
  EXPECT_EQ(impl_.chip.memory.top(), 0x8700);
  ASSERT_TRUE(impl_.chip.echo.pendingGrow.has_value());

  AudioCommand stop;
  stop.kind = AudioCommand::ChipStop;
  stop.value = 0;
  post(stop);
  tick();
  EXPECT_FALSE(impl_.chip.echo.pendingGrow.has_value());
  // The released sample no longer blocks: the buffer, 15 × 2048 = 30720 bytes from 0x8700 up to
  // 0xFF00, is zeroed, ESA takes the high byte 0x87 and EDL 15.
  EXPECT_TRUE(wrote(kSoundRam + 0x8700, std::vector<std::uint8_t>(15 * 2048, 0)));
  EXPECT_TRUE(wrote(kDsp + 0x6D, {0x87}));
  EXPECT_TRUE(wrote(kDsp + 0x7D, {15}));
  EXPECT_EQ(impl_.chip.echo.edl, 15);
}

TEST_F(SnesPathTest, AnEchoThatShrinksGivesItsSpaceBackAfterTheOldDelayAndOneTicks) {
  AudioCommand echo;
  echo.kind = AudioCommand::ChipEcho;
  echo.echo = EchoDelay{0.064f, 0.25f, 0.5f};  // EDL 4 from 0xDF00
  post(echo);
  tick();
  EXPECT_TRUE(wrote(kDsp + 0x6D, {0xDF}));
  EXPECT_TRUE(wrote(kDsp + 0x7D, {4}));
  // EDL 4 is 4 × 2048 = 8192 bytes, 0xDF00 up to 0xFF00, and the top follows the buffer's start.
  EXPECT_EQ(impl_.chip.memory.top(), 0xDF00);

  echo.echo = EchoDelay{0.032f, 0.25f, 0.5f};  // EDL 2 from 0xEF00
  post(echo);
  // The old delay of 4 ticks plus one: the space comes back 5 ticks after the shrink.
  const std::uint64_t deadline = impl_.chipTicks.load() + 5;
  ASSERT_TRUE(impl_.chip.echo.pendingShrink.has_value());
  EXPECT_EQ(impl_.chip.echo.pendingShrink->deadline, deadline);
  tick();
  EXPECT_TRUE(wrote(kDsp + 0x7D, {2})) << "EDL at once";
  while (impl_.chipTicks.load() < deadline) {
    EXPECT_TRUE(impl_.chip.echo.pendingShrink.has_value()) << impl_.chipTicks.load();
    EXPECT_FALSE(wrote(kDsp + 0x6D, {0xEF}));
    tick();
  }
  EXPECT_FALSE(impl_.chip.echo.pendingShrink.has_value());
  // The top rises at the deadline, and ESA follows on the next tick.
  EXPECT_EQ(impl_.chip.memory.top(), 0xEF00);
  tick();
  EXPECT_TRUE(wrote(kDsp + 0x6D, {0xEF}));
}

TEST_F(SnesPathTest, TheStatusWordLetsAPlayOnceSampleGoWhenItsChannelFallsIdle) {
  const AudioId id = sampleOf(brr(2));
  ChipCue cue;
  cue.channel = 1;
  cue.mode = ChipCue::kOnce;
  play(id, cue);
  chip_->status[1] = 1;
  chip_->status[3] = 7;
  tick();
  tick();
  // One byte per channel, channel n at bits 8n: channel 1's 1 gives 0x100, channel 3's 7 gives
  // 0x07000000.
  EXPECT_EQ(impl_.chipStatus.load(), 0x0700'0100ULL);
  // While channel 1's status byte is non-zero the play-once sample keeps its hold, with the
  // release marked pending.
  EXPECT_TRUE(impl_.chip.channels[1].releasePending);
  EXPECT_EQ(entryOf(id)->useCount, 1U);

  chip_->status[1] = 0;
  tick();
  tick();
  EXPECT_FALSE(impl_.chip.channels[1].held.has_value());
  EXPECT_EQ(entryOf(id)->useCount, 0U) << "idle, but still resident";
}

// Through the public operations and the production thread.
TEST(SnesSoundPath, ASnesSystemCarriesChipCommandsThroughItsProductionThread) {
  const AudioId driver = snesDriver();
  auto log = std::make_shared<BackendLog>();
  auto chip = std::make_shared<ChipAnswers>();
  auto captured = std::make_shared<CapturedAudio>();
  AudioSystem audio(
      RecordingVmBackend::factory(log, snesAnswers(chip)), AudioSystemKind::Chiptune,
      std::make_unique<CapturingAudioSink>(captured, vastrel::test::SinkPace::realTime),
      VMPlatform::Snes, 48000, EngineTiming{});
  const AudioId sample = registerAudioFile({"kick.brr", {}, std::nullopt});
  audio.loadChipSample(sample, brr(3));
  ChipCue cue;
  cue.channel = 4;
  audio.playChipSample(sample, cue);
  // Channel 4's record is at 0x7E0020 + 8 × 4.
  const std::string record =
      valueWrite(0x7E0040, chip::channelRecord(1, 8, 0x1000, {127, 127}, 0), 8);
  const auto called = [&](const std::string& call) {
    const std::vector<std::string> calls = log->callsCopy();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  // The production thread carries the command here, so the test waits for it.
  ASSERT_TRUE(eventually([&] { return called(record); }));

  // An audio file played on a SNES system is a chip sample on channel 0.
  audio.play(sample);
  ASSERT_TRUE(eventually([&] {
    return called(valueWrite(0x7E0020, chip::channelRecord(1, 8, 0x1000, {127, 127}, 0), 8));
  }));
  audio.stopChipChannel(4);
  ASSERT_TRUE(eventually([&] { return called(valueWrite(0x7E0040, 2, 1)); }));

  try {
    audio.restartDriver(driver);
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "AudioSystem::restartDriver: the built-in SNES driver cannot be restarted — its "
                 "uploader needs a sound unit fresh from reset");
  }
  EXPECT_THROW(audio.loadChipSample(sample, nullptr), std::invalid_argument);
  // A null image and a 10-byte image are both refused.
  EXPECT_THROW(audio.loadChipSample(sample, std::make_shared<const std::vector<std::uint8_t>>(10)),
               std::invalid_argument);
}

TEST(SnesSoundPath, OnlyASnesSystemTakesChipCommands) {
  auto captured = std::make_shared<CapturedAudio>();
  AudioSystem audio(vm::makeGameBoyBackend, AudioSystemKind::Chiptune,
                    std::make_unique<CapturingAudioSink>(captured), VMPlatform::GameBoy, 48000,
                    EngineTiming{});
  // Every chip call is refused on a Game Boy system, the echo setting included.
  EXPECT_THROW(audio.playChipSample(0, {}), std::logic_error);
  EXPECT_THROW(audio.updateChipChannel({}), std::logic_error);
  EXPECT_THROW(audio.stopChipChannel(0), std::logic_error);
  EXPECT_THROW(audio.setEcho(ShortEcho{}), std::logic_error);
  EXPECT_THROW(audio.loadChipSample(0, brr(1)), std::logic_error);
}

// In a process of its own, where the built-in driver was never registered:
// the program carries no SNES driver code, so a SNES system cannot be made.
bool aSnesSystemFailsWithoutTheDriverImages() {
  // A failed construction must leave the registry at its earlier size.
  const std::size_t before = AudioRegistry::instance().size();
  auto log = std::make_shared<BackendLog>();
  auto captured = std::make_shared<CapturedAudio>();
  bool refused = false;
  try {
    AudioSystem audio(RecordingVmBackend::factory(log), AudioSystemKind::Chiptune,
                      std::make_unique<CapturingAudioSink>(captured), VMPlatform::Snes, 48000,
                      EngineTiming{});
  } catch (const std::invalid_argument& error) {
    refused = std::string(error.what()) ==
              "a hosted driver's byte image is empty (base 0x8000) — the image's bytes did not "
              "load";
  }
  bool gameBoyRefused = false;
  try {
    AudioSystem audio(vm::makeGameBoyBackend, AudioSystemKind::Chiptune,
                      std::make_unique<CapturingAudioSink>(captured), VMPlatform::Snes, 48000,
                      EngineTiming{});
  } catch (const std::invalid_argument& error) {
    // rfind from position 0 matches only at the start, so this checks a prefix.
    gameBoyRefused = std::string(error.what()).rfind("makeGameBoyBackend: VMPlatform (2)", 0) == 0;
  }
  // Across both failed constructions the sink saw one open and one close.
  return refused && gameBoyRefused && AudioRegistry::instance().size() == before &&
         !registeredSnesDriver() && captured->opens == 1 && captured->closes == 1;
}

TEST(SnesSoundPath, WithoutItsDriverImagesASnesSystemFailsAtConstruction) {
  // The threadsafe style re-runs the test binary for this test alone, so snesDriver() never ran in
  // that process; the exit code carries the result back.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(aSnesSystemFailsWithoutTheDriverImages() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace travune
