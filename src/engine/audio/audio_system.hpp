#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_command.hpp"
#include "engine/audio/chip_cue.hpp"
#include "engine/audio/driver_registration.hpp"
#include "engine/audio_sink.hpp"
#include "engine/clock.hpp"
#include "engine/engine_timing.hpp"
#include "engine/vm/vm.hpp"

namespace travune {

template <class S>
class HostedDriver;

enum class AudioSystemKind : std::uint32_t {
  // Emulated sound machines; the only kind that hosts resident drivers.
  Chiptune = 0,
  // Decoded clips mixed without machines.
  Pcm = 1,
  // The backend's own audio unit as the single voice.
  HostedAudioUnit = 3,
};

// Turns the sound of emulated machines into one stream of stereo frames for
// an audio sink. Each voice is a machine driven by a runner on a thread of
// its own; its frames go into a lock-free ring, a production thread mixes
// the rings into the main ring, and the sink's callback, on the platform's
// audio thread, takes frames from the main ring without ever waiting.
//
// A Chiptune system runs resident drivers and chiptune cues, each on a
// machine of its own; on platform Snes it also plays samples through the
// sound chip of its built-in SNES driver. A PCM system plays decoded audio
// files without machines. A hosted-audio-unit system runs the backend's own
// audio unit as its single voice, paced against wall time.
//
// The owner's thread talks to a hosted resident driver only through posted
// commands (applied in posting order, each before the driver's next tick)
// and reads its slots back through a snapshot; it never touches a voice or
// a machine. All public operations run on the owner's thread.
//
// Trouble on a worker thread (a driver image that cannot be read, a driver
// that throws) never ends the process: it is logged once through SDL's log,
// the voice goes silent and is retired, and its published slot values read
// as zeros from then on. The game keeps running without that sound.
class AudioSystem {
 public:
  // Takes over `sink` and opens it at `sampleRate`. A hosted-audio-unit
  // system paces its unit by `governorClock` (the steady clock when null).
  // Throws what the backend factory, the backend's refusal to be an audio
  // unit, the unit's pacing set-up, the registration of the built-in SNES
  // driver (for a Chiptune system of platform Snes) or the sink throws;
  // nothing survives a failure.
  AudioSystem(BackendFactory backendFactory, AudioSystemKind kind, std::unique_ptr<AudioSink> sink,
              VMPlatform platform, std::uint32_t sampleRate, EngineTiming timing,
              std::shared_ptr<Clock> governorClock = nullptr);
  // The same with a new SDL audio sink on the default playback device.
  AudioSystem(BackendFactory backendFactory, AudioSystemKind kind, VMPlatform platform,
              std::uint32_t sampleRate, EngineTiming timing);

  // Closes the sink (no frame is handed to it afterwards), then asks the
  // production thread and every runner to stop before it joins any of them.
  ~AudioSystem();

  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Hosts the registered driver `id` and returns the handle typed by its
  // slot record (in hosted_driver.hpp). Throws std::invalid_argument when the
  // id is not a hosted-driver registration, else what hostResident throws.
  template <class S>
  HostedDriver<S> host(AudioId id);

  // Creates the voice of a registered hosted driver with `slotCount`
  // published values (all 0 until its first tick). The voice gets its
  // machine on the production thread when the next command is posted or
  // addresses it. Throws std::runtime_error for a system that is not
  // Chiptune and for a driver already hosted here, changing nothing.
  void hostResident(AudioId id, std::uint64_t slotCount);

  // Posters: each puts one command into a 511-command ring and wakes the
  // production thread. A full ring, an id with no hosted voice, an
  // undeclared verb and an out-of-range slot drop the command silently.
  void writeDriverSlot(AudioId id, std::uint32_t slotIndex, std::uint64_t value);
  // Class 1 and 2 name the class1 and class2 verbs; any other the music verb.
  void playDriverVerb(AudioId id, std::uint32_t verbClass, std::uint64_t argument);
  // Throws std::logic_error for the built-in SNES driver, whose uploader
  // needs a sound unit fresh from reset.
  void restartDriver(AudioId id);
  void stopDriver(AudioId id);

  // Plays a registered chiptune (on a Chiptune system) or audio file (on a
  // PCM system, or as a chip sample on channel 0 of a SNES system) as a new
  // voice. Problems (an id registered for the other kind of system or for
  // another CPU, a file that cannot be read, no PCM decoder) are logged and
  // the system keeps running.
  void play(AudioId id, CueMode mode = CueMode::Layer);
  // Fades out every cue and silences the sound chip's channels; resident
  // drivers and the audio unit play on.
  void stopAll();

  // The sound chip of a Chiptune system of platform Snes; each throws
  // std::logic_error on any other system. A command for a channel above 7
  // is ignored.
  //
  // Plays the sample loaded for `id` (sample number 0 when none is): up to
  // 4095 bytes resident in sound RAM, longer ones streamed.
  void playChipSample(AudioId id, const ChipCue& cue);
  // New pitch, volume, pan and echo flags for the cue's channel.
  void updateChipChannel(const ChipCue& cue);
  void stopChipChannel(std::uint8_t channel);
  void setEcho(const EchoSetting& echo);
  // Gives `id` its BRR sample for later chip cues. Throws
  // std::invalid_argument unless it is a nonzero multiple of nine bytes.
  void loadChipSample(AudioId id, std::shared_ptr<const std::vector<std::uint8_t>> sample);

  // The slot values the driver last published, in declaration order; empty
  // for an id that was never hosted here. Never blocks the driver.
  std::vector<std::uint64_t> readDriverSlots(AudioId id) const;

  // The inside, shared by the files that implement the system.
  struct Impl;

 private:
  // The tests' narrow view of a running system (audio_system_probe.hpp).
  friend class AudioSystemProbe;

  std::unique_ptr<Impl> impl_;
};

}  // namespace travune
