#include "engine/audio/audio_system.hpp"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_test_helpers.hpp"
#include "engine/asset_root.hpp"
#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/audio_system_probe.hpp"
#include "engine/audio/hosted_driver.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/sdl_log_capture.hpp"
#include "support/sound_driver_assets.hpp"

namespace travune {
namespace {

using vastrel::test::CapturedAudio;
using vastrel::test::CapturingAudioSink;
using vastrel::test::eventually;
using vastrel::test::toneFrequency;

// The slots a game declares for its sound driver.
struct SoundSlots {
  std::optional<unsigned char> pause;
  std::optional<unsigned char> effect;
  std::optional<unsigned char> status;
  std::optional<unsigned char> topOut;
  std::optional<unsigned char> noise;
  std::optional<unsigned char> demo;
};
constexpr std::uint32_t kEffectSlot = 1;
constexpr std::size_t kStatusSlot = 2;
constexpr std::uint32_t kNoiseSlot = 4;
const char* const kDriverName = vastrel::test::kSoundDriverAsset;

Gesture callOf(std::uint32_t entry) {
  Gesture gesture;
  gesture.kind = Gesture::kCall;
  gesture.entry = entry;
  gesture.target = vm::kRegA;
  return gesture;
}

// Where the fixture driver's image and boot routine go, and its entries.
DriverManifest fixtureManifest() {
  DriverManifest manifest;
  manifest.parts.emplace_back(DriverImageRef{0x6480, kDriverName, ImageStorage::Disk});
  manifest.parts.emplace_back(DriverImageRef{0x6000, "src/vm/audio_boot.asm", ImageStorage::Embed});
  manifest.tickEntry = 0x7FF0;
  manifest.stackTop = 0xCFFF;
  manifest.init = callOf(0x6000);
  return manifest;
}

// Music as the game plays it: the tune's number written to $DFE8.
DriverVerbs musicVerb() {
  Gesture music;
  music.kind = Gesture::kWrite;
  music.target = 0xDFE8;
  music.width = 1;
  DriverVerbs verbs;
  verbs.play.music = music;
  return verbs;
}

// The game's declaration of its driver, registered once per process.
AudioId soundDriver() {
  static const AudioId id = [] {
    DriverVerbs verbs = musicVerb();
    verbs.stop = callOf(0x7FF3);
    // A class-1 verb no machine accepts: storing 9 bytes at once.
    Gesture broken;
    broken.target = 0xC000;
    broken.width = 9;
    verbs.play.class1 = broken;
    return registerDriver(fixtureManifest(), verbs,
                          slots(slot(&SoundSlots::pause, 0xDF7F, SlotDirection::WriteOnly),
                                slot(&SoundSlots::effect, 0xDFE0, SlotDirection::WriteOnly),
                                slot(&SoundSlots::status, 0xDFE9, SlotDirection::ReadOnly),
                                slot(&SoundSlots::topOut, 0xDFF0, SlotDirection::ReadWrite),
                                slot(&SoundSlots::noise, 0xDFF8, SlotDirection::WriteOnly),
                                slot(&SoundSlots::demo, 0xFFE4, SlotDirection::WriteOnly)));
  }();
  return id;
}

// A second registration of the same driver with nothing but its music verb:
// hosted beside the first, it keeps the stream flowing, silent while it
// plays nothing.
AudioId companionDriver() {
  static const AudioId id =
      registerDriver(fixtureManifest(), musicVerb(),
                     slots(slot(&SoundSlots::status, 0xDFE9, SlotDirection::ReadOnly)));
  return id;
}

using DriverAssets = vastrel::test::SoundDriverAssets;

std::unique_ptr<AudioSystem> chiptuneSystem(const std::shared_ptr<CapturedAudio>& captured,
                                            BackendFactory factory = vm::makeGameBoyBackend) {
  return std::make_unique<AudioSystem>(std::move(factory), AudioSystemKind::Chiptune,
                                       std::make_unique<CapturingAudioSink>(captured),
                                       VMPlatform::GameBoy, 48000, EngineTiming{});
}

std::uint64_t statusOf(const AudioSystem& audio) {
  const std::vector<std::uint64_t> values = audio.readDriverSlots(soundDriver());
  return values.size() > kStatusSlot ? values[kStatusSlot] : 0;
}

TEST(AudioSystem, DerivesItsQuantitiesFromTheRateAndTheMachineClock) {
  const AudioQuantities gameBoy = AudioQuantities::derive(
      48000, vm::BackendTiming{4194304, 1, 70224}, AudioSystemKind::Chiptune);
  EXPECT_EQ(gameBoy.fillTarget, 2400U);
  EXPECT_EQ(gameBoy.lowWater, 1200U);
  EXPECT_EQ(gameBoy.silenceLimit, 12000U);
  EXPECT_EQ(gameBoy.fadeFrames, 384U);
  EXPECT_EQ(gameBoy.quantum, 70224U);
  EXPECT_EQ(gameBoy.framesPerTick, 803U);
  EXPECT_EQ(gameBoy.mainRingFrames, 16384U);
  EXPECT_EQ(gameBoy.voiceRingFrames, 4096U);

  const AudioQuantities untimed =
      AudioQuantities::derive(48000, std::nullopt, AudioSystemKind::Chiptune);
  EXPECT_EQ(untimed.quantum, 0U);
  EXPECT_EQ(untimed.framesPerTick, 1U);
  EXPECT_EQ(untimed.voiceRingFrames, 4096U);
}

TEST(AudioSystem, LearnsTheGameBoyTimingFromItsBackend) {
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured);
  const AudioSystemProbe probe(*audio);
  EXPECT_EQ(probe.quantities().quantum, 70224U);
  EXPECT_EQ(probe.quantities().framesPerTick, 803U);
  EXPECT_EQ(captured->rate, 48000U);
  EXPECT_EQ(captured->channels, 2U);
}

// Whether a caller can take the inside that the system's threads share.
template <class T>
concept HandsOutItsInside = requires(T& system) {
  system.impl();
};

// The engine's tests go through AudioSystemProbe.
static_assert(!HandsOutItsInside<AudioSystem>,
              "AudioSystem hands the inside its threads share to a caller");

TEST(AudioSystem, RefusesAnAudioUnitTheBackendHasNotAndAnUnknownKind) {
  auto captured = std::make_shared<CapturedAudio>();
  try {
    AudioSystem(vm::makeGameBoyBackend, AudioSystemKind::HostedAudioUnit,
                std::make_unique<CapturingAudioSink>(captured), VMPlatform::GameBoy, 48000,
                EngineTiming{});
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "this core's audio is not a unit of its own");
  }
  EXPECT_THROW(AudioSystem(vm::makeGameBoyBackend, static_cast<AudioSystemKind>(2),
                           std::make_unique<CapturingAudioSink>(captured), VMPlatform::GameBoy,
                           48000, EngineTiming{}),
               std::invalid_argument);
  EXPECT_EQ(captured->opens, 0) << "nothing was opened";
}

