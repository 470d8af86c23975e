#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_timing.hpp"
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

// The engine's handle on one emulated machine: it owns the machine's backend
// and adds what the backend does not keep (the platform, the remembered
// audio output settings, the key). Every operation runs on the caller's
// thread and goes to the backend; one thread at a time uses a machine.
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

  // Entry `index` of a place, and its replacement; the backend refuses a
  // wrong byte count, an index past the entries and unreachable memory.
  std::vector<std::uint8_t> read(const vm::Place& place, std::uint32_t index);
  void write(const vm::Place& place, std::span<const std::uint8_t> bytes, std::uint32_t index);

  // The machine's backend, for the engine's own machine-level code.
  vm::VmBackend& backend();

 private:
  struct Impl;
  explicit Vm(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace travune
