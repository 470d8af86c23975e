/*
 * Turns wall-clock turns into fixed-length game steps. Each turn of runHostLoop pumps events,
 * gives the input snapshot to StepClock::takeInput, and calls advance, which runs the owed steps
 * through the input handler and then renders with a published FrameTiming. It then sleeps toward
 * the next refresh deadline, and a quit request is settled by the quit handler at the end of the
 * turn.
 */
#include "engine/host_loop.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/platform.hpp"

namespace travune {
namespace {

// A stall longer than this is not caught up: at most 15 steps run in one turn.
constexpr std::int64_t kMaxElapsedNs = 250'000'000;

// Thread-local, so frameTiming() on a thread that never published returns the default record.
thread_local FrameTiming currentFrameTiming;

}  // namespace

void advanceStepInput(InputState& input, const InputSnapshot& snapshot,
                      const std::array<std::uint64_t, kPlayerCount>& heldSinceStep) {
  for (std::size_t i = 0; i < input.players.size(); ++i) {
    PlayerStepInput& player = input.players[i];
    const PlayerInput& taken = snapshot.players[i];
    player.previousHeld = player.held;
    player.held = taken.held;
    player.heldSinceStep = heldSinceStep[i];
    player.values = taken.values;
    player.previousDevices = player.devices;
    player.devices = taken.devices;
    player.lastDevice = taken.lastDevice;
    player.lastPadFamily = taken.lastPadFamily;
  }
}

void publishFrameTiming(const FrameTiming& timing) {
  currentFrameTiming = timing;
}

FrameTiming frameTiming() {
  return currentFrameTiming;
}

StepClock::StepClock(Clock& clock, std::int64_t periodNs) : clock_(&clock), periodNs_(periodNs) {
  if (periodNs <= 0) {
    throw std::invalid_argument("StepClock: the step period must be positive, got " +
                                std::to_string(periodNs) +
                                " ns; pass the published timing's framePeriodNs.");
  }
}

void StepClock::takeInput(const InputSnapshot& snapshot) {
  latestInput_ = snapshot;
  for (std::size_t i = 0; i < snapshot.players.size(); ++i) {
    const DeviceState& taken = snapshot.players[i].devices;
    DeviceState& since = devicesSinceStep_[i];
    // ORing keeps a press that begins and ends between two steps, so the next step still sees it
    // in heldSinceStep.
    heldSinceStep_[i] |= snapshot.players[i].held;
    const AxisPair motion{since.mouseMotion.x + taken.mouseMotion.x,
                          since.mouseMotion.y + taken.mouseMotion.y};
    const float wheel = since.wheel + taken.wheel;
    // Every other device field takes the newest value; only motion and wheel, saved above, keep
    // the running sum.
    since = taken;
    since.mouseMotion = motion;
    since.wheel = wheel;
  }
}

void StepClock::requestQuit() {
  if (!stopped_) {
    quitRequested_ = true;
  }
}

void StepClock::advance() {
  if (stopped_) {
    return;
  }
  const std::int64_t now = clock_->now();
  // The first turn only records the time origin and renders with a zero fraction; no step is owed
  // yet.
  if (!started_) {
    started_ = true;
    lastNowNs_ = now;
    publishFrameTiming({0.0f, false, 0.0f, 1});
    if (renderHandler_) {
      renderHandler_();
    }
    settleQuit();
    return;
  }

  // A reading that goes backwards counts as 0. With the default 16742706 ns period the 250 ms cap
  // is 14.93 periods, and with less than one period already owed that gives at most 15 steps.
  const std::int64_t elapsed = std::clamp<std::int64_t>(now - lastNowNs_, 0, kMaxElapsedNs);
  lastNowNs_ = now;
  accumulatorNs_ += elapsed;

  std::int32_t steps = 0;
  while (accumulatorNs_ >= periodNs_) {
    stepSnapshot_ = latestInput_;
    for (std::size_t i = 0; i < stepSnapshot_.players.size(); ++i) {
      stepSnapshot_.players[i].devices = devicesSinceStep_[i];
    }
    advanceStepInput(input_, stepSnapshot_, heldSinceStep_);
    if (inputHandler_) {
      inputHandler_(input_);
    }
    for (std::size_t i = 0; i < heldSinceStep_.size(); ++i) {
      // After each step the collection restarts from what is held now, so a key still down stays
      // in the next step's heldSinceStep. Motion and wheel restart from zero, so later steps in
      // the same turn see no motion.
      heldSinceStep_[i] = latestInput_.players[i].held;
      devicesSinceStep_[i].mouseMotion = {};
      devicesSinceStep_[i].wheel = 0.0f;
    }
    ++stepCount_;
    ++steps;
    accumulatorNs_ -= periodNs_;
  }
  const bool stepped = steps > 0;
  if (stepped) {
    stepsLastTurn_ = steps;
  }

  const float fraction = static_cast<float>(accumulatorNs_) / static_cast<float>(periodNs_);
  FrameTiming timing{fraction, stepped, fraction, 1};
  // Before any step has run there is no turn to blend across: the timing stays as it was before
  // the first turn, with the owed fraction.
  if (stepsLastTurn_ > 0) {
    const auto n = static_cast<float>(stepsLastTurn_);
    // Example: three steps last turn and a fraction of 0.5 give a blend of (2 + 0.5) / 3 ≈ 0.83;
    // with one step the blend equals the fraction.
    timing.blend = (n - 1.0f + fraction) / n;
    timing.steps = static_cast<std::uint32_t>(stepsLastTurn_);
  }
  publishFrameTiming(timing);
  if (renderHandler_) {
    renderHandler_();
  }
  settleQuit();
}

void StepClock::settleQuit() {
  if (!quitRequested_) {
    return;
  }
  const std::int32_t answer = quitHandler_ ? quitHandler_() : QuitAnswer::stop;
  if (answer == QuitAnswer::stop) {
    quitRequested_ = false;
    stopped_ = true;
  } else if (answer == QuitAnswer::cancel) {
    quitRequested_ = false;
  }
}

void runHostLoop(StepClock& clock, Platform& platform) {
  std::int64_t deadline = platform.nowNs();
  if (clock.stopped()) {
    return;
  }
  do {
    platform.pumpEvents();
    if (platform.quitRequested() && !clock.stopped()) {
      clock.requestQuit();
    }
    clock.takeInput(platform.input());

    const bool quitBefore = clock.quitRequested();
    const std::uint64_t stepsBefore = clock.stepCount();
    clock.advance();
    // When a pending request was cancelled by the handler, the platform's flag is cleared too;
    // otherwise the next turn would raise the request again.
    if (quitBefore && !clock.quitRequested() && !clock.stopped()) {
      platform.clearQuitRequest();
    }
    if (clock.stepCount() != stepsBefore) {
      platform.pushRumbleRequests();
    }
    platform.drag().update(platform.input(), platform.refreshPeriodNs());

    const std::int64_t now = platform.nowNs();
    const std::int64_t period = platform.refreshPeriodNs();
    std::int64_t sleep = 0;
    if (period > 0) {
      // When on time, sleep until the deadline and move it on by one period. When late, restart
      // the schedule from now without sleeping, so missed refreshes are not caught up in a burst.
      if (deadline > now) {
        sleep = deadline - now;
        deadline += period;
      } else {
        deadline = now + period;
      }
    } else {
      deadline = now;
    }
    platform.sleepNs(sleep);
  } while (!clock.stopped());
}

}  // namespace travune