TEST(AudioSystem, WithoutVoicesEveryPullComesBackEmpty) {
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured, {});
  // The sink pulls all the while; no pull returns a frame.
  ASSERT_TRUE(eventually([&] { return captured->pulls.load() >= 100; })) << "the sink pulls";
  EXPECT_EQ(captured->size(), 0U);
  EXPECT_TRUE(audio->readDriverSlots(soundDriver()).empty());
  EXPECT_TRUE(audio->readDriverSlots(100000).empty());
}

TEST(AudioSystem, HostingTwiceOrAnUnknownIdIsRefused) {
  DriverAssets assets(true);
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured);
  audio->hostResident(soundDriver(), 6);
  EXPECT_EQ(audio->readDriverSlots(soundDriver()), std::vector<std::uint64_t>(6, 0));
  try {
    audio->hostResident(soundDriver(), 6);
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "AudioSystem::host: this driver is already hosted on this system (one resident "
                 "machine per registration per system)");
  }
  EXPECT_THROW(audio->hostResident(static_cast<AudioId>(AudioRegistry::instance().size()), 1),
               std::invalid_argument);
}

// The whole road: hosting, verbs and slot writes through the command ring,
// the driver on its own runner, the mix, and the sink's pull at 48 kHz.
TEST(AudioSystem, PlaysTheHostedDriversToneAndPublishesItsStatus) {
  DriverAssets assets(true);
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured);
  const AudioId id = soundDriver();

  audio->hostResident(id, 6);
  ASSERT_EQ(audio->readDriverSlots(id), std::vector<std::uint64_t>(6, 0));

  // The next command adopts the voice; the music verb writes 3 to $DFE8.
  audio->writeDriverSlot(id, kNoiseSlot, 5);
  audio->playDriverVerb(id, 0, 3);
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 1; })) << "the status byte rises";
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 0; })) << "and falls when the tune ends";
  EXPECT_EQ(audio->readDriverSlots(id)[kNoiseSlot], 0U) << "the driver took the noise request";

  const std::vector<AudioFrame> tune = captured->snapshot();
  const std::optional<double> hz = toneFrequency(tune, 0);
  ASSERT_TRUE(hz.has_value()) << "the tune is in the stream";
  EXPECT_NEAR(*hz, vastrel::test::kTuneHz, vastrel::test::kTuneHz * 0.02);

  // A slot write: the effect byte gives a short blip at 1024 Hz. The stream
  // runs up to 50 ms behind the driver, so let the tune's tail pass first.
  const std::size_t tuneEnd = captured->size();
  ASSERT_TRUE(eventually([&] { return captured->size() > tuneEnd + 9600; }));
  const std::size_t beforeBlip = captured->size();
  audio->writeDriverSlot(id, kEffectSlot, 1);
  ASSERT_TRUE(eventually([&] { return captured->size() > beforeBlip + 48000; }));
  const std::optional<double> blip = toneFrequency(captured->snapshot(), beforeBlip, 1200);
  ASSERT_TRUE(blip.has_value());
  EXPECT_NEAR(*blip, 1024.0, 1024.0 * 0.03);

  // Stop cuts the tune short; restart and play start it again.
  audio->playDriverVerb(id, 7, 1);  // any class but 1 and 2 is the music verb
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 1; }));
  audio->stopDriver(id);
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 0; }));
  audio->restartDriver(id);
  audio->playDriverVerb(id, 0, 2);
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 1; }));

  audio.reset();
  EXPECT_EQ(captured->closes, 1);
  EXPECT_EQ(captured->pullsWhileClosed.load(), 0U);
}

