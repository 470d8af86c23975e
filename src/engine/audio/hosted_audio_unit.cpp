// A backend's own audio unit as the single voice of a system of kind 3,
// paced against wall time, with its memory served between its ticks.

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/audio/audio_registry.hpp"
#include "engine/audio/audio_system_impl.hpp"
#include "engine/audio/frame_math.hpp"

namespace travune {

void AudioSystem::Impl::hostAudioUnit() {
  // The unit is voice 0 of category 0, flagged as the unit. No registration is looked up.
  auto voice = std::make_unique<Voice>(0, 0, quantities.voiceRingFrames);
  voice->unit = true;
  voice->runner =
      std::make_unique<vm::VmRunner>(Vm::forAudioUnit(platform, backendFactory, engineTiming),
                                     vm::RunnerKind::StartedDriver, quantities.quantum, true);

  vm::VmRunner* runner = voice->runner.get();
  SpscRing<AudioFrame>* ring = &voice->ring;
  const std::uint32_t sampleRate = rate;
  const std::uint32_t level = AudioLevels::instance().levelFor(voice->category);
  runner->setOnStart([runner, ring, sampleRate, level] {
    AudioOptions output;
    output.rate = sampleRate;
    // A full voice ring drops the frame.
    output.sink = [ring, level](std::int16_t left, std::int16_t right) {
      ring->push(frames::scaled({left, right}, level));
    };
    runner->machine().audio(true, std::move(output));
  });
  // serveUnitMemory runs on each runner iteration, so queued guest-memory requests are handled
  // between the unit's ticks, on the runner's side.
  runner->setOnIteration([this, runner] { serveUnitMemory(runner->machine()); });
  runner->setOnFailure([](const std::string& message) {
    logFailure("AudioSystem: the audio unit stopped and is silenced: " + message);
  });

  // The governor is set up before start. The first callback asks it how much the unit is behind
  // wall time, and the second asks how long to wait.
  governor.setUp(machineTiming, quantities.fillTarget, rate, clock->now());
  RunGovernor* pacing = &governor;
  Clock* time = clock.get();
  runner->start([runner, pacing, time] { return pacing->backlog(runner->executed(), time->now()); },
                1, [runner, pacing] { return pacing->waitNs(runner->executed()); });

  // unitRunner is set only after start; until then requestUnitMemory throws.
  unitRunner = runner;
  voices.push_back(std::move(voice));
  active.store(true, std::memory_order_release);
}

void AudioSystem::Impl::serveUnitMemory(Vm& machine) {
  std::deque<UnitMemoryRequest*> taken;
  {
    const std::lock_guard guard(memoryRequestMutex);
    if (memoryRequests.empty()) return;
    // Requests are swapped out under the lock, so machine reads and writes run unlocked and new
    // requests can queue meanwhile.
    taken.swap(memoryRequests);
  }
  for (UnitMemoryRequest* request : taken) {
    bool failed = false;
    std::string error;
    std::vector<std::uint8_t> bytes;
    try {
      if (request->read) {
        bytes = machine.read(request->place, request->index);
      } else {
        machine.write(request->place, request->bytes, request->index);
      }
    } catch (const std::exception& refusal) {
      // The requester learns of it; the unit plays on.
      failed = true;
      error = refusal.what();
    }
    {
      // Results go in under the same mutex the requester waits on, and done is set last.
      const std::lock_guard guard(memoryRequestMutex);
      if (request->read && !failed) request->bytes = std::move(bytes);
      request->failed = failed;
      request->error = std::move(error);
      request->done = true;
    }
    memoryRequestCondition.notify_all();
  }
}

// Blocks the caller until the request is served or the unit's runner has exited.
void AudioSystem::Impl::requestUnitMemory(UnitMemoryRequest& request) {
  vm::VmRunner* runner = unitRunner;
  if (runner == nullptr) {
    throw std::logic_error(
        "AudioSystem::requestUnitMemory: only a hosted-audio-unit system has a unit whose memory "
        "can be reached");
  }
  std::unique_lock guard(memoryRequestMutex);
  // The result fields are reset, so a request object used again does not report an earlier result.
  request.done = false;
  request.failed = false;
  request.error.clear();
  memoryRequests.push_back(&request);
  // The lock is released before wake, so the runner can take it to swap the queue.
  guard.unlock();
  runner->wake();
  guard.lock();
  // A unit whose runner has ended serves nothing more: the request is taken
  // back and fails instead of waiting for ever.
  while (!request.done) {
    if (runner->hasExited()) {
      // If the request is still queued it is removed. If it was already taken and then completed,
      // done is true and its result is kept.
      std::erase(memoryRequests, &request);
      if (!request.done) {
        request.failed = true;
        request.error = "the audio unit has stopped";
        request.done = true;
      }
      break;
    }
    // Waits in 4 ms slices, so an exited runner is noticed even if no notification ever comes.
    memoryRequestCondition.wait_for(guard, std::chrono::milliseconds(4));
  }
}

}  // namespace travune
