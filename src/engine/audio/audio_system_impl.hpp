#pragma once

// The inside of AudioSystem, shared by the files that implement it (the
// core, the command ring, the voices of each kind and the SNES sound path)
// and by the engine's tests.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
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
#include "engine/audio/run_governor.hpp"
#include "engine/audio/sample_memory.hpp"
#include "engine/audio/sample_stream.hpp"
#include "engine/audio/snes_sound_map.hpp"
#include "engine/clock.hpp"
#include "engine/spsc_ring.hpp"
#include "engine/vm/place.hpp"
#include "engine/vm/vm_runner.hpp"

namespace travune {

struct AudioRegistration;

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

// A sound-chip channel's stream: a new one, or none to clear the channel.
struct VoiceChannelSample {
  std::uint8_t channel = 0;
  std::optional<SampleStream> stream;
};

// A request queued for a voice's own runner thread, which applies it at the
// top of its next pass.
using PendingVoiceCommand = std::variant<VoiceMemoryWrite, VoiceChannelSample, Gesture>;

// Requests a voice's runner can hold between two of its passes; more wait on
// the production thread.
inline constexpr std::size_t kVoiceRequestSlots = 128;

// A read or write of the hosted audio unit's memory, served between the
// unit's ticks on its runner thread. The requester keeps it alive until
// `done`, which is set under the memory-request mutex.
struct UnitMemoryRequest {
  vm::Place place;
  std::uint32_t index = 0;
  bool read = true;
  // Filled in by a read; the data of a write.
  std::vector<std::uint8_t> bytes;
  bool done = false;
  // Set with `done` when the backend refused the access or the unit has
  // stopped; `error` then says why.
  bool failed = false;
  std::string error;
};

// A decoded audio file: stereo frames at the system's rate.
using Clip = std::vector<AudioFrame>;

// The sound-chip state of a SNES system, production thread only.
struct ChipState {
  struct Channel {
    // The resident sample the channel holds.
    std::optional<AudioId> held;
    std::uint8_t mode = 0;
    std::uint64_t startTick = 0;
    bool releasePending = false;
  };
  struct Echo {
    bool enabled = false;
    std::uint8_t edl = 0;
    std::uint16_t esa = snes::kEchoEnd;
    std::uint8_t volume = 0;
    bool muted = false;
    struct Grow {
      std::uint16_t esa = 0;
      std::uint8_t edl = 0;
    };
    struct Shrink {
      std::uint16_t esa = 0;
      std::uint64_t deadline = 0;
    };
    std::optional<Grow> pendingGrow;
    std::optional<Shrink> pendingShrink;
  };

  SampleMemory memory;
  std::uint64_t requests = 0;
  // Bit c: channel c's stream-area directory entry is written.
  std::uint8_t channelsInUse = 0;
  // The DSP's EON.
  std::uint8_t echoEnable = 0;
  std::array<Channel, snes::kChannels> channels{};
  Echo echo;
};

struct AudioSystem::Impl {
  struct Voice {
    Voice(AudioId voiceId, std::uint32_t voiceCategory, std::size_t ringFrames)
        : id(voiceId), category(voiceCategory), ring(ringFrames) {}

    AudioId id = 0;
    std::uint32_t category = 0;
    // Counted by a cue's sample sink on the runner thread.
    std::atomic<std::uint64_t> zeroRun{0};
    bool finishing = false;
    std::uint64_t fadeRemaining = 0;
    std::uint64_t fadeLength = 0;
    // Read by the runner's backlog function.
    std::atomic<bool> draining{false};
    SpscRing<AudioFrame> ring;
    std::vector<AudioFrame> scratch;
    std::uint64_t delivered = 0;
    bool hasDelivered = false;
    // A PCM voice's clip.
    std::shared_ptr<const Clip> clip;
    std::uint64_t clipPosition = 0;
    AudioFrame heldFrame;
    bool hosted = false;
    bool unit = false;
    // The sound-chip voice of a SNES system.
    bool chip = false;
    DriverRegistration registration;
    bool snes = false;
    std::shared_ptr<DriverSnapshot> snapshot;
    // Requests for the runner, in the order queued: pushed on the production
    // thread alone, taken at the top of the runner's passes.
    SpscRing<PendingVoiceCommand> requests{kVoiceRequestSlots};
    // Requests the ring could not take yet, oldest first; they go ahead of
    // anything queued later. Production thread only.
    std::deque<PendingVoiceCommand> unsent;
    // The sound-chip voice's streams, one per channel; runner thread only.
    std::array<std::optional<SampleStream>, snes::kChannels> streams;
    // A chiptune cue's started routine; runner thread only.
    std::optional<Routine<void()>> routine;
    // Last, so it is destroyed first: its thread is joined and its machine,
    // whose sample sink writes into `ring`, destroyed before anything else.
    std::unique_ptr<vm::VmRunner> runner;

    void beginFinishing(std::uint64_t fadeFrames);
  };

  Impl(BackendFactory factory, AudioSystemKind systemKind, std::unique_ptr<AudioSink> ownedSink,
       VMPlatform machinePlatform, std::uint32_t sampleRate, EngineTiming timing,
       std::shared_ptr<Clock> governorClock = nullptr);

  // The sink's pull callback: frames from the main ring, never waiting.
  std::uint64_t wire(std::span<AudioFrame> frames);

  void startProductionThread();
  void productionLoop();
  void productionPass();
  // Mixes up to `wanted` frames (kUnbounded: as many as the voices have).
  void mixVoices(std::uint64_t wanted);
  // PCM systems: renders the voices' clips straight into the main ring.
  void renderPcm();
  void retireVoices();
  // Sets `active` when a voice plays or waits to be adopted, clears it
  // otherwise. Production thread.
  void updateActive();
  void startRunner(Voice& voice);
  // Closes the sink, ends the production thread and asks every runner to
  // stop; what is left is destroyed with the Impl.
  void shutDown();

