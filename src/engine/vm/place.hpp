#pragma once

#include <cstdint>

namespace travune::vm {

// A declared stretch of guest memory made of equal entries: a table of
// records, one record ({address, 9, 1}) or a single byte ({address, 1, 1}).
// Entry i starts at address + i * entrySize. The address is a guest address:
// the 16-bit address in bits 0-15 and a ROM bank in bits 16-31.
struct Place {
  std::uint32_t address = 0;
  std::uint32_t entrySize = 0;
  std::uint32_t entryCount = 0;
};

}  // namespace travune::vm
