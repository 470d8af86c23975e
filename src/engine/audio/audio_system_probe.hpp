#pragma once

// The engine's tests' one way into a running AudioSystem: what they may read
// or ask from the owner's thread while its threads run, and nothing else of
// the inside those threads share. The game uses AudioSystem alone.

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/audio_system_impl.hpp"

namespace travune {

class AudioSystemProbe {
 public:
  explicit AudioSystemProbe(AudioSystem& system) : impl_(*system.impl_) {}

  // Fixed when the system is made.
  const AudioQuantities& quantities() const { return impl_.quantities; }
  // False once no voice plays and none waits for its machine.
  bool active() const { return impl_.active.load(std::memory_order_acquire); }
  // Whether posted commands still wait for the production thread. Once none
  // do, every command posted so far has been taken, and the pass that took
  // it applies it before the thread can end.
  bool commandsWaiting() const { return !impl_.commands.empty(); }

  // Calls `hook` on the production thread in every later pass, once the
  // pass has drained its commands and adopted the pending voices, so that a
  // test can act at that moment; nullptr removes it. The hook must outlive
  // the system.
  void callAfterDrain(const std::function<void()>* hook) {
    impl_.afterDrain.store(hook, std::memory_order_release);
  }

  // The hosted audio unit (a system of that kind only): the cycles its
  // machine has run, the pacing waits its runner has begun, whether its
  // runner has ended, and the lead it may run ahead of wall time by.
  std::uint64_t unitCycles() const { return impl_.unitRunner->executed(); }
  std::uint64_t unitWaits() const { return impl_.unitRunner->pacingWaits(); }
  bool unitStopped() const { return impl_.unitRunner->hasExited(); }
  std::uint64_t unitLead() const { return impl_.governor.lead; }
  // Serves a read or write of the unit's memory between its ticks and waits
  // for it. Throws std::logic_error on a system without a unit.
  void requestUnitMemory(UnitMemoryRequest& request) { impl_.requestUnitMemory(request); }

 private:
  AudioSystem::Impl& impl_;
};

}  // namespace travune