  // Command ring and hosting.
  void post(const AudioCommand& command);
  void hostResident(AudioId id, std::uint64_t slotCount);
  void drainCommands();
  void applyCommand(const AudioCommand& command);
  // Kinds 7-10, on a SNES system.
  void applyChipCommand(const AudioCommand& command);
  void adoptPendingVoices();
  // Takes the pending sample-load requests into the table of sample bytes.
  void drainSampleHandoffs();

  // Resident voices.
  Voice* findHostedVoice(AudioId id);
  void initResidentVoice(Voice& voice);
  std::vector<std::vector<std::uint8_t>> loadImages(const DriverRegistration& registration,
                                                    vm::VmRunner& runner);

  // Cues and audio files.
  void applyPlay(AudioId id, CueMode mode);
  std::vector<std::uint8_t> readAudioFile(const AudioRegistration& registration);
  std::shared_ptr<const Clip> clipFor(AudioId id, const AudioRegistration& registration);
  std::vector<std::uint8_t> routineBytesFor(AudioId id, const AudioRegistration& registration,
                                            vm::VmRunner& runner);

  // The hosted audio unit.
  void hostAudioUnit();
  // The unit runner's on-iteration hook: serves the queued requests.
  void serveUnitMemory(Vm& machine);
  // Queues a request for the unit and waits until it is served (or the
  // unit has stopped). Throws std::logic_error on a system without a unit.
  void requestUnitMemory(UnitMemoryRequest& request);

  // Queue a request for a voice's runner thread and wake it. Production
  // thread only (tests: the one thread that stands for it).
  void queueVoiceWrite(Voice& voice, std::uint32_t place, std::vector<std::uint8_t> bytes);
  void queueVoiceGesture(Voice& voice, const Gesture& gesture);
  void queueVoiceCommand(Voice& voice, std::uint8_t channel, std::optional<SampleStream> stream);
  // A channel without a stream, when its stream area is in use.
  void clearChannelSample(Voice& voice, std::uint8_t channel);
  void clearEchoBuffer(Voice& voice, std::uint16_t address, std::uint8_t edl);
  void writeDspRegister(Voice& voice, std::uint8_t reg, std::uint8_t value);
  void writeSampleDirectoryEntry(Voice& voice, std::uint8_t index, std::uint16_t start,
                                 std::uint16_t loop);
  // Moves a voice's unsent requests into its request ring, oldest first, as
  // far as they fit, and wakes its runner when any went. Production thread.
  void sendVoiceRequests(Voice& voice);
  // The per-pass hook, on the voice's runner thread: applies the requests in
  // the order queued. A gesture is performed on the machine there and then,
  // so the runner never feeds its own gesture ring, whose one producer is the
  // production thread.
  void drainVoiceCommands(Voice& voice);

  // The SNES sound path (production thread).
  bool isChipSystem() const;
  Voice* chipVoice();
  Voice* snesVoice();
  void playChipSample(AudioId id, const ChipCue& cue);
  void updateChipChannel(const ChipCue& cue);
  void stopChipChannel(std::uint8_t channel);
  void setEcho(const EchoSetting& setting);
  void stopAllChip();
  void drainChip();
  // The sound-chip voice's after-tick work, on its runner thread: stream
  // refills, the channels' status bytes, the chip tick.
  void chipAfterTick(Voice& voice, Vm& machine);
  // One 9-byte block into sound RAM.
  static void writeBlock(Vm& machine, const BlockWrite& block);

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

  // The hosted audio unit's pacing and memory service.
  std::shared_ptr<Clock> clock;
  RunGovernor governor;
  std::mutex memoryRequestMutex;
  std::condition_variable memoryRequestCondition;
  std::deque<UnitMemoryRequest*> memoryRequests;
  // The unit's runner; its voice stays in `voices` for the system's life.
  vm::VmRunner* unitRunner = nullptr;

  // The SNES sound path. The tick counter and status word are written by
  // the sound-chip voice's runner (the word first) and read on the
  // production thread (the counter first).
  ChipState chip;
  std::atomic<std::uint64_t> chipTicks{0};
  std::atomic<std::uint64_t> chipStatus{0};
  // By AudioId; production thread only.
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> sampleBytes;
  struct SampleLoad {
    AudioId id = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  };
  std::mutex sampleLoadMutex;
  std::vector<SampleLoad> sampleLoads;

  std::vector<std::unique_ptr<Voice>> voices;
  std::vector<std::unique_ptr<Voice>> retired;
  // By AudioId; production thread only.
  std::vector<std::shared_ptr<const Clip>> clips;
  std::vector<std::optional<std::vector<std::uint8_t>>> assembledRoutines;
  std::mutex pendingMutex;
  std::vector<std::unique_ptr<Voice>> pending;
  // By AudioId; written and read on the owner's thread only.
  std::vector<std::shared_ptr<DriverSnapshot>> snapshots;
  SpscRing<AudioCommand> commands{kCommandSlots};

  std::mutex wakeMutex;
  std::condition_variable wakeCondition;
  bool running = false;  // guarded by wakeMutex
  // True while a voice plays or waits in `pending`: the owner's thread sets
  // it when it queues a voice (under `pendingMutex`, with the push), the
  // production thread recomputes it. While it is false the production
  // thread sleeps until a command arrives.
  std::atomic<bool> active{false};
  // Tests only: when set, called on the production thread in every pass once
  // the pass has drained its commands and adopted the pending voices. What
  // it points to must outlive the system.
  std::atomic<const std::function<void()>*> afterDrain{nullptr};
  std::thread production;
};

}  // namespace travune
