/*
 * Drives SoundSystem through a recording driver and checks what each frame's tick posts: the demo
 * kind when it changes, then the non-zero request bytes of the GameContext in the driver's order,
 * after which those seven bytes are zeroed. RecordingSoundDriver writes each post as a text line
 * into a SoundDriverLog shared with the fixture, which reads the lines back with take() and sets
 * the published status that readStatusSlot reports. The other tests cover the refusal of empty
 * pointers, the once-only driver registration and its slot bindings, and two runs that play real
 * tunes and poll the status slot, on a capturing sink and on SDL's dummy device.
 */
#include "game/sound_system.hpp"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_registry.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "support/capturing_audio_sink.hpp"
#include "support/recording_sound_driver.hpp"
#include "support/sound_driver_assets.hpp"

namespace vastrel::systems {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using travune::SlotDirection;
using vastrel::test::RecordingSoundDriver;
using vastrel::test::SoundDriverLog;

// This frame's request bytes, in the order the context lists them.
struct Requests {
  // A zero byte means no request: an all-zero frame posts nothing, while any non-zero value, 0xFF
  // included, is posted.
  std::uint8_t music = 0;
  std::uint8_t effect = 0;
  std::uint8_t noise = 0;
  std::uint8_t topOut = 0;
  std::uint8_t stop = 0;
  std::uint8_t restart = 0;
  std::uint8_t pause = 0;
};

// Writes all seven fields, zeros included, so a frame carries exactly the listed requests; an
// empty Requests zeroes them, which is what tick is expected to leave behind.
void put(GameContext& ctx, const Requests& requests) {
  ctx.musicRequest = requests.music;
  ctx.effectRequest = requests.effect;
  ctx.noiseRequest = requests.noise;
  ctx.topOutRequest = requests.topOut;
  ctx.stopRequest = requests.stop;
  ctx.restartRequest = requests.restart;
  ctx.pauseRequest = requests.pause;
}

class SoundTick : public testing::Test {
 protected:
  // Shared with the driver, so the fixture can still read the posts after the driver's ownership
  // has passed into the SoundSystem.
  std::shared_ptr<SoundDriverLog> log = std::make_shared<SoundDriverLog>();
  SoundSystem sound{std::make_unique<RecordingSoundDriver>(log)};
  std::unique_ptr<GameContext> ctx = std::make_unique<GameContext>();
};

TEST_F(SoundTick, PostsEachFramesRequestsInTheDriversOrder) {
  struct Frame {
    const char* what;
    std::uint8_t demoKind;
    Requests requests;
    std::vector<std::string> posts;
  };
  // One SoundSystem runs the rows in turn, so each row depends on the demo kind sent before it.
  // The driver's order is a changed demo kind to slot 5, then restart, stop, music, and slots 0,
  // 1, 3 and 4 for pause, effect, top-out and noise, whatever order Requests lists them in.
  const Frame frames[] = {
      {"the first frame sends the demo kind even when it is 0", 0, {}, {"slot 5 = 0x00"}},
      {"a frame without requests sends nothing", 0, {}, {}},
      {"a new demo kind is sent", 2, {}, {"slot 5 = 0x02"}},
      {"the same kind again is not", 2, {}, {}},
      {"every request at once",
       2,
       {.music = 3, .effect = 8, .noise = 4, .topOut = 2, .stop = 1, .restart = 1, .pause = 1},
       {"restart", "stop", "music 0x03", "slot 0 = 0x01", "slot 1 = 0x08", "slot 3 = 0x02",
        "slot 4 = 0x04"}},
      {"a changed demo kind goes before every request",
       1,
       {.music = 5, .stop = 1, .pause = 2},
       {"slot 5 = 0x01", "stop", "music 0x05", "slot 0 = 0x02"}},
      {"0xFF is music like any other value", 1, {.music = 0xFF}, {"music 0xFF"}},
      {"top-out: the stop silences the tune before the effect",
       1,
       {.effect = 0x0E, .topOut = 2, .stop = 1},
       {"stop", "slot 1 = 0x0E", "slot 3 = 0x02"}},
      {"back to no demo", 0, {.noise = 3}, {"slot 5 = 0x00", "slot 4 = 0x03"}},
  };
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.what);
    ctx->demoKind = frame.demoKind;
    put(*ctx, frame.requests);
    sound.tick(*ctx);
    // take() drains the log; a row expecting nothing right after a row that posted shows it.
    EXPECT_EQ(log->take(), frame.posts);
    // The remembered kind stays put on frames that post none, because the kind did not change.
    EXPECT_EQ(sound.sentDemoKind(), frame.demoKind);
  }
}

