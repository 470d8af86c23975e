/*
 * Hosts the game's sound driver on a Game Boy chiptune audio system and feeds it the game
 * context's sound requests once a frame. soundDriverRegistration declares the driver once: its
 * image, boot routine, entries, verbs and the slots built from soundDriverSlotTable.
 * HostedSoundDriver posts commands to that driver through the audio system, while a SoundSystem
 * built on a bare SoundDriverPort has no audio system at all. Each tick sends the demo kind when
 * it changes, then restart, stop and music, then the remaining slot requests, and finally clears
 * the request bytes. installSoundTick makes that tick the dispatcher's frame hook.
 */
#include "game/sound_system.hpp"

#include <stdexcept>
#include <utility>

#include "engine/audio/hosted_driver.hpp"
#include "engine/engine_timing.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/gesture.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/sound_driver_slots_table.hpp"

namespace vastrel::systems {
namespace {

using travune::SlotDirection;

// Both audio systems built here run at this rate.
constexpr std::uint32_t kSampleRate = 48000;

// The ROM's driver occupies 0x6480-0x7FFF; its boot routine sits below it.
constexpr std::uint32_t kDriverBase = 0x6480;
constexpr std::uint32_t kBootBase = 0x6000;
constexpr std::uint32_t kTickEntry = 0x7FF0;
// Called as the stop verb only. The init gesture calls the boot routine at kBootBase instead.
constexpr std::uint32_t kInitEntry = 0x7FF3;
constexpr std::uint32_t kStackTop = 0xCFFF;
constexpr std::uint32_t kMusicByte = 0xDFE8;
constexpr const char* kDriverImage = "assets/audio/default/sound_driver.bin";
constexpr const char* kBootRoutine = "src/vm/audio_boot.asm";

// A call gesture at entry, used for both the init gesture and the stop verb.
travune::Gesture callOf(std::uint32_t entry) {
  travune::Gesture gesture;
  gesture.kind = travune::Gesture::kCall;
  gesture.entry = entry;
  return gesture;
}

// The game's handle on the driver hosted on its audio system.
class HostedSoundDriver final : public SoundDriverPort {
 public:
  // Slot writes go through the audio system by the driver's id. Restart, stop, music and read-back
  // go through the HostedDriver handle.
  HostedSoundDriver(travune::AudioSystem& audio, travune::AudioId id)
      : audio_(&audio), driver_(audio.host<SoundDriverSlots>(id)) {}

  void writeSlot(std::uint32_t index, std::uint8_t value) override {
    audio_->writeDriverSlot(driver_.id(), index, value);
  }
  void restart() override { driver_.restart(); }
  void stop() override { driver_.stop(); }
  void playMusic(std::uint8_t value) override { driver_.playMusic(value); }
  SoundDriverSlots readBack() const override { return driver_.readBack(); }

