#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/engine_timing.hpp"
#include "engine/vm/driver_binding.hpp"
#include "engine/vm/gesture.hpp"
#include "engine/vm/routine.hpp"
#include "engine/vm/vm_backend.hpp"

namespace travune {

// Builds the backend of a machine for its platform (makeGameBoyBackend, for
// instance). An empty factory means no backend exists for the platform.
using BackendFactory = std::function<std::unique_ptr<vm::VmBackend>(VMPlatform)>;

struct VmOptions {
  // Empty for a machine without a key. A key is one name (no '/', ':' or
  // '\', not "." or "..") and needs a backend that keeps save data.
  std::string key;
  // Starts the machine with frame rendering on.
  bool video = false;
  // Starts the machine with audio output on (rate 48000, no sink).
  bool audio = false;
};

struct AudioOptions {
  // Sample rate in Hz; absent keeps the remembered one.
  std::optional<std::uint32_t> rate;
  // Called for every output frame; absent (empty) keeps the remembered one.
  std::function<void(std::int16_t left, std::int16_t right)> sink;
};

template <class Signature>
class Routine;

// The engine's handle on one emulated machine: it owns the machine's backend
// and adds what the backend does not keep (the platform, the routine table,
// the state of a hosted resident driver, the remembered audio output
// settings, the key). Every operation runs on the caller's thread and goes
// to the backend; one thread at a time uses a machine.
//
// A move-only handle; a moved-from handle may only be destroyed.
class Vm {
 public:
  // Throws std::runtime_error without a factory, std::invalid_argument for a
  // key that is not one name, std::logic_error for a key on a backend that
  // keeps no save data. A failed construction leaves nothing behind.
  Vm(VMPlatform platform, BackendFactory factory, VmOptions options, EngineTiming timing);
  Vm(Vm&& other) noexcept;
  Vm& operator=(Vm&&) = delete;
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;
  ~Vm();

  // A machine turned into the separate audio unit of its sound hardware;
  // throws what the backend's refusal throws.
  static Vm forAudioUnit(VMPlatform platform, BackendFactory factory, EngineTiming timing);

  VMPlatform platform() const;
  const EngineTiming& engineTiming() const;
  // Empty for a machine without a key.
  std::string_view key() const;

  // Lets the hardware run `cycles` machine cycles without guest code.
  void advanceClock(std::uint64_t cycles);
  // Runs guest code for `cycles`; returns the cycles run.
  std::uint64_t runFor(std::uint64_t cycles);
  // Switches audio output on or off. Given options replace the remembered
  // rate and sink; switching on again without options restores them.
  // Throws std::invalid_argument for a rate of 0, changing nothing.
  void audio(bool enabled, AudioOptions options);
  std::uint16_t sampleAt(std::uint8_t channel);

  // ---- Routines ----

  // Loads a routine by name and installs it; returns its routine index.
  // Unless the storage policy says disk, the baked bytes of the name are
  // used when there are any; otherwise (after a one-time warning for an
  // Embed name) the source at the asset root joined with the name is
  // assembled. Nothing is cached: loading a name twice installs two rows.
  std::uint64_t loadRoutine(std::string_view name, const RoutineBinding& binding,
                            std::optional<std::uint8_t> storagePolicy, std::uint32_t returnWidth,
                            std::span<const std::uint32_t> argumentWidths, std::uint32_t routing);
  // Checks the binding against the signature and the machine, places the
  // bytes (at `origin` when given) and appends a row; returns its index. A
  // refusal leaves the table and guest memory unchanged.
  std::uint64_t installRoutine(std::span<const std::uint8_t> bytes, const RoutineBinding& binding,
                               std::span<const std::uint32_t> argumentWidths,
                               std::uint32_t returnWidth, std::uint32_t routing,
                               std::optional<std::uint32_t> origin);
  // The bytes of a routine source assembled by the backend.
  std::vector<std::uint8_t> assemble(std::string_view source);
  // Calls installed routine `index` with one value per input; returns the
  // result (0 for a routine without output). Trusts the index and the
  // argument count, as the typed handle guarantees them.
  std::uint64_t invoke(std::uint64_t index, std::span<const CallValue> arguments);
  // Row `index` of the routine table.
  const ResolvedRoutine& routine(std::uint64_t index) const;
  std::uint64_t routineCount() const;

