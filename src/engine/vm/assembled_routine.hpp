#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace travune::vm {

// Machine code produced from a routine source, ready to be placed in guest
// memory.
struct AssembledRoutine {
  // The instructions in source order, with nothing between them.
  std::vector<std::uint8_t> bytes;
  // The address the bytes were assembled for: their first byte must be loaded
  // there for absolute references to the source's own labels to hold. Absent
  // when the source was assembled without an address, which guarantees the
  // bytes hold no such reference and may be placed anywhere.
  std::optional<std::uint32_t> origin;
};

}  // namespace travune::vm
