#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/driver_registration.hpp"
#include "engine/audio_sink.hpp"

namespace vastrel::systems {

struct GameContext;
class GameStateDispatcher;

// The bytes the game and the hosted sound driver share, one optional byte a
// slot; a member's position is its slot index (the addresses and directions
// are in sound_driver_slots_table.hpp).
struct SoundDriverSlots {
  std::optional<unsigned char> pause;
  std::optional<unsigned char> effect;
  // Read back only: non-zero while a tune plays.
  std::optional<unsigned char> status;
  std::optional<unsigned char> topOut;
  std::optional<unsigned char> noise;
  std::optional<unsigned char> demo;
};

// The six slot bindings of the driver, in slot order.
std::vector<travune::SlotBinding<SoundDriverSlots>> soundDriverSlotBindings();

// The declaration of the hosted game's sound driver: its image from
// "assets/audio/default/sound_driver.bin" at 0x6480 and the baked boot
// routine "src/vm/audio_boot.asm" at 0x6000, the per-tick entry 0x7FF0, the
// boot routine as the init gesture, music as a write to 0xDFE8, stop as a call
// of 0x7FF3, and the six slots. Registered on the first call; every later
// call returns the same id.
travune::AudioId soundDriverRegistration();

// What the sound tick asks of the hosted driver, one posted command a call,
// carried out on the audio system's production thread in posting order.
class SoundDriverPort {
 public:
  virtual ~SoundDriverPort() = default;

  virtual void writeSlot(std::uint32_t index, std::uint8_t value) = 0;
  // Performs the init gesture again.
  virtual void restart() = 0;
  virtual void stop() = 0;
  // The Music play verb with `value`.
  virtual void playMusic(std::uint8_t value) = 0;

  // The values the driver last published, for the slots that are read back.
  virtual SoundDriverSlots readBack() const = 0;
};

// Owns the audio system that runs the hosted sound driver and hands it each
// frame's sound requests from the game context. Used on the main thread only.
class SoundSystem {
 public:
  // The audio system on SDL's default playback device.
  SoundSystem();
  // The audio system on `sink`.
  explicit SoundSystem(std::unique_ptr<travune::AudioSink> sink);
  // No audio system: every command goes to `port`.
  explicit SoundSystem(std::unique_ptr<SoundDriverPort> port);
  ~SoundSystem();

  // The sound tick keeps a pointer to it.
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  // The demo kind last written to the driver; none before the first tick.
  std::optional<std::uint8_t> sentDemoKind() const { return sentDemoKind_; }

  // One frame: the demo kind when it is new, then the restart, stop and music
  // requests, then the pause, effect, top-out and noise requests, each only
  // when non-zero; then all seven request bytes are cleared.
  void tick(GameContext& ctx);

  // The driver's status byte when it is non-zero (a tune is playing); empty
  // when it is 0 or nothing has been published yet.
  std::optional<unsigned char> readStatusSlot() const;

 private:
  // Hosts the sound driver on `audio`.
  explicit SoundSystem(std::unique_ptr<travune::AudioSystem> audio);

  // Posts a write for every engaged member, in slot order.
  void writeSlots(const SoundDriverSlots& values);

  std::optional<std::uint8_t> sentDemoKind_;
  std::vector<travune::SlotBinding<SoundDriverSlots>> slots_;
  // Absent when the system runs on a stand-in port.
  std::unique_ptr<travune::AudioSystem> audio_;
  // Declared after the audio system it posts to, so it goes first.
  std::unique_ptr<SoundDriverPort> driver_;
};

// Makes the sound tick the dispatcher's frame hook, run after the state's
// handler every frame. The hook keeps pointers to `sound` and `ctx`, which
// must outlive it.
void installSoundTick(GameStateDispatcher& dispatcher, SoundSystem& sound, GameContext& ctx);

}  // namespace vastrel::systems