 private:
  travune::AudioSystem* audio_;
  travune::HostedDriver<SoundDriverSlots> driver_;
};

std::unique_ptr<travune::AudioSystem> sdlAudio() {
  return std::make_unique<travune::AudioSystem>(
      travune::vm::makeGameBoyBackend, travune::AudioSystemKind::Chiptune,
      travune::VMPlatform::GameBoy, kSampleRate, travune::EngineTiming{});
}

std::unique_ptr<travune::AudioSystem> audioOn(std::unique_ptr<travune::AudioSink> sink) {
  // A null sink is refused before any audio system is created.
  if (!sink) {
    throw std::invalid_argument("SoundSystem: the audio sink is missing; pass a sink to play on");
  }
  return std::make_unique<travune::AudioSystem>(
      travune::vm::makeGameBoyBackend, travune::AudioSystemKind::Chiptune, std::move(sink),
      travune::VMPlatform::GameBoy, kSampleRate, travune::EngineTiming{});
}

// Zero means no request, so these four slots are never posted a zero byte.
void setIfRequested(std::optional<unsigned char>& slot, std::uint8_t request) {
  if (request != 0) {
    slot = request;
  }
}

}  // namespace

std::vector<travune::SlotBinding<SoundDriverSlots>> soundDriverSlotBindings() {
  std::vector<travune::SlotBinding<SoundDriverSlots>> bindings;
  // Bindings follow table order, so binding i is slot i. writeSlots relies on this when it posts
  // by index.
  bindings.reserve(soundDriverSlotTable.size());
  for (const SoundDriverSlotRow& row : soundDriverSlotTable) {
    bindings.push_back(travune::slot(row.member, row.address, row.direction));
  }
  return bindings;
}

travune::AudioId soundDriverRegistration() {
  // The static initialiser runs once, so registerDriver is called once however many SoundSystems
  // are built.
  static const travune::AudioId id = [] {
    travune::DriverManifest manifest;
    // The player's driver is extracted to disk; the boot routine is ours and
    // baked into the program.
    manifest.parts.emplace_back(
        travune::DriverImageRef{kDriverBase, kDriverImage, travune::ImageStorage::Disk});
    manifest.parts.emplace_back(
        travune::DriverImageRef{kBootBase, kBootRoutine, travune::ImageStorage::Embed});
    manifest.tickEntry = kTickEntry;
    manifest.stackTop = kStackTop;
    manifest.init = callOf(kBootBase);

    travune::DriverVerbs verbs;
    travune::Gesture music;
    music.kind = travune::Gesture::kWrite;
    music.target = kMusicByte;
    music.width = 1;
    verbs.play.music = music;
    verbs.stop = callOf(kInitEntry);

    return travune::registerDriver(manifest, verbs, soundDriverSlotBindings());
  }();
  return id;
}

SoundSystem::SoundSystem() : SoundSystem(sdlAudio()) {}

SoundSystem::SoundSystem(std::unique_ptr<travune::AudioSink> sink)
    : SoundSystem(audioOn(std::move(sink))) {}

// slots_ and audio_ are initialised before driver_ in declaration order, so *audio_ already exists
// when the driver is hosted.
SoundSystem::SoundSystem(std::unique_ptr<travune::AudioSystem> audio)
    : slots_(soundDriverSlotBindings()),
      audio_(std::move(audio)),
      driver_(std::make_unique<HostedSoundDriver>(*audio_, soundDriverRegistration())) {}

// audio_ stays null on this path, so every command reaches only the given port.
SoundSystem::SoundSystem(std::unique_ptr<SoundDriverPort> port)
    : slots_(soundDriverSlotBindings()), driver_(std::move(port)) {
  if (!driver_) {
    throw std::invalid_argument("SoundSystem: the driver port is missing; pass a port to post to");
  }
}

SoundSystem::~SoundSystem() = default;

void SoundSystem::tick(GameContext& ctx) {
  SoundDriverSlots demo;
  // The first tick always writes the demo kind, because sentDemoKind_ starts empty. After that,
  // the kind is written only when it changes.
  if (sentDemoKind_ != ctx.demoKind) {
    demo.demo = ctx.demoKind;
    sentDemoKind_ = ctx.demoKind;
  }

  // The request bytes are copied before anything is posted. The context fields are cleared at the
  // end whatever was posted.
  const std::uint8_t restart = ctx.restartRequest;
  const std::uint8_t stop = ctx.stopRequest;
  const std::uint8_t music = ctx.musicRequest;
  SoundDriverSlots requests;
  setIfRequested(requests.pause, ctx.pauseRequest);
  setIfRequested(requests.effect, ctx.effectRequest);
  setIfRequested(requests.topOut, ctx.topOutRequest);
  setIfRequested(requests.noise, ctx.noiseRequest);

  writeSlots(demo);
  // A restart before the music starts a tune on a freshly initialised
  // driver; a stop before the slots lets a top-out silence the tune and then
  // sound its effect.
  if (restart != 0) {
    driver_->restart();
  }
  if (stop != 0) {
    driver_->stop();
  }
  if (music != 0) {
    driver_->playMusic(music);
  }
  writeSlots(requests);

  // Cleared unconditionally, so each request is acted on in exactly one tick. demoKind is not a
  // request and is left as it is.
  ctx.musicRequest = 0;
  ctx.effectRequest = 0;
  ctx.noiseRequest = 0;
  ctx.topOutRequest = 0;
  ctx.stopRequest = 0;
  ctx.restartRequest = 0;
  ctx.pauseRequest = 0;
}

std::optional<unsigned char> SoundSystem::readStatusSlot() const {
  const std::optional<unsigned char> status = driver_->readBack().status;
  // A published 0 and nothing published are both reported as empty.
  if (status && *status != 0) {
    return status;
  }
  return std::nullopt;
}

void SoundSystem::writeSlots(const SoundDriverSlots& values) {
  // Checked before anything is posted, so a refused set posts nothing.
  std::uint64_t value = 0;
  // Only status is read-only in the slot table, so any set with status engaged throws.
  for (const travune::SlotBinding<SoundDriverSlots>& binding : slots_) {
    if (binding.accessors.read(&values, value) && binding.direction == SlotDirection::ReadOnly) {
      throw std::logic_error("HostedDriver::slots: a Read-only slot cannot be written");
    }
  }
  // Position i in slots_ is the slot index given to writeSlot, and the read value is narrowed to
  // one byte.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].accessors.read(&values, value)) {
      driver_->writeSlot(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(value));
    }
  }
}

void installSoundTick(GameStateDispatcher& dispatcher, SoundSystem& sound, GameContext& ctx) {
  // Captures raw pointers, and the assignment replaces any frame hook set before.
  dispatcher.frameHook = [sound = &sound, ctx = &ctx] { sound->tick(*ctx); };
}

}  // namespace vastrel::systems
