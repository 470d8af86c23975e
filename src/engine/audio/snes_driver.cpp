/*
 * Builds and caches the SNES driver registration. It places three images at fixed bases and uses
 * the tick routine's base as its entry, with an init call into the uploader. Its verbs are a
 * one-byte music-request write with no fixed value and a stop write of 1, and it has two read-only
 * slots. snesDriverRegistration registers once under the mutex and returns that id afterwards;
 * registeredSnesDriver reports it without registering.
 */
#include "engine/audio/snes_driver.hpp"

#include <mutex>

#include "engine/audio/snes_sound_map.hpp"

namespace travune {

namespace {

constexpr std::uint32_t kUploaderBase = 0x8000;
constexpr std::uint32_t kTickBase = 0x8400;
constexpr std::uint32_t kSoundProgramBase = 0xA000;

struct Registration {
  std::mutex lock;
  std::optional<AudioId> id;
};

Registration& registration() {
  static Registration state;
  return state;
}

Gesture writeOf(std::uint32_t address, std::optional<std::uint64_t> value) {
  Gesture gesture;
  gesture.kind = Gesture::kWrite;
  gesture.target = address;
  gesture.width = 1;
  gesture.value = value;
  return gesture;
}

}  // namespace

// Default-constructed images, passed on unchanged.
SnesDriverImages builtInSnesDriverImages() {
  return {};
}

AudioId makeSnesDriverRegistration(const SnesDriverImages& images) {
  using audio::snesdriver::Slots;
  DriverBinding binding;
  binding.images = {{images.uploader, kUploaderBase},
                    {images.tickRoutine, kTickBase},
                    {images.soundProgram, kSoundProgramBase}};
  binding.mapper = 0;
  binding.tickEntry = kTickBase;
  Gesture init;
  init.kind = Gesture::kCall;
  init.target = 0;
  init.entry = kUploaderBase;
  init.width = 1;
  init.value = 0;
  binding.init = init;
  binding.snes = true;

  DriverVerbs verbs;
  verbs.play.music = writeOf(snes::kMusicRequest, std::nullopt);
  verbs.stop = writeOf(snes::kStopRequest, 1);
  return uploadDriver(binding, verbs,
                      slots(slot(&Slots::ended, snes::kEndFlags, SlotDirection::ReadOnly),
                            slot(&Slots::ticks, snes::kTickCounter, SlotDirection::ReadOnly)));
}

AudioId snesDriverRegistration() {
  return snesDriverRegistration(builtInSnesDriverImages());
}

// Once an id exists, the images given to later calls are ignored.
AudioId snesDriverRegistration(const SnesDriverImages& images) {
  Registration& state = registration();
  const std::lock_guard guard(state.lock);
  if (!state.id) {
    state.id = makeSnesDriverRegistration(images);
  }
  return *state.id;
}

// Empty until the first snesDriverRegistration call has completed.
std::optional<AudioId> registeredSnesDriver() {
  Registration& state = registration();
  const std::lock_guard guard(state.lock);
  return state.id;
}

}  // namespace travune