// A driver hosted while the production pass that found nothing to adopt is
// still running (as the game hosts its driver right after making the
// system, while the first pass runs) is adopted and plays all the same.
TEST(AudioSystem, ADriverHostedWhileAPassThatAdoptedNothingEndsStillPlays) {
  DriverAssets assets(true);
  auto captured = std::make_shared<CapturedAudio>();
  const AudioId id = soundDriver();

  // The first pass that gets here holds the production thread until the
  // test has hosted the driver; later passes go straight on.
  std::atomic<bool> reached{false};
  std::promise<void> held;
  std::promise<void> hosted;
  const std::shared_future<void> hostedDone = hosted.get_future().share();
  const std::function<void()> hook = [&] {
    if (reached.exchange(true)) return;
    held.set_value();
    hostedDone.wait();
  };

  auto audio = chiptuneSystem(captured);
  AudioSystemProbe(*audio).callAfterDrain(&hook);
  audio->stopDriver(id);  // a pass, in case the first one has ended already
  held.get_future().wait();
  audio->hostResident(id, 6);
  hosted.set_value();

  audio->playDriverVerb(id, 0, 3);
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 1; })) << "the tune starts";
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 0; })) << "and plays to its end";
  const std::optional<double> hz = toneFrequency(captured->snapshot(), 0);
  ASSERT_TRUE(hz.has_value()) << "the tune is in the stream";
  EXPECT_NEAR(*hz, vastrel::test::kTuneHz, vastrel::test::kTuneHz * 0.02);
}

TEST(AudioSystem, AHostedDriverHandleWritesEngagedSlotsAndReadsBackPublishedOnes) {
  DriverAssets assets(true);
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured);
  HostedDriver<SoundSlots> driver = audio->host<SoundSlots>(soundDriver());
  EXPECT_EQ(driver.readBack().status, 0) << "published zeros before the first tick";

  SoundSlots readOnly;
  readOnly.effect = 1;
  readOnly.status = 1;
  try {
    driver.slots(readOnly);
    FAIL() << "accepted";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "HostedDriver::slots: a Read-only slot cannot be written");
  }

  driver.restart();
  driver.playMusic(3);
  SoundSlots requests;
  requests.effect = 1;
  driver.slots(requests);
  ASSERT_TRUE(eventually([&] { return driver.readBack().status == 1; }));
  const SoundSlots back = driver.readBack();
  EXPECT_FALSE(back.effect.has_value()) << "write-only slots are not read back";
  EXPECT_EQ(back.topOut, 0) << "read-write slots are";
  driver.stop();
  ASSERT_TRUE(eventually([&] { return driver.readBack().status == 0; }));

  EXPECT_THROW(audio->host<SoundSlots>(static_cast<AudioId>(AudioRegistry::instance().size())),
               std::invalid_argument);
}

