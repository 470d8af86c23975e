#pragma once

// The state behind a Vm handle, shared by the facade's source files.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/vm/vm.hpp"

namespace travune {

struct Vm::Impl {
  Impl(VMPlatform platform, EngineTiming timing) : platform(platform), timing(timing) {}

  VMPlatform platform;
  EngineTiming timing;
  std::unique_ptr<vm::VmBackend> backend;
  // Indexed by routine index; rows are only ever appended.
  std::vector<ResolvedRoutine> routines;
  // The hosted resident driver; hosting again replaces entry and slots.
  bool driverHosted = false;
  std::uint32_t driverTickEntry = 0;
  std::vector<SlotDecl> driverSlots;
  bool audioOn = false;
  std::uint32_t audioRate = 48000;
  std::function<void(std::int16_t, std::int16_t)> sampleSink;
  std::string key;
};

}  // namespace travune
