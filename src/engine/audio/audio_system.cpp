/*
 * Builds and runs an audio system. The constructor derives buffer sizes from the sample rate and
 * the backend's timing, opens the sink with a pull callback that reads the main ring, and starts a
 * production thread. Each production pass drains commands, then either renders PCM or mixes the
 * voices' rings into the main ring, wakes their runners and retires voices that are done. The
 * active flag decides whether the thread waits with a timeout or sleeps until a command comes.
 * shutDown closes the sink, joins the thread and asks every runner to stop.
 */
#include "engine/audio/audio_system.hpp"

#include <SDL3/SDL_log.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/frame_math.hpp"
#include "engine/audio/snes_driver.hpp"

namespace travune {

namespace {

// Kind 2 is among those rejected: only 0, 1 and 3 pass.
void checkKind(AudioSystemKind kind) {
  if (kind != AudioSystemKind::Chiptune && kind != AudioSystemKind::Pcm &&
      kind != AudioSystemKind::HostedAudioUnit) {
    throw std::invalid_argument("AudioSystem::AudioSystem: the system kind " +
                                std::to_string(static_cast<std::uint32_t>(kind)) +
                                " is none of Chiptune (0), PCM (1) and hosted audio unit (3)");
  }
}

// Builds a throwaway backend only to read its timing. With no factory or no backend the timing is
// absent, and derive then sets the quantum to 0 and one frame per tick.
std::optional<vm::BackendTiming> learnTiming(const BackendFactory& factory, VMPlatform platform,
                                             AudioSystemKind kind) {
  if (!factory) {
    return std::nullopt;
  }
  const std::unique_ptr<vm::VmBackend> backend = factory(platform);
  if (!backend) {
    return std::nullopt;
  }
  // A unit may keep a clock of its own.
  if (kind == AudioSystemKind::HostedAudioUnit) {
    backend->becomeAudioUnit();
  }
  return backend->timing();
}

}  // namespace

// At 48000 Hz this gives a fillTarget of 2400, a lowWater of 1200, a silenceLimit of 12000 and a
// fadeFrames of 384. The main ring is sized from silenceLimit and holds at least 2 frames, and the
// PCM voice rings hold 2 frames.
AudioQuantities AudioQuantities::derive(std::uint32_t rate,
                                        const std::optional<vm::BackendTiming>& timing,
                                        AudioSystemKind kind) {
  AudioQuantities q;
  q.fillTarget = rate / 20;
  q.lowWater = rate / 40;
  q.silenceLimit = rate / 4;
  q.fadeFrames = rate / 125;
  q.quantum = timing ? timing->cyclesPerFrame : 0;
  q.framesPerTick = 1;
  // Example: divisor 4, 1000 cycles per frame, 48000 Hz and a 1000000 Hz clock give 192000000 /
  // 1000000 = 192 frames per tick. A product below clockHz keeps 1.
  if (timing && timing->clockHz != 0) {
    const std::uint64_t product =
        std::uint64_t{timing->clockDivisor} * timing->cyclesPerFrame * rate;
    if (product >= timing->clockHz) {
      q.framesPerTick = product / timing->clockHz;
    }
  }
  q.mainRingFrames = std::max<std::uint64_t>(powerOfTwoAbove(q.silenceLimit), 2);
  q.voiceRingFrames =
      kind == AudioSystemKind::Pcm ? 2 : powerOfTwoAbove(q.fillTarget + 2 * q.framesPerTick);
  return q;
}

// draining is the atomic copy that the runner's fill callback in startRunner reads, so a finishing
// voice stops counting the main ring's fill.
void AudioSystem::Impl::Voice::beginFinishing(std::uint64_t fadeFrames) {
  finishing = true;
  draining.store(true, std::memory_order_relaxed);
  fadeRemaining = fadeFrames;
  fadeLength = fadeFrames;
}

// Each initialiser reads members set before it: the timing from the factory and platform, the
// quantities from the timing, the main ring from the quantities. This holds only while the members
// are declared in that order. A null governor clock is replaced by a steady clock.
AudioSystem::Impl::Impl(BackendFactory factory, AudioSystemKind systemKind,
                        std::unique_ptr<AudioSink> ownedSink, VMPlatform machinePlatform,
                        std::uint32_t sampleRate, EngineTiming timing,
                        std::shared_ptr<Clock> governorClock)
    : sink(std::move(ownedSink)),
      rate(sampleRate),
      kind(systemKind),
      platform(machinePlatform),
      backendFactory(std::move(factory)),
      engineTiming(timing),
      machineTiming(learnTiming(backendFactory, platform, kind)),
      quantities(AudioQuantities::derive(rate, machineTiming, kind)),
      mainRing(quantities.mainRingFrames),
      clock(governorClock ? std::move(governorClock) : std::make_shared<SteadyClock>()) {}

AudioSystem::AudioSystem(BackendFactory backendFactory, AudioSystemKind kind,
                         std::unique_ptr<AudioSink> sink, VMPlatform platform,
                         std::uint32_t sampleRate, EngineTiming timing,
                         std::shared_ptr<Clock> governorClock) {
  checkKind(kind);
  if (!sink) {
    throw std::invalid_argument("AudioSystem::AudioSystem: the audio sink is missing");
  }
  auto impl = std::make_unique<Impl>(std::move(backendFactory), kind, std::move(sink), platform,
                                     sampleRate, timing, std::move(governorClock));
  Impl* self = impl.get();
  // The pull callback holds the raw Impl pointer before impl_ owns it. shutDown closes the sink
  // before any path destroys the Impl, so the callback never outlives it.
  impl->sink->open(sampleRate, 2,
                   [self](std::span<AudioFrame> frames) { return self->wire(frames); });
  try {
    if (impl->isChipSystem()) {
      snesDriverRegistration();
    }
    if (kind == AudioSystemKind::HostedAudioUnit) {
      impl->hostAudioUnit();
    }
    impl->startProductionThread();
  } catch (...) {
    // The unit's runner may already run: it is stopped and joined with the
    // Impl, after the sink can no longer pull.
    impl->shutDown();
    throw;
  }
  impl_ = std::move(impl);
}

// Delegates with an SDL sink and the default steady clock.
AudioSystem::AudioSystem(BackendFactory backendFactory, AudioSystemKind kind, VMPlatform platform,
                         std::uint32_t sampleRate, EngineTiming timing)
    : AudioSystem(std::move(backendFactory), kind, std::make_unique<SdlAudioSink>(), platform,
                  sampleRate, timing) {}

AudioSystem::~AudioSystem() {
  // Must run before the Impl is freed, so the sink stops pulling and the thread is joined while
  // the members they use still exist.
  impl_->shutDown();
  impl_.reset();
}

void AudioSystem::Impl::shutDown() {
  // Closing first stops the pull callback from reading the main ring. running is then cleared
  // under the wake mutex, so the loop's next check or its wait predicate sees it.
  sink->close();
  if (production.joinable()) {
    {
      const std::lock_guard guard(wakeMutex);
      running = false;
    }
    wakeCondition.notify_one();
    production.join();
  }
  // Every runner is asked to stop before the first is joined.
  for (auto* list : {&voices, &retired}) {
    for (const std::unique_ptr<Voice>& voice : *list) {
      if (voice->runner) {
        voice->runner->requestStop();
        voice->runner->wake();
      }
    }
  }
}

// Runs on the sink's thread and returns what popInto delivers from the main ring.
std::uint64_t AudioSystem::Impl::wire(std::span<AudioFrame> frames) {
  return mainRing.popInto(frames);
}

void AudioSystem::Impl::logFailure(const std::string& message) {
  SDL_LogError(SDL_LOG_CATEGORY_AUDIO, "travune: %s", message.c_str());
}

void AudioSystem::Impl::startProductionThread() {
  {
    const std::lock_guard guard(wakeMutex);
    // Set before the thread starts, so the loop's first check does not return at once.
    running = true;
  }
  production = std::thread([this] { productionLoop(); });
}

// A pass that throws is logged and the loop goes on. With commands still queued it loops at once.
// With none, an active system waits at most kPassWaitNs, and an idle one sleeps until a command
// arrives or the system stops.
void AudioSystem::Impl::productionLoop() {
  for (;;) {
    try {
      productionPass();
    } catch (const std::exception& error) {
      logFailure(std::string("AudioSystem: a production pass failed: ") + error.what());
    } catch (...) {
      logFailure("AudioSystem: a production pass failed with an exception of unknown type");
    }

    std::unique_lock guard(wakeMutex);
    if (!running) {
      return;
    }
    if (commands.empty()) {
      if (active.load(std::memory_order_acquire)) {
        wakeCondition.wait_for(guard, std::chrono::nanoseconds(kPassWaitNs));
      } else {
        wakeCondition.wait(guard, [&] { return !running || !commands.empty(); });
      }
    }
  }
}

void AudioSystem::Impl::productionPass() {
  drainCommands();
  // The hook is read through an atomic pointer on each pass and run only when it is set.
  if (const std::function<void()>* hook = afterDrain.load(std::memory_order_acquire)) {
    (*hook)();
  }
  // An inactive system only drains; a PCM system renders instead of mixing.
  if (!active.load(std::memory_order_acquire)) {
    return;
  }
  if (kind == AudioSystemKind::Pcm) {
    renderPcm();
    return;
  }
  if (!voices.empty()) {
    const std::uint64_t fill = mainRing.fill();
    const bool anyFinishing = std::any_of(voices.begin(), voices.end(),
                                          [](const auto& voice) { return voice->finishing; });
    // Mixing runs when the main ring is below fillTarget or any voice is fading, and a fade asks
    // for kUnbounded frames. Example: a fillTarget of 2400 with 1000 queued asks for 1400.
    if (fill < quantities.fillTarget || anyFinishing) {
      mixVoices(anyFinishing ? kUnbounded : quantities.fillTarget - fill);
      for (const std::unique_ptr<Voice>& voice : voices) {
        if (voice->runner) {
          voice->runner->wake();
        }
      }
    }
  }
  retireVoices();
}

// With slack in the main ring, n is the smallest fill among voices that have delivered and are not
// finishing, which keeps the voices in step. Near underrun, for an unbounded request, or when no
// voice qualifies, n is the largest voice fill, and shorter voices pad with silence. Example:
// fills of 300 and 500 above lowWater with wanted at 1400 give 300.
void AudioSystem::Impl::mixVoices(std::uint64_t wanted) {
  if (voices.empty()) {
    return;
  }
  std::optional<std::uint64_t> candidate;
  if (wanted != kUnbounded && mainRing.fill() > quantities.lowWater) {
    for (const std::unique_ptr<Voice>& voice : voices) {
      if (voice->hasDelivered && !voice->finishing) {
        const std::uint64_t fill = voice->ring.fill();
        candidate = candidate ? std::min(*candidate, fill) : fill;
      }
    }
  }
  if (!candidate) {
    candidate = 0;
    for (const std::unique_ptr<Voice>& voice : voices) {
      candidate = std::max<std::uint64_t>(*candidate, voice->ring.fill());
    }
  }
  const std::uint64_t n = std::min(*candidate, wanted);
  if (n == 0) {
    return;
  }

  for (const std::unique_ptr<Voice>& voice : voices) {
    voice->scratch.resize(n);
    voice->delivered = voice->ring.popInto(std::span(voice->scratch.data(), n));
    if (voice->delivered != 0) {
      voice->hasDelivered = true;
    }
  }

  // Sums in 32 bits so the voices cannot overflow before the clamp to the sample range.
  for (std::uint64_t i = 0; i < n; ++i) {
    std::int32_t left = 0;
    std::int32_t right = 0;
    for (const std::unique_ptr<Voice>& voice : voices) {
      AudioFrame frame = i < voice->delivered ? voice->scratch[i] : AudioFrame{};
      if (voice->finishing) {
        // remaining counts down from fadeRemaining frame by frame, and only frames below
        // fadeLength are scaled. Example: a length of 384 with 384 left plays frame 0 unscaled and
        // fades frame 10 at 374.
        const std::uint64_t remaining = i < voice->fadeRemaining ? voice->fadeRemaining - i : 0;
        if (remaining < voice->fadeLength) {
          frame = frames::faded(frame, remaining, voice->fadeLength);
        }
      }
      left += frame.left;
      right += frame.right;
    }
    // A full main ring drops the frame; the pass goes on.
    mainRing.push({frames::clampSample(left), frames::clampSample(right)});
  }

  for (const std::unique_ptr<Voice>& voice : voices) {
    if (voice->finishing) {
      // The fade advances by the n frames mixed, floored at zero, which the retire pass reads as
      // faded.
      voice->fadeRemaining = voice->fadeRemaining > n ? voice->fadeRemaining - n : 0;
    }
  }
}

// Removed voices move to retired with their runner asked to stop and woken. A retired entry is
// freed only once it has no runner or its runner has exited.
void AudioSystem::Impl::retireVoices() {
  for (std::size_t i = 0; i < voices.size();) {
    Voice& voice = *voices[i];
    const bool faded = voice.finishing && voice.fadeRemaining == 0;
    // Only category 1 retires on silence. Example: at 48000 Hz that takes 12000 zero frames.
    const bool silent = voice.category == 1 && voice.zeroRun >= quantities.silenceLimit;
    // A runner that stopped on an exception has already gone silent. The
    // audio unit stays, silent, for the system's life.
    const bool failed = voice.runner && !voice.unit && voice.runner->hasFailed();
    if (faded || silent || failed) {
      if (voice.runner) {
        voice.runner->requestStop();
        voice.runner->wake();
      }
      retired.push_back(std::move(voices[i]));
      voices.erase(voices.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  std::erase_if(retired, [](const std::unique_ptr<Voice>& voice) {
    return !voice->runner || voice->runner->hasExited();
  });
  // Recomputes the flag that decides the loop's wait after the voice list has changed.
  updateActive();
}

void AudioSystem::Impl::updateActive() {
  // The owner's thread sets the flag when it queues a voice; a pass that has
  // not adopted that voice yet must not clear it, or the thread would sleep
  // with the voice waiting and, once it is adopted, never mix it.
  const std::lock_guard guard(pendingMutex);
  active.store(!voices.empty() || !pending.empty(), std::memory_order_release);
}

// The runner gets fillTarget and a callback that reports the audio ahead of it: its own ring plus
// the main ring, or only its own ring once the voice is draining. The callback captures pointers
// to the rings and flag, not the Voice.
void AudioSystem::Impl::startRunner(Voice& voice) {
  SpscRing<AudioFrame>* own = &voice.ring;
  std::atomic<bool>* draining = &voice.draining;
  SpscRing<AudioFrame>* main = &mainRing;
  voice.runner->start(
      [own, draining, main] {
        return own->fill() + (draining->load(std::memory_order_relaxed) ? 0 : main->fill());
      },
      quantities.fillTarget, {});
}

}  // namespace travune
