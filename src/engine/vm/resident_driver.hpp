#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/vm/driver_binding.hpp"
#include "engine/vm/gesture.hpp"
#include "engine/vm/vm.hpp"

namespace travune::vm {

// A resident driver on a machine: a guest program that stays loaded and is
// called once per tick (a game's sound driver, say). It keeps the driver
// state the machine needs beside the machine itself: whether a driver is
// hosted, its tick entry and its slots. Everything runs on the thread that
// drives the machine.
class ResidentDriver {
 public:
  // Gives the machine the binding's resident image, takes its tick entry and
  // slots, then performs its init gesture (when it has one) with a budget of
  // 2^24 cycles. Throws std::invalid_argument when the binding's ISA is not
  // the machine's and std::logic_error when the machine carries a key, in
  // that order, changing nothing. Hosting again replaces entry and slots.
  void hostDriver(Vm& machine, const DriverBinding& binding);

  // Performs one gesture and returns the cycles the guest ran (0 for a
  // write). A call sets the gesture's registers in order, then its target
  // register to its value, so the target wins.
  static std::uint64_t performGesture(Vm& machine, const Gesture& gesture,
                                      std::uint64_t cycleBudget);

  // Performs the gestures in order, then calls the tick entry, sharing the
  // budget (an exhausted budget leaves each later step 1 cycle), and lets
  // the hardware run whatever the budget has left. Returns the cycles the
  // gestures and the tick entry took. Throws std::logic_error when no driver
  // is hosted.
  std::uint64_t tickDriver(Vm& machine, std::span<const Gesture> gestures,
                           std::uint64_t cycleBudget);

  // The value of slot `index`, its width's bytes at its address. Throws
  // std::logic_error when no driver is hosted and std::out_of_range for an
  // index past the slots.
  std::uint64_t readSlot(Vm& machine, std::uint64_t index) const;

  // Points the machine's CPU at installed routine `routineIndex` of
  // `routineMachine`, a routine that never returns; from then on the machine
  // is run with Vm::runFor. Throws std::invalid_argument when the routine
  // belongs to another machine or is not driven at hardware speed.
  static void startDriver(Vm& machine, const Vm* routineMachine, std::uint64_t routineIndex);

  template <class Signature>
  static void startDriver(Vm& machine, const Routine<Signature>& routine) {
    startDriver(machine, routine.machine(), routine.index());
  }

  bool hosted() const { return hosted_; }
  std::uint32_t tickEntry() const { return tickEntry_; }
  const std::vector<SlotDecl>& slots() const { return slots_; }

  // The init gesture's budget.
  static constexpr std::uint64_t kInitBudget = std::uint64_t{1} << 24;

 private:
  bool hosted_ = false;
  std::uint32_t tickEntry_ = 0;
  std::vector<SlotDecl> slots_;
};

}  // namespace travune::vm
