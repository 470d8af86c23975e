#pragma once

// The inside of AudioSystem, shared by the files that implement it (the
// core, the command ring and the resident voices) and by the engine's tests.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/audio/audio_command.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/driver_registration.hpp"
#include "engine/audio/driver_snapshot.hpp"
#include "engine/spsc_ring.hpp"
#include "engine/vm/vm_runner.hpp"

namespace travune {

// The quantities an audio system derives from its rate and machine timing.
struct AudioQuantities {
  std::uint64_t fillTarget = 0;     // frames the main ring should hold (50 ms)
  std::uint64_t lowWater = 0;       // fill above which the mix waits for the slowest voice
  std::uint64_t silenceLimit = 0;   // silent frames after which a cue retires
  std::uint64_t fadeFrames = 0;     // length of a finishing voice's fade
  std::uint64_t quantum = 0;        // cycles of one runner tick
  std::uint64_t framesPerTick = 1;  // frames one machine frame produces
  std::uint64_t mainRingFrames = 2;
  std::uint64_t voiceRingFrames = 2;

  static AudioQuantities derive(std::uint32_t rate, const std::optional<vm::BackendTiming>& timing,
                                AudioSystemKind kind);
};

// A write of bytes into a voice's machine at a place (the place's address;
// the bytes are one entry).
struct VoiceMemoryWrite {
  std::uint32_t place = 0;
  std::vector<std::uint8_t> bytes;
};

// A request queued for a voice's own runner thread, which applies it at the
// top of its next pass.
using PendingVoiceCommand = std::variant<VoiceMemoryWrite, Gesture>;

struct AudioSystem::Impl {
  struct Voice {
    Voice(AudioId voiceId, std::uint32_t voiceCategory, std::size_t ringFrames)
        : id(voiceId), category(voiceCategory), ring(ringFrames) {}

    AudioId id = 0;
    std::uint32_t category = 0;
    std::uint64_t zeroRun = 0;
    bool finishing = false;
    std::uint64_t fadeRemaining = 0;
    std::uint64_t fadeLength = 0;
    // Read by the runner's backlog function.
    std::atomic<bool> draining{false};
    SpscRing<AudioFrame> ring;
    std::vector<AudioFrame> scratch;
    std::uint64_t delivered = 0;
    bool hasDelivered = false;
    bool hosted = false;
    bool unit = false;
    DriverRegistration registration;
    bool snes = false;
    std::shared_ptr<DriverSnapshot> snapshot;
    // Guarded by the system's voiceCommandMutex.
    std::deque<PendingVoiceCommand> pendingCommands;
    // Last, so it is destroyed first: its thread is joined and its machine,
    // whose sample sink writes into `ring`, destroyed before anything else.
    std::unique_ptr<vm::VmRunner> runner;

    void beginFinishing(std::uint64_t fadeFrames);
  };

  Impl(BackendFactory factory, AudioSystemKind systemKind, std::unique_ptr<AudioSink> ownedSink,
       VMPlatform machinePlatform, std::uint32_t sampleRate, EngineTiming timing);

  // The sink's pull callback: frames from the main ring, never waiting.
  std::uint64_t wire(std::span<AudioFrame> frames);

  void startProductionThread();
  void productionLoop();
  void productionPass();
  // Mixes up to `wanted` frames (kUnbounded: as many as the voices have).
  void mixVoices(std::uint64_t wanted);
  void retireVoices();
  void startRunner(Voice& voice);

  // Command ring and hosting.
  void post(const AudioCommand& command);
  void hostResident(AudioId id, std::uint64_t slotCount);
  void drainCommands();
  void applyCommand(const AudioCommand& command);
  void adoptPendingVoices();

  // Resident voices.
  Voice* findHostedVoice(AudioId id);
  void initResidentVoice(Voice& voice);
  std::vector<std::vector<std::uint8_t>> loadImages(const DriverRegistration& registration,
                                                    vm::VmRunner& runner);

  // Queue a request for a voice's runner thread and wake it. Any thread.
  void queueVoiceWrite(Voice& voice, std::uint32_t place, std::vector<std::uint8_t> bytes);
  void queueVoiceGesture(Voice& voice, const Gesture& gesture);
  // The per-pass hook, on the voice's runner thread: applies the queued
  // requests in order. Gestures that the runner's full ring cannot take stay
  // queued, in order and ahead of newer requests, for the next pass.
  void drainVoiceCommands(Voice& voice);

  // Logs a contained failure once, through SDL's log.
  static void logFailure(const std::string& message);

  static constexpr std::uint64_t kUnbounded = ~std::uint64_t{0};
  static constexpr std::size_t kCommandSlots = 512;
  static constexpr std::int64_t kPassWaitNs = 4'000'000;

  std::unique_ptr<AudioSink> sink;
  std::uint32_t rate;
  AudioSystemKind kind;
  VMPlatform platform;
  BackendFactory backendFactory;
  EngineTiming engineTiming;
  std::optional<vm::BackendTiming> machineTiming;
  AudioQuantities quantities;
  SpscRing<AudioFrame> mainRing;

  std::mutex voiceCommandMutex;
  std::vector<std::unique_ptr<Voice>> voices;
  std::vector<std::unique_ptr<Voice>> retired;
  std::mutex pendingMutex;
  std::vector<std::unique_ptr<Voice>> pending;
  // By AudioId; written and read on the owner's thread only.
  std::vector<std::shared_ptr<DriverSnapshot>> snapshots;
  SpscRing<AudioCommand> commands{kCommandSlots};

  std::mutex wakeMutex;
  std::condition_variable wakeCondition;
  bool running = false;  // guarded by wakeMutex
  std::atomic<bool> active{false};
  std::thread production;
};

}  // namespace travune