TEST_F(SoundTick, ClearsTheSevenRequestBytesAndNothingElse) {
  makeDefaultGameContext(*ctx);
  ctx->demoKind = 1;
  put(*ctx,
      {.music = 1, .effect = 2, .noise = 3, .topOut = 4, .stop = 5, .restart = 6, .pause = 7});
  // Copied before the tick with only the request fields zeroed, so the demo kind stays 1 and every
  // other default is kept.
  auto expected = std::make_unique<GameContext>(*ctx);
  put(*expected, {});

  sound.tick(*ctx);
  EXPECT_EQ(std::memcmp(ctx.get(), expected.get(), sizeof(GameContext)), 0);
}

// Nothing has been sent yet, which is why the first tick posts the demo kind even when it is 0.
TEST_F(SoundTick, HasSentNoDemoKindBeforeTheFirstFrame) {
  EXPECT_EQ(sound.sentDemoKind(), std::nullopt);
  EXPECT_THAT(log->posts, IsEmpty());
}

TEST_F(SoundTick, RunsAsTheDispatchersFrameHookAfterTheStatesHandler) {
  GameStateDispatcher dispatcher;
  // The state handler runs first and raises an effect request in the same frame; the sound tick,
  // as the frame hook, must still see it, post it and clear it.
  dispatcher.on(0x07, [&](GameContext& c) {
    log->posts.emplace_back("handler");
    c.effectRequest = 1;
  });
  installSoundTick(dispatcher, sound, *ctx);
  ctx->state = 0x07;
  dispatcher.tick(*ctx, 0);
  EXPECT_THAT(log->take(), ElementsAre("handler", "slot 5 = 0x00", "slot 1 = 0x01"));
  EXPECT_EQ(ctx->effectRequest, 0);
}

TEST_F(SoundTick, TheStatusIsOnlyANonZeroPublishedByte) {
  const struct {
    std::optional<unsigned char> published;
    std::optional<unsigned char> status;
  } cases[] = {{std::nullopt, std::nullopt}, {0, std::nullopt}, {1, 1}, {0x80, 0x80}};
  for (const auto& c : cases) {
    log->published.status = c.published;
    EXPECT_EQ(sound.readStatusSlot(), c.status);
  }
}

TEST(SoundSystemConstruction, RefusesAMissingPortOrSink) {
  try {
    // An empty pointer to either kind of output throws std::invalid_argument with a message naming
    // the missing piece.
    SoundSystem sound{std::unique_ptr<SoundDriverPort>()};
    FAIL() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "SoundSystem: the driver port is missing; pass a port to post to");
  }
  try {
    SoundSystem sound{std::unique_ptr<travune::AudioSink>()};
    FAIL() << "accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "SoundSystem: the audio sink is missing; pass a sink to play on");
  }
}

// The addresses, widths and entries are what the hosted game's driver
// expects; the rest of its behaviour is its own.
TEST(SoundDriverRegistration, DeclaresTheDriverOnceWithItsPlacesAndEntries) {
  // A second call returns the same id, so the driver enters the registry once however often it is
  // asked.
  const travune::AudioId id = soundDriverRegistration();
  EXPECT_EQ(soundDriverRegistration(), id);
  const travune::AudioRegistration& entry = travune::AudioRegistry::at(id);
  EXPECT_EQ(entry.kind, travune::AudioKind::HostedDriver);
  ASSERT_TRUE(entry.driver.has_value());
  const travune::DriverRegistration& driver = *entry.driver;

  // A binary image loaded from disk and an assembled boot image embedded in the program; the init
  // call below goes to 0x6000, the embedded image's base.
  ASSERT_EQ(driver.images.size(), 2U);
  EXPECT_EQ(driver.images[0].base, 0x6480U);
  EXPECT_EQ(driver.images[0].name, "assets/audio/default/sound_driver.bin");
  EXPECT_EQ(driver.images[0].storage, travune::ImageStorage::Disk);
  EXPECT_EQ(driver.images[1].base, 0x6000U);
  EXPECT_EQ(driver.images[1].name, "src/vm/audio_boot.asm");
  EXPECT_EQ(driver.images[1].storage, travune::ImageStorage::Embed);
  EXPECT_EQ(driver.mapper, 0);
  EXPECT_EQ(driver.tickEntry, 0x7FF0U);
  EXPECT_EQ(driver.stackTop, 0xCFFFU);

  ASSERT_TRUE(driver.init.has_value());
  EXPECT_EQ(driver.init->kind, travune::Gesture::kCall);
  EXPECT_EQ(driver.init->entry, 0x6000U);
  ASSERT_TRUE(driver.verbs.play.music.has_value());
  EXPECT_EQ(driver.verbs.play.music->kind, travune::Gesture::kWrite);
  EXPECT_EQ(driver.verbs.play.music->target, 0xDFE8U);
  EXPECT_EQ(driver.verbs.play.music->width, 1U);
  EXPECT_FALSE(driver.verbs.play.class1.has_value());
  EXPECT_FALSE(driver.verbs.play.class2.has_value());
  ASSERT_TRUE(driver.verbs.stop.has_value());
  EXPECT_EQ(driver.verbs.stop->kind, travune::Gesture::kCall);
  EXPECT_EQ(driver.verbs.stop->entry, 0x7FF3U);

  // Six one-byte slots in the member order of SoundDriverSlots checked below; the third, status,
  // is the only read-only one.
  EXPECT_THAT(driver.slots, ElementsAre(travune::SlotDecl{0xDF7F, 1, SlotDirection::WriteOnly},
                                        travune::SlotDecl{0xDFE0, 1, SlotDirection::WriteOnly},
                                        travune::SlotDecl{0xDFE9, 1, SlotDirection::ReadOnly},
                                        travune::SlotDecl{0xDFF0, 1, SlotDirection::ReadWrite},
                                        travune::SlotDecl{0xDFF8, 1, SlotDirection::WriteOnly},
                                        travune::SlotDecl{0xFFE4, 1, SlotDirection::WriteOnly}));
}