  // Entry `index` of a place, and its replacement; the backend refuses a
  // wrong byte count, an index past the entries and unreachable memory.
  std::vector<std::uint8_t> read(const vm::Place& place, std::uint32_t index);
  void write(const vm::Place& place, std::span<const std::uint8_t> bytes, std::uint32_t index);

  // ---- Resident drivers ----
  // A resident driver is a guest program that stays loaded and is called
  // once per tick (a game's sound driver, say).

  // Gives the machine the binding's resident image, takes its tick entry and
  // slots, then performs its init gesture (when it has one) with a budget of
  // 2^24 cycles. Throws std::invalid_argument when the binding's ISA is not
  // the machine's and std::logic_error when the machine carries a key, in
  // that order, changing nothing. Hosting again replaces entry and slots.
  void hostDriver(const DriverBinding& binding);

  // Performs one gesture and returns the cycles the guest ran (0 for a
  // write). A call sets the gesture's registers in order, then its target
  // register to its value, so the target wins.
  std::uint64_t performGesture(const Gesture& gesture, std::uint64_t cycleBudget);

  // Performs the gestures in order, then calls the tick entry, sharing the
  // budget (an exhausted budget leaves each later step 1 cycle), and lets
  // the hardware run whatever the budget has left. Returns the cycles the
  // gestures and the tick entry took. Throws std::logic_error when no driver
  // is hosted.
  std::uint64_t tickDriver(std::span<const Gesture> gestures, std::uint64_t cycleBudget);

  // The value of slot `index`, its width's bytes at its address. Throws
  // std::logic_error when no driver is hosted and std::out_of_range for an
  // index past the slots.
  std::uint64_t readSlot(std::uint64_t index);

  // Points the CPU at the handle's routine, one that never returns; from
  // then on the machine is run with runFor. Throws std::invalid_argument
  // when the routine belongs to another machine or is not driven at
  // hardware speed.
  template <class Signature>
  void startDriver(const Routine<Signature>& routine) {
    startDriverAt(routine.machine(), routine.index());
  }

  // True once hostDriver has succeeded on this machine.
  bool driverHosted() const;
  // The guest address the tick calls; 0 before a driver is hosted.
  std::uint32_t driverTickEntry() const;

  // The machine's backend, for the engine's own machine-level code.
  vm::VmBackend& backend();

 private:
  struct Impl;
  explicit Vm(std::unique_ptr<Impl> impl);

  // startDriver without the handle's type: the machine the routine was
  // installed on and its routine index.
  void startDriverAt(const Vm* routineMachine, std::uint64_t routineIndex);

  std::unique_ptr<Impl> impl_;
};

// A typed handle of an installed routine: the machine (not owned; it must
// outlive the handle) and the routine index. Calling it invokes the routine
// with its arguments at their own widths and returns the result cut to R.
template <class R, class... Args>
class Routine<R(Args...)> {
 public:
  // Bytes of the result (0 for void) and of each argument.
  static constexpr std::uint32_t kReturnWidth = std::is_void_v<R> ? 0 : sizeof(R);
  static constexpr std::array<std::uint32_t, sizeof...(Args)> kArgumentWidths{sizeof(Args)...};

  Routine() = default;
  Routine(Vm& machine, std::uint64_t index) : machine_(&machine), index_(index) {}

  // Loads a routine by name for this signature (routing 1).
  static Routine load(Vm& machine, std::string_view name, const RoutineBinding& binding,
                      std::optional<std::uint8_t> storagePolicy = kStorageEmbed) {
    return Routine(machine, machine.loadRoutine(name, binding, storagePolicy, kReturnWidth,
                                                kArgumentWidths, kSingleInstanceRouting));
  }

  R operator()(Args... args) const {
    const std::array<CallValue, sizeof...(Args)> values{
        CallValue{static_cast<std::uint64_t>(args), static_cast<std::uint32_t>(sizeof(Args))}...};
    [[maybe_unused]] const std::uint64_t result = machine_->invoke(index_, values);
    if constexpr (!std::is_void_v<R>) return static_cast<R>(result);
  }

  Vm* machine() const { return machine_; }
  std::uint64_t index() const { return index_; }

 private:
  Vm* machine_ = nullptr;
  std::uint64_t index_ = 0;
};

}  // namespace travune
