/*
 * Drives the audio system end to end: chiptune cues written as Game Boy assembly into a temporary
 * asset root, BRR and hook-decoded clips for the PCM kind, and malformed plays that must only be
 * logged. Most tests build a full system over a capturing sink and poll the captured frames or the
 * probe's active flag with eventually, because the system produces its output on other threads.
 * The voice tests instead build the Impl directly and step mixing and retirement by hand, so fade
 * counters and silence runs can be read at exact frame counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_test_helpers.hpp"
#include "engine/asset_root.hpp"
#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/audio_system_probe.hpp"
#include "engine/audio/brr.hpp"
#include "engine/audio/pcm_decoder.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/sdl_log_capture.hpp"
#include "support/temp_directory.hpp"

namespace travune {
namespace {

using vastrel::test::CapturedAudio;
using vastrel::test::CapturingAudioSink;
using vastrel::test::eventually;

// A steady 512 Hz square wave on channel 1 (period value $700), for ever.
const char* const kToneSource = R"(
        di
        ld a,$80
        ldh [rNR52],a
        ld a,$77
        ldh [rNR50],a
        ld a,$11
        ldh [rNR51],a
        xor a
        ldh [rNR10],a
        ld a,$80
        ldh [rNR11],a
        ld a,$f0
        ldh [rNR12],a
        xor a
        ldh [rNR13],a
        ld a,$87
        ldh [rNR14],a
forever:
        jr forever
)";

// The same tone for about a fifth of a second, then silence for ever.
const char* const kBlipSource = R"(
        di
        ld a,$80
        ldh [rNR52],a
        ld a,$77
        ldh [rNR50],a
        ld a,$11
        ldh [rNR51],a
        ld a,$80
        ldh [rNR11],a
        ld a,$f0
        ldh [rNR12],a
        xor a
        ldh [rNR13],a
        ld a,$87
        ldh [rNR14],a
        ld bc,$7000
wait:
        dec bc
        ld a,b
        or c
        jr nz,wait
        xor a
        ldh [rNR12],a
silent:
        jr silent
)";

// A temporary asset root with the cue sources, put back afterwards.
class CueAssets {
 public:
  // The previous root is read before the new one is set, and the destructor body restores it
  // before the member temporary directory is destroyed, so no later test is left pointing at a
  // deleted directory.
  CueAssets() : previous_(assetRoot()) {
    write("sounds/tone.asm", kToneSource);
    write("sounds/blip.asm", kBlipSource);
    setAssetRoot(directory_.path());
  }
  ~CueAssets() { setAssetRoot(previous_); }

  // Missing parent directories are created first, so names like sounds/tone.asm work in a fresh
  // directory; the stream is a temporary, flushed and closed at the end of the statement.
  void write(const std::string& name, const std::string& content) {
    const std::filesystem::path file = directory_.path() / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  std::filesystem::path path(const std::string& name) const { return directory_.path() / name; }

 private:
  vastrel::test::TempDirectory directory_;
  std::filesystem::path previous_;
};

// Registered once per process by the function-local static, so every test that calls it gets the
// same id; each test that uses it creates a CueAssets first so sounds/tone.asm exists under the
// current asset root.
AudioId toneCue() {
  static const AudioId id = registerChiptune({"sounds/tone.asm", {}, ImageStorage::Disk});
  return id;
}

AudioId blipCue() {
  static const AudioId id = registerChiptune({"sounds/blip.asm", {}, ImageStorage::Disk});
  return id;
}

std::unique_ptr<AudioSystem> system(AudioSystemKind kind,
                                    const std::shared_ptr<CapturedAudio>& captured) {
  // A complete system with a 48000 Hz output rate and default timing, whose sink records into the
  // shared capture so the test can read it while the system runs.
  return std::make_unique<AudioSystem>(vm::makeGameBoyBackend, kind,
                                       std::make_unique<CapturingAudioSink>(captured),
                                       VMPlatform::GameBoy, 48000, EngineTiming{});
}

std::vector<std::string> messages(const vastrel::test::SdlLogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& entry : log.entries()) texts.push_back(entry.message);
  return texts;
}

TEST(CuePlayback, AChiptuneCueOfOurOwnPlaysThroughTheSink) {
  CueAssets assets;
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = system(AudioSystemKind::Chiptune, captured);
  audio->play(toneCue());
  // More than 48000 captured frames is over one second of output; the measured frequency must then
  // lie within 2 %, about 10 Hz, of 512 Hz.
  ASSERT_TRUE(eventually([&] { return captured->size() > 48000; }));
  const std::optional<double> hz = vastrel::test::toneFrequency(captured->snapshot(), 0);
  ASSERT_TRUE(hz.has_value());
  EXPECT_NEAR(*hz, 512.0, 512.0 * 0.02);
  EXPECT_TRUE(AudioSystemProbe(*audio).active()) << "a cue that keeps sounding keeps playing";
}

TEST(CuePlayback, ACueOfCategory1RetiresAfterItHasBeenSilentLongEnough) {
  CueAssets assets;
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = system(AudioSystemKind::Chiptune, captured);
  audio->play(blipCue());
  // Waiting for the cue to become active first keeps the next wait from passing before the play
  // command has even been applied.
  ASSERT_TRUE(eventually([&] { return AudioSystemProbe(*audio).active(); }));
  ASSERT_TRUE(eventually([&] { return !AudioSystemProbe(*audio).active(); })) << "the cue retired";
  const std::vector<AudioFrame> frames = captured->snapshot();
  const auto loud = std::count_if(frames.begin(), frames.end(), [](const AudioFrame& frame) {
    return std::abs(frame.left) > 2000;
  });
  EXPECT_GT(loud, 4800) << "the blip was heard first";
  // Retired only after 12000 silent frames at the sink; the mix lags the
  // machine by at most 50 ms, so most of that silence reached the stream.
  std::size_t trailing = 0;
  while (trailing < frames.size() && frames[frames.size() - 1 - trailing] == AudioFrame{}) {
    ++trailing;
  }
  // 12000 - 2400 = 9600, where 2400 frames is the 50 ms lag at 48000 Hz.
  EXPECT_GE(trailing, 12000U - 2400U);
}

// The production thread's part is played by the test itself, so the voices
// can be looked at between its steps.
class CueVoiceTest : public ::testing::Test {
 protected:
  AudioSystem::Impl& impl() { return impl_; }

  // Mixes what the voices have until `frames` frames have been mixed,
  // emptying the main ring as a sink would.
  void mix(std::uint64_t frames) {
    // A buffer as large as the whole main ring, so one popInto has room for everything mixed so
    // far.
    std::vector<AudioFrame> out(impl_.quantities.mainRingFrames);
    std::uint64_t mixed = 0;
    // Mixing goes in steps of at most 256 frames and counts what the ring actually gained, since a
    // step can mix fewer frames than asked when the voices have not produced enough; waking the
    // runners and sleeping briefly lets them produce more before the next step.
    while (mixed < frames) {
      const std::uint64_t before = impl_.mainRing.fill();
      impl_.mixVoices(std::min<std::uint64_t>(frames - mixed, 256));
      mixed += impl_.mainRing.fill() - before;
      impl_.mainRing.popInto(out);
      for (const auto& voice : impl_.voices) voice->runner->wake();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  CueAssets assets_;
  // Declared after assets_, so the cue files and asset root exist before the Impl is built and are
  // torn down only after it.
  AudioSystem::Impl impl_{vm::makeGameBoyBackend,
                          AudioSystemKind::Chiptune,
                          std::make_unique<CapturingAudioSink>(std::make_shared<CapturedAudio>()),
                          VMPlatform::GameBoy,
                          48000,
                          EngineTiming{}};
};

TEST_F(CueVoiceTest, ReplacingACueFadesTheOlderVoiceOver384Frames) {
  // The first cue is mixed for 1000 frames so it is running when Replace arrives; Replace leaves
  // it as voices[0], finishing with a 384-frame fade, and appends the new voice.
  impl().applyPlay(toneCue(), CueMode::Layer);
  mix(1000);
  impl().applyPlay(toneCue(), CueMode::Replace);
  ASSERT_EQ(impl().voices.size(), 2U);
  AudioSystem::Impl::Voice& older = *impl().voices[0];
  EXPECT_TRUE(older.finishing);
  EXPECT_EQ(older.fadeLength, 384U);
  EXPECT_EQ(older.fadeRemaining, 384U);
  EXPECT_FALSE(impl().voices[1]->finishing) << "the new voice starts beside the fading one";

  // After 383 of the 384 fade frames the older voice still has one left and survives retirement;
  // the 384th frame brings it to zero and the next retireVoices removes it.
  mix(383);
  impl().retireVoices();
  ASSERT_EQ(impl().voices.size(), 2U) << "one frame of fade is left";
  EXPECT_EQ(older.fadeRemaining, 1U);
  mix(1);
  impl().retireVoices();
  ASSERT_EQ(impl().voices.size(), 1U);
  EXPECT_FALSE(impl().voices[0]->finishing);

  impl().applyPlay(toneCue(), CueMode::Layer);
  ASSERT_EQ(impl().voices.size(), 2U) << "layered cues do not fade each other";
  EXPECT_FALSE(impl().voices[0]->finishing);
}

TEST_F(CueVoiceTest, AVoiceOneFrameShortOfTheSilenceLimitStays) {
  impl().applyPlay(blipCue(), CueMode::Layer);
  AudioSystem::Impl::Voice& voice = *impl().voices[0];
  // The runner is stopped and seen to exit, so nothing keeps producing frames while zeroRun is set
  // by hand: silenceLimit - 1 keeps the voice, exactly silenceLimit removes it.
  voice.runner->requestStop();
  voice.runner->wake();
  ASSERT_TRUE(eventually([&] { return voice.runner->hasExited(); }));
  voice.zeroRun = impl().quantities.silenceLimit - 1;
  impl().retireVoices();
  ASSERT_EQ(impl().voices.size(), 1U);
  voice.zeroRun = impl().quantities.silenceLimit;
  impl().retireVoices();
  EXPECT_TRUE(impl().voices.empty());
}

TEST(CuePlayback, WrongKindWrongIsaAndAMissingFileAreLoggedAndTheSystemKeepsRunning) {
  CueAssets assets;
  vastrel::test::SdlLogCapture log;
  // An audio-file id played on a chiptune system, a chiptune registered with the extra fields 1
  // and true that this Game Boy system rejects as another ISA, and a file never written each fail
  // with their own message.
  const AudioId file = registerAudioFile({"sounds/clip.brr", {}, std::nullopt});
  const AudioId snesTune = registerChiptune({"sounds/tone.asm", {}, ImageStorage::Disk, 1, true});
  const AudioId missing = registerChiptune({"sounds/missing.asm", {}, ImageStorage::Disk});
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = system(AudioSystemKind::Chiptune, captured);
  audio->play(file);
  audio->play(snesTune);
  audio->play(missing);
  // The registry's size is one past the last id, and the comparison below expects no message for
  // this play.
  audio->play(static_cast<AudioId>(AudioRegistry::instance().size()));  // ignored
  ASSERT_TRUE(eventually([&] { return log.entries().size() >= 3; }));
  const std::string prefix = "travune: AudioSystem: a command could not be applied: ";
  EXPECT_EQ(
      messages(log),
      (std::vector<std::string>{
          prefix + "AudioSystem::play: this audio was registered for a different backend "
                   "(chiptune vs PCM) than this audio system — it cannot play here",
          prefix + "AudioSystem::play: this chiptune was registered for a different ISA than this "
                   "audio system's VM — it cannot run here",
          prefix + "AudioSystem::play: cannot open audio .asm file: " +
              assets.path("sounds/missing.asm").string(),
      }));

  // A valid cue played afterwards must still sound; 24000 frames, half a second, is enough to
  // measure the tone.
  audio->play(toneCue());
  ASSERT_TRUE(eventually([&] { return captured->size() > 24000; }));
  EXPECT_TRUE(vastrel::test::toneFrequency(captured->snapshot(), 0).has_value());
}

// A BRR file of two blocks: a ramp up, then a ramp down.
std::vector<std::uint8_t> brrRamp() {
  // Two nine-byte blocks with header 0xB0, shift 11 and no filter, give 32 samples, which become
  // 48 frames at 48000 Hz.
  return {0xB0, 0x01, 0x23, 0x45, 0x67, 0x76, 0x54, 0x32, 0x10,
          0xB0, 0xFE, 0xDC, 0xBA, 0x98, 0x89, 0xAB, 0xCD, 0xEF};
}

// The stream a PCM system gives for one clip: the clip, its last frame
// once more at full level, then that frame fading over 383 frames.
std::vector<AudioFrame> clipThenFade(const std::vector<AudioFrame>& clip) {
  std::vector<AudioFrame> expected = clip;
  const AudioFrame last = clip.back();
  // remaining runs from 384 down to 1, adding 384 frames: the first at full level (384/384), then
  // 383 falling ones ending at 1/384; integer division truncates toward zero for negative samples
  // too.
  for (int remaining = 384; remaining >= 1; --remaining) {
    expected.push_back({static_cast<std::int16_t>(last.left * remaining / 384),
                        static_cast<std::int16_t>(last.right * remaining / 384)});
  }
  return expected;
}

void expectStream(const std::shared_ptr<CapturedAudio>& captured,
                  const std::vector<AudioFrame>& expected) {
  // Waiting for 1000 frames beyond the expected ones makes the second loop also check some
  // trailing output, all of which must be silence.
  ASSERT_TRUE(eventually([&] { return captured->size() >= expected.size() + 1000; }));
  const std::vector<AudioFrame> frames = captured->snapshot();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(frames[i], expected[i]) << "frame " << i;
  }
  for (std::size_t i = expected.size(); i < frames.size(); ++i) {
    ASSERT_EQ(frames[i], AudioFrame{}) << "frame " << i << " after the fade";
  }
}

TEST(CuePlayback, APcmSystemPlaysABrrFileFrameExactlyThenHoldsAndFadesItsLastFrame) {
  CueAssets assets;
  const std::vector<std::uint8_t> bytes = brrRamp();
  assets.write("sounds/ramp.brr", std::string(bytes.begin(), bytes.end()));
  const AudioId ramp = registerAudioFile({"sounds/ramp.brr", {}, std::nullopt});
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = system(AudioSystemKind::Pcm, captured);
  audio->play(ramp);
  // The expected clip comes from the same converter at the system's 48000 Hz rate.
  const std::vector<AudioFrame> clip = convertBrrClip(bytes.data(), bytes.size(), 48000);
  ASSERT_EQ(clip.size(), 48U);
  expectStream(captured, clipThenFade(clip));
  ASSERT_TRUE(eventually([&] { return !AudioSystemProbe(*audio).active(); }));
}

TEST(CuePlayback, APcmSystemPlaysAClipFromTheDecoderHook) {
  std::vector<std::uint8_t> seenBytes;
  std::uint32_t seenRate = 0;
  std::vector<AudioFrame> clip;
  for (int i = 1; i <= 600; ++i) {
    clip.push_back({static_cast<std::int16_t>(i * 50), static_cast<std::int16_t>(-i * 40)});
  }
  // The hook records the bytes and rate it was given and returns the 600-frame ramp, which left
  // rises to 30000 and right falls to -24000.
  setPcmDecoder([&](std::span<const std::uint8_t> bytes, std::uint32_t rate) {
    seenBytes.assign(bytes.begin(), bytes.end());
    seenRate = rate;
    return clip;
  });
  const AudioId hooked = registerAudioFile({"sounds/clip.ogg", {9, 8, 7}, std::nullopt});
  auto captured = std::make_shared<CapturedAudio>();
  {
    auto audio = system(AudioSystemKind::Pcm, captured);
    audio->play(hooked);
    expectStream(captured, clipThenFade(clip));
  }
  // Resetting the hook leaves later tests with no decoder set.
  setPcmDecoder({});
  EXPECT_EQ(seenBytes, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(seenRate, 48000U);
}

TEST(CuePlayback, WithoutADecoderHookOrAFileAPlayIsLoggedAndDropped) {
  CueAssets assets;
  vastrel::test::SdlLogCapture log;
  // Registered with bytes, but with no decoder hook set it cannot be decoded; the .brr path names
  // a file that is never written.
  const AudioId hooked = registerAudioFile({"sounds/clip.ogg", {9, 8, 7}, std::nullopt});
  const AudioId absent = registerAudioFile({"sounds/absent.brr", {}, std::nullopt});
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = system(AudioSystemKind::Pcm, captured);
  audio->play(hooked);
  audio->play(absent);
  ASSERT_TRUE(eventually([&] { return log.entries().size() >= 2; }));
  const std::string prefix = "travune: AudioSystem: a command could not be applied: ";
  EXPECT_EQ(messages(log),
            (std::vector<std::string>{
                prefix + "AudioSystem::play: PCM decoder is not linked — no audio file was "
                         "registered",
                prefix + "AudioSystem::play: cannot open audio file: " +
                    assets.path("sounds/absent.brr").string(),
            }));
  // Neither failure leaves a voice, and nothing at all reaches the sink.
  EXPECT_FALSE(AudioSystemProbe(*audio).active());
  EXPECT_EQ(captured->size(), 0U);
}

TEST(CuePlayback, StopAllFadesCuesButNotResidentDrivers) {
  auto captured = std::make_shared<CapturedAudio>();
  // A PCM system gets an empty backend factory; the two voices below are built by hand over one
  // long constant clip, the second one hosted.
  AudioSystem::Impl impl(BackendFactory{}, AudioSystemKind::Pcm,
                         std::make_unique<CapturingAudioSink>(captured), VMPlatform::GameBoy, 48000,
                         EngineTiming{});
  auto clip = std::make_shared<const Clip>(100000, AudioFrame{1000, 1000});
  for (const bool hosted : {false, true}) {
    impl.voices.push_back(std::make_unique<AudioSystem::Impl::Voice>(0, 1, 2));
    impl.voices.back()->clip = clip;
    impl.voices.back()->hosted = hosted;
  }
  AudioCommand stopAll;
  stopAll.kind = AudioCommand::StopAll;
  // StopAll starts the 384-frame fade on the plain voice and leaves the hosted one, which the test
  // name calls a resident driver, untouched.
  impl.applyCommand(stopAll);
  EXPECT_TRUE(impl.voices[0]->finishing);
  EXPECT_EQ(impl.voices[0]->fadeRemaining, 384U);
  EXPECT_FALSE(impl.voices[1]->finishing);
}

}  // namespace
}  // namespace travune
