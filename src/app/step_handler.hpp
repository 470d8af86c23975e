#pragma once

#include <cstdint>
#include <functional>

#include "app/fullscreen_watch.hpp"
#include "app/setting_sync.hpp"
#include "engine/engine_timing.hpp"
#include "engine/host_loop.hpp"
#include "game/controls_record.hpp"
#include "game/dispatcher.hpp"
#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/rising_floor.hpp"
#include "game/rotation_records.hpp"
#include "game/settings_record.hpp"
#include "game/shade_ramp.hpp"

namespace vastrel {

// What the fullscreen chord reads of the keyboard: Alt or GUI down, and the
// Return key down.
struct ChordKeys {
  bool modifier = false;
  bool returnKey = false;
};

// SDL's modifier and keyboard state.
ChordKeys readSdlChordKeys();

// Everything one game step reaches. The pointers name objects that outlive
// the handler.
struct StepWiring {
  Settings* settings = nullptr;
  Controls const* controls = nullptr;
  CustomRotations const* rotations = nullptr;
  systems::GameContext* context = nullptr;
  systems::GameStateDispatcher* dispatcher = nullptr;
  // Written by the fullscreen event watch, read and cleared here.
  FullscreenEventPair* fullscreenEvents = nullptr;
  PlatformSettingSync* display = nullptr;
  std::function<void(Settings const&)> saveSettings;
  std::function<ChordKeys()> readChordKeys;
  // Advances the main machine's clock by the given cycles.
  std::function<void(std::uint64_t)> advanceMachineClock;
  travune::EngineTiming timing;
  systems::ByteGenerator randomByte;
  systems::RiseHook riseHook;
  // The ramp the rotation palette shows now, and how it is given a new one.
  render::ShadeRamp const* shownRotationRamp = nullptr;
  std::function<void(render::ShadeRamp const&)> applyRotationRamp;
};

// The host loop's step callback: once per game step it follows fullscreen
// changes made outside the game, toggles fullscreen on Alt (or GUI) +
// Return, advances the main machine's clock by a frame, runs the current
// state's handler and the frame's sound tick, the rule steps after it and
// the palette rotation, and counts the step.
class StepHandler {
 public:
  explicit StepHandler(StepWiring wiring);

  void operator()(travune::InputState const& input);

  // Grows by one every step and wraps at 65536; the render handler uses it
  // in the keys of the hosted screen's sprites.
  std::uint16_t stepCounter() const { return stepCounter_; }
  // Set while the chord is held, so that one press toggles once.
  bool chordLatched() const { return chordLatch_ != 0; }
  // Set by a toggle until Return is released: Return then reaches the game
  // as nothing, so the key that finished the chord does not also press Start.
  bool returnSuppressed() const { return returnSuppress_ != 0; }

 private:
  void followFullscreenEvents();
  bool handleChord();

  StepWiring wiring_;
  std::uint8_t chordLatch_ = 0;
  std::uint8_t returnSuppress_ = 0;
  std::uint16_t stepCounter_ = 0;
};

}  // namespace vastrel
