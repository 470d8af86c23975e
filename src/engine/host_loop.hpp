#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/clock.hpp"
#include "engine/input_state.hpp"

namespace travune {

class Platform;

// What one game step sees of one player.
struct PlayerStepInput {
  std::uint64_t previousHeld = 0;   // `held` of the previous step
  std::uint64_t held = 0;           // held in the latest snapshot; bit i is action i
  std::uint64_t heldSinceStep = 0;  // held at any turn since the previous step
  std::array<AxisPair, kActionCount> values{};
  DeviceState previousDevices;
  DeviceState devices;  // mouse motion and wheel summed over the turns since the previous step
  std::uint8_t lastDevice = InputDevice::none;
  PadFamily lastPadFamily = PadFamily::other;
};

// What the game's step callback receives, once per step.
struct InputState {
  std::array<PlayerStepInput, kPlayerCount> players{};
};

// Moves each player's current values to the previous ones and takes the snapshot's.
void advanceStepInput(InputState& input, const InputSnapshot& snapshot,
                      const std::array<std::uint64_t, kPlayerCount>& heldSinceStep);

// How far the game has got between its steps, published once per turn for the renderer.
struct FrameTiming {
  float blend = 0.0f;       // ((steps - 1) + fraction) / steps
  bool stepped = false;     // this turn ran at least one step
  float fraction = 0.0f;    // owed time as a fraction of a step, in [0, 1)
  std::uint32_t steps = 1;  // steps of this turn, else of the last turn that ran any; at least 1

  friend bool operator==(const FrameTiming&, const FrameTiming&) = default;
};

// One record per thread; both run on the main thread.
void publishFrameTiming(const FrameTiming& timing);
FrameTiming frameTiming();

// Answers of the quit handler.
struct QuitAnswer {
  static constexpr std::int32_t stop = 0;
  static constexpr std::int32_t cancel = 2;
  // Any other value leaves the request standing; the handler is asked again next turn.
};

// The fixed-step accounting of the host loop: real time is turned into whole steps of
// `periodNs`, each run with one InputState, and the renderer is told the fraction left over.
class StepClock {
 public:
  using InputHandler = std::function<void(const InputState&)>;
  using RenderHandler = std::function<void()>;
  using QuitHandler = std::function<std::int32_t()>;

  // `clock` must outlive the step clock. Throws std::invalid_argument when the period is not
  // positive, since no step could ever be completed.
  StepClock(Clock& clock, std::int64_t periodNs);

  // Runs once per step with the step's input; may be empty.
  void setInputHandler(InputHandler handler) { inputHandler_ = std::move(handler); }
  // Runs once per turn, after the frame timing is published; may be empty.
  void setRenderHandler(RenderHandler handler) { renderHandler_ = std::move(handler); }
  // Settles a quit request; without one a request stops the clock at once.
  void setQuitHandler(QuitHandler handler) { quitHandler_ = std::move(handler); }

  // Takes the platform's snapshot at the start of a turn, collecting what happened between
  // steps: held masks are ORed, mouse motion and wheel are summed.
  void takeInput(const InputSnapshot& snapshot);

  // One turn: runs the steps owed, publishes the frame timing, renders and settles a quit.
  void advance();

  // Asks the game to quit at the end of the turn (ignored once stopped).
  void requestQuit();

  bool quitRequested() const { return quitRequested_; }
  bool stopped() const { return stopped_; }
  std::uint64_t stepCount() const { return stepCount_; }
  std::int64_t periodNs() const { return periodNs_; }
  const InputState& input() const { return input_; }

 private:
  void settleQuit();

  Clock* clock_;
  std::int64_t periodNs_;
  InputHandler inputHandler_;
  RenderHandler renderHandler_;
  QuitHandler quitHandler_;
  bool quitRequested_ = false;
  bool stopped_ = false;
  InputSnapshot latestInput_;
  std::array<std::uint64_t, kPlayerCount> heldSinceStep_{};
  std::array<DeviceState, kPlayerCount> devicesSinceStep_{};
  InputState input_;
  InputSnapshot stepSnapshot_;  // scratch for the step being run, kept to avoid a large stack copy
  std::int64_t lastNowNs_ = 0;
  std::int64_t accumulatorNs_ = 0;
  std::uint64_t stepCount_ = 0;
  std::int32_t stepsLastTurn_ = 0;
  bool started_ = false;
};

// The program's main loop: pumps events, advances the step clock, pushes rumble, moves the
// window and paces itself to the display's refresh, until the step clock stops.
void runHostLoop(StepClock& clock, Platform& platform);

}  // namespace travune
