/*
 * Hosts a guest driver on a Vm and drives it through the machine's backend. hostDriver must run
 * first: it checks the binding, hands the backend the image parts and records the tick entry and
 * slots. It also sets hosted_, which tickDriver and readSlot require. tickDriver runs each gesture
 * through performGesture, then the tick entry, all against one shared cycle budget, and gives any
 * cycles left over to advanceClock. startDriver instead points the CPU at a HardwareSpeed routine,
 * which is then run without ticks.
 */
#include "engine/vm/resident_driver.hpp"

#include <stdexcept>
#include <string>

namespace travune::vm {

namespace {

// What is left of the budget after `used` cycles; a step past the budget
// still gets 1 cycle, so it runs at least one instruction.
std::uint64_t remaining(std::uint64_t budget, std::uint64_t used) {
  return used < budget ? budget - used : 1;
}

}  // namespace

void ResidentDriver::hostDriver(Vm& machine, const DriverBinding& binding) {
  if (binding.snes != (machine.platform() == VMPlatform::Snes)) {
    throw std::invalid_argument("hostDriver: the binding's ISA does not match this VM's platform");
  }
  if (!machine.key().empty()) {
    throw std::logic_error(
        "hostDriver: this machine carries a key, and a key is for keeping the data a GAME's own "
        "cartridge holds; the image a driver runs in belongs to the platform");
  }

  std::vector<ResidentImagePart> parts;
  parts.reserve(binding.images.size());
  for (const DriverImage& image : binding.images) {
    parts.push_back({image.bytes, image.base});
  }
  // A binding with no stack top passes 0 to the backend.
  machine.backend().configureResidentImage(parts, binding.mapper, binding.stackTop.value_or(0));

  // The entry, flag and slots are stored only after configureResidentImage returns, so a throwing
  // backend leaves the previous ones in place.
  tickEntry_ = binding.tickEntry;
  hosted_ = true;
  slots_ = binding.slots;

  if (binding.init) {
    performGesture(machine, *binding.init, kInitBudget);
  }
}

std::uint64_t ResidentDriver::performGesture(Vm& machine, const Gesture& gesture,
                                             std::uint64_t cycleBudget) {
  const std::uint64_t value = gesture.value.value_or(0);
  if (gesture.kind == Gesture::kWrite) {
    machine.backend().writeValue(gesture.target, value, gesture.width);
    return 0;
  }
  // A small fixed array keeps the common call free of allocation.
  constexpr std::size_t kInline = 8;
  // Fewer than eight registers leave room in the array for the target as well; eight or more take
  // the vector path.
  if (gesture.registers.size() < kInline) {
    RegisterValue values[kInline];
    std::size_t count = 0;
    for (const RegisterValue& assignment : gesture.registers) {
      values[count++] = assignment;
    }
    // The target goes last, so the backend applies it after the gesture's own registers; target
    // and entry are cut to their low 16 bits.
    values[count++] = {static_cast<std::uint16_t>(gesture.target), value};
    return machine.backend().callResident(static_cast<std::uint16_t>(gesture.entry),
                                          std::span(values, count), cycleBudget);
  }
  std::vector<RegisterValue> values = gesture.registers;
  values.push_back({static_cast<std::uint16_t>(gesture.target), value});
  return machine.backend().callResident(static_cast<std::uint16_t>(gesture.entry), values,
                                        cycleBudget);
}

std::uint64_t ResidentDriver::tickDriver(Vm& machine, std::span<const Gesture> gestures,
                                         std::uint64_t cycleBudget) {
  if (!hosted_) {
    throw std::logic_error("tickDriver: no driver is hosted on this VM (call hostDriver first)");
  }
  std::uint64_t used = 0;
  for (const Gesture& gesture : gestures) {
    // Example: with a budget of 100, a first gesture using 60 gives the second remaining(100, 60)
    // = 40. Should the second use 50, the tick entry gets remaining(100, 110) = 1 cycle and no
    // advanceClock follows.
    used += performGesture(machine, gesture, remaining(cycleBudget, used));
  }
  used += machine.backend().callResident(static_cast<std::uint16_t>(tickEntry_), {},
                                         remaining(cycleBudget, used));
  // Only the unused part of the budget runs free, so when nothing overshoots, the gestures, the
  // tick and the idle advance together total the budget.
  if (used < cycleBudget) {
    machine.backend().advanceClock(cycleBudget - used);
  }
  return used;
}

void ResidentDriver::startDriver(Vm& machine, const Vm* routineMachine,
                                 std::uint64_t routineIndex) {
  if (routineMachine != &machine) {
    throw std::invalid_argument("startDriver: the routine was not registered on this Vm");
  }
  const ResolvedRoutine& routine = machine.routine(routineIndex);
  if (routine.throttle != Throttle::HardwareSpeed) {
    throw std::invalid_argument(
        "startDriver: only a Throttle::HardwareSpeed routine can be driven as an audio driver");
  }
  machine.backend().startAt(static_cast<std::uint16_t>(routine.entryWord));
}

std::uint64_t ResidentDriver::readSlot(Vm& machine, std::uint64_t index) const {
  if (!hosted_) {
    throw std::logic_error("readSlot: no driver is hosted on this VM");
  }
  if (index >= slots_.size()) {
    throw std::out_of_range("readSlot: slot index " + std::to_string(index) + " is out of range (" +
                            std::to_string(slots_.size()) + " slots declared)");
  }
  const SlotDecl& slot = slots_[index];
  return machine.backend().readValue(slot.address, slot.width);
}

}  // namespace travune::vm