// The same road through the real SDL sink, on SDL's dummy device (which
// consumes sound in real time without a sound card).
TEST(AudioSystem, PlaysThroughTheSdlSinkOnTheDummyDevice) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
  {
    DriverAssets assets(true);
    AudioSystem audio(vm::makeGameBoyBackend, AudioSystemKind::Chiptune, VMPlatform::GameBoy, 48000,
                      EngineTiming{});
    audio.hostResident(soundDriver(), 6);
    audio.playDriverVerb(soundDriver(), 0, 3);
    ASSERT_TRUE(eventually([&] { return statusOf(audio) == 1; }));
    audio.stopDriver(soundDriver());
    ASSERT_TRUE(eventually([&] { return statusOf(audio) == 0; }));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(AudioSystem, AMissingDriverImageIsLoggedAndTheRestKeepsRunning) {
  DriverAssets assets(false);
  vastrel::test::SdlLogCapture log;
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured);
  const AudioId id = soundDriver();
  audio->hostResident(id, 6);
  audio->playDriverVerb(id, 0, 3);
  const std::string expected = "travune: AudioSystem: the hosted driver " + std::to_string(id) +
                               " cannot play and stays silent: AudioSystem::host: cannot open "
                               "driver image file: " +
                               (assets.path() / kDriverName).string();
  ASSERT_TRUE(eventually([&] { return !log.entries().empty(); }));
  audio->playDriverVerb(id, 0, 3);
  audio->writeDriverSlot(id, kEffectSlot, 1);
  // Once taken, the commands are applied before the production thread ends.
  ASSERT_TRUE(eventually([&] { return !AudioSystemProbe(*audio).commandsWaiting(); }));
  EXPECT_EQ(audio->readDriverSlots(id), std::vector<std::uint64_t>(6, 0));
  audio.reset();
  std::vector<std::string> messages;
  for (const auto& entry : log.entries()) messages.push_back(entry.message);
  EXPECT_EQ(messages, std::vector<std::string>{expected}) << "logged once";
}

TEST(AudioSystem, ADriverThatFailsIsSilencedRetiredAndReadsAsZeros) {
  DriverAssets assets(true);
  vastrel::test::SdlLogCapture log;
  auto captured = std::make_shared<CapturedAudio>();
  auto audio = chiptuneSystem(captured);
  const AudioId id = soundDriver();
  audio->hostResident(id, 6);
  audio->playDriverVerb(id, 0, 3);
  ASSERT_TRUE(eventually([&] { return statusOf(*audio) == 1; }));

  audio->playDriverVerb(id, 1, 0);  // the broken verb fails inside the driver's tick
  ASSERT_TRUE(eventually([&] { return !log.entries().empty(); }));
  EXPECT_EQ(audio->readDriverSlots(id), std::vector<std::uint64_t>(6, 0))
      << "a dead driver's status does not hold the game";
  const std::string message = log.entries().front().message;
  EXPECT_EQ(message.rfind("travune: AudioSystem: the hosted driver " + std::to_string(id) +
                              " stopped and is silenced: writeValue",
                          0),
            0U)
      << message;

  // The voice is retired: nothing plays any more.
  ASSERT_TRUE(eventually([&] { return !AudioSystemProbe(*audio).active(); }));

  // Commands for the retired voice are dropped; the stream goes quiet. A
  // silent companion keeps frames coming, so there is a stream to hear it
  // in; what the dead voice had made before it was retired has passed by
  // the first 4096 frames.
  const std::size_t later = captured->size();
  audio->hostResident(companionDriver(), 1);
  audio->playDriverVerb(id, 0, 3);
  constexpr std::size_t kPassed = 4096;
  ASSERT_TRUE(eventually([&] { return captured->size() > later + kPassed + 48000; }))
      << "the companion's stream flows";
  const std::vector<AudioFrame> frames = captured->snapshot();
  ASSERT_GT(frames.size(), later + kPassed);
  for (std::size_t i = later + kPassed; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i], AudioFrame{}) << i;
  }
  EXPECT_EQ(statusOf(*audio), 0U);
  audio.reset();
  EXPECT_EQ(log.entries().size(), 1U) << "logged once";
}

}  // namespace
}  // namespace travune
