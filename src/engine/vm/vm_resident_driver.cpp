// The machine's resident-driver operations: hosting a driver, performing
// gestures, ticking it, reading its slots and starting a driven routine.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/vm.hpp"
#include "engine/vm/vm_impl.hpp"

namespace travune {

namespace {

// The init gesture's budget.
constexpr std::uint64_t kInitBudget = std::uint64_t{1} << 24;

// What is left of the budget after `used` cycles; a step past the budget
// still gets 1 cycle, so it runs at least one instruction.
std::uint64_t remaining(std::uint64_t budget, std::uint64_t used) {
  // With budget 100 this gives 60 for used 40, and 1 rather than 0 or a wrapped unsigned
  // difference for used 100 or more.
  return used < budget ? budget - used : 1;
}

}  // namespace

// Both checks run before the backend is touched, so a rejected binding leaves any earlier driver's
// image, entry and slots in place; on success they are replaced, and the optional init gesture
// runs last.
void Vm::hostDriver(const DriverBinding& binding) {
  // The binding's snes flag must agree with whether this VM is Snes; a mismatch in either
  // direction throws.
  if (binding.snes != (impl_->platform == VMPlatform::Snes)) {
    throw std::invalid_argument("hostDriver: the binding's ISA does not match this VM's platform");
  }
  if (!impl_->key.empty()) {
    throw std::logic_error(
        "hostDriver: this machine carries a key, and a key is for keeping the data a GAME's own "
        "cartridge holds; the image a driver runs in belongs to the platform");
  }

  std::vector<vm::ResidentImagePart> parts;
  parts.reserve(binding.images.size());
  for (const DriverImage& image : binding.images) {
    parts.push_back({image.bytes, image.base});
  }
  // A missing stackTop is passed as 0.
  impl_->backend->configureResidentImage(parts, binding.mapper, binding.stackTop.value_or(0));

  impl_->driverTickEntry = binding.tickEntry;
  impl_->driverHosted = true;
  impl_->driverSlots = binding.slots;

  if (binding.init) {
    // The init gesture runs after the hosted state is recorded; the cycles it reports are
    // discarded.
    performGesture(*binding.init, kInitBudget);
  }
}

// A write gesture stores the value at target with the given width and reports 0 cycles. Any other
// kind calls the resident entry with the gesture's register assignments plus one more that puts
// the value in the register numbered by target, and returns the backend's cycle count. A missing
// value counts as 0.
std::uint64_t Vm::performGesture(const Gesture& gesture, std::uint64_t cycleBudget) {
  vm::VmBackend& backend = *impl_->backend;
  const std::uint64_t value = gesture.value.value_or(0);
  if (gesture.kind == Gesture::kWrite) {
    backend.writeValue(gesture.target, value, gesture.width);
    return 0;
  }
  // A small fixed array keeps the common call free of allocation.
  constexpr std::size_t kInline = 8;
  // Up to 7 assignments plus the appended one fit the 8-slot array; 8 or more take the vector
  // path.
  if (gesture.registers.size() < kInline) {
    vm::RegisterValue values[kInline];
    std::size_t count = 0;
    for (const vm::RegisterValue& assignment : gesture.registers) {
      values[count++] = assignment;
    }
    values[count++] = {static_cast<std::uint16_t>(gesture.target), value};
    return backend.callResident(static_cast<std::uint16_t>(gesture.entry), std::span(values, count),
                                cycleBudget);
  }
  std::vector<vm::RegisterValue> values = gesture.registers;
  values.push_back({static_cast<std::uint16_t>(gesture.target), value});
  return backend.callResident(static_cast<std::uint16_t>(gesture.entry), values, cycleBudget);
}

// Each gesture gets what is left of the budget, then the tick entry does. Cycles left unused go to
// advanceClock. For example, with budget 1000, gestures using 120 and the tick using 300,
// advanceClock gets 580 and 420 is returned. The result can exceed the budget, since each call
// past it still gets 1 cycle.
std::uint64_t Vm::tickDriver(std::span<const Gesture> gestures, std::uint64_t cycleBudget) {
  if (!impl_->driverHosted) {
    throw std::logic_error("tickDriver: no driver is hosted on this VM (call hostDriver first)");
  }
  std::uint64_t used = 0;
  for (const Gesture& gesture : gestures) {
    used += performGesture(gesture, remaining(cycleBudget, used));
  }
  used += impl_->backend->callResident(static_cast<std::uint16_t>(impl_->driverTickEntry), {},
                                       remaining(cycleBudget, used));
  if (used < cycleBudget) {
    impl_->backend->advanceClock(cycleBudget - used);
  }
  return used;
}

std::uint64_t Vm::readSlot(std::uint64_t index) {
  if (!impl_->driverHosted) {
    throw std::logic_error("readSlot: no driver is hosted on this VM");
  }
  const std::vector<SlotDecl>& slots = impl_->driverSlots;
  // The index is bounded by the declared slots before the backend is read.
  if (index >= slots.size()) {
    throw std::out_of_range("readSlot: slot index " + std::to_string(index) + " is out of range (" +
                            std::to_string(slots.size()) + " slots declared)");
  }
  const SlotDecl& slot = slots[index];
  return impl_->backend->readValue(slot.address, slot.width);
}

void Vm::startDriverAt(const Vm* routineMachine, std::uint64_t routineIndex) {
  // Compared by address, so a routine index from another Vm is rejected even when this Vm has that
  // index.
  if (routineMachine != this) {
    throw std::invalid_argument("startDriver: the routine was not registered on this Vm");
  }
  const ResolvedRoutine& row = routine(routineIndex);
  if (row.throttle != Throttle::HardwareSpeed) {
    throw std::invalid_argument(
        "startDriver: only a Throttle::HardwareSpeed routine can be driven as an audio driver");
  }
  // The entry word is narrowed to 16 bits.
  impl_->backend->startAt(static_cast<std::uint16_t>(row.entryWord));
}

bool Vm::driverHosted() const {
  return impl_->driverHosted;
}

std::uint32_t Vm::driverTickEntry() const {
  return impl_->driverTickEntry;
}

}  // namespace travune
