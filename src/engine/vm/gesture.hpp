#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/vm/vm_backend.hpp"

namespace travune {

// One request into a resident driver's machine: a write of a value into guest
// memory, or a call of one of the driver's entries with register values. Slot
// writes, play verbs, stop verbs and init gestures all travel as gestures.
struct Gesture {
  static constexpr std::uint8_t kWrite = 0;
  static constexpr std::uint8_t kCall = 1;

  std::uint8_t kind = kWrite;
  // A write: the guest address. A call: the register that receives `value`.
  std::uint32_t target = 0;
  // A call: the guest address of the entry it calls.
  std::uint32_t entry = 0;
  // A write: how many bytes of the value it stores.
  std::uint32_t width = 1;
  // An absent value counts as 0.
  std::optional<std::uint64_t> value;
  // A call: set in order before `target` gets `value`, so `target` wins.
  std::vector<vm::RegisterValue> registers;
};

}  // namespace travune