// Each slot binding reaches its own member of the slot record.
TEST(SoundDriverRegistration, EachSlotIsItsMemberOfTheSlotRecord) {
  const std::vector<travune::SlotBinding<SoundDriverSlots>> bindings = soundDriverSlotBindings();
  ASSERT_EQ(bindings.size(), 6U);
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    SCOPED_TRACE(i);
    SoundDriverSlots values;
    // Binding i writes 0x40 + i into a fresh record, whose members start empty: binding 2 must put
    // 0x42 in status and leave the other five empty.
    bindings[i].accessors.write(&values, 0x40 + i);
    const std::optional<unsigned char> members[] = {values.pause,  values.effect, values.status,
                                                    values.topOut, values.noise,  values.demo};
    for (std::size_t m = 0; m < 6; ++m) {
      EXPECT_EQ(members[m], m == i ? std::optional<unsigned char>(0x40 + i) : std::nullopt);
    }
  }
}

// Polls until the condition holds; gives up (and fails) after a long while,
// so a broken audio path fails instead of hanging.
template <class Condition>
bool eventually(Condition condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Plays a tune to its end, then one that a stop cuts short, through `sound`
// hosting the fixture driver (whose tune lasts 30 driver ticks).
void playTunesThrough(SoundSystem& sound) {
  auto ctx = std::make_unique<GameContext>();
  makeDefaultGameContext(*ctx);
  EXPECT_EQ(sound.readStatusSlot(), std::nullopt) << "nothing plays before the first frame";

  ctx->musicRequest = 3;
  sound.tick(*ctx);  // the default image's restart, then the tune
  // The tune plays in real time after tick returns, hence the polling: the status reads 1 while it
  // plays and nothing once it ends.
  ASSERT_TRUE(eventually([&] { return sound.readStatusSlot() == 1; })) << "the status rises";
  ASSERT_TRUE(eventually([&] { return !sound.readStatusSlot(); })) << "and falls with the tune";

  ctx->musicRequest = 5;
  sound.tick(*ctx);
  ASSERT_TRUE(eventually([&] { return sound.readStatusSlot() == 1; }));
  // The previous tick cleared musicRequest, so this frame carries only the stop and does not start
  // tune 5 again.
  ctx->stopRequest = 1;
  sound.tick(*ctx);
  ASSERT_TRUE(eventually([&] { return !sound.readStatusSlot(); })) << "a stop ends the tune";
}

TEST(SoundSystem, PlaysTheFixtureDriverOnACapturingSink) {
  vastrel::test::SoundDriverAssets assets;
  auto captured = std::make_shared<vastrel::test::CapturedAudio>();
  {
    SoundSystem sound{std::make_unique<vastrel::test::CapturingAudioSink>(captured)};
    playTunesThrough(sound);
  }
  EXPECT_EQ(captured->rate, 48000U);
  EXPECT_EQ(captured->channels, 2U);
  EXPECT_EQ(captured->closes, 1);
  const std::vector<travune::AudioFrame> frames = captured->snapshot();
  // Silence would leave every left sample at 0, so one non-zero sample shows the tunes got
  // through.
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const travune::AudioFrame& frame) {
    return frame.left != 0;
  })) << "the tunes reached the sink";
}

// The constructor without a sink plays on SDL's default device; SDL's dummy
// device consumes sound in real time without a sound card.
TEST(SoundSystem, PlaysThroughSdlOnTheDummyDevice) {
  // The override hint must be set before the audio subsystem starts so that the dummy driver is
  // chosen and no sound card is needed.
  SDL_SetHintWithPriority(SDL_HINT_AUDIO_DRIVER, "dummy", SDL_HINT_OVERRIDE);
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
  {
    vastrel::test::SoundDriverAssets assets;
    SoundSystem sound;
    playTunesThrough(sound);
  }
  // Runs only after the inner scope has destroyed the SoundSystem and its device.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace vastrel::systems
