#pragma once

#include <cstdint>
#include <span>

namespace travune::vm::gb {

// The DMG's OAM corruption. During the OAM scan the video unit reads OAM one
// row of eight bytes (two objects) per M-cycle, rows 0 to 19. A CPU access
// on OAM's bus (0xFE00-0xFEFF) in that M-cycle, or the CPU's 16-bit
// increment/decrement unit holding such an address, garbles the row being
// read, mixing it with the rows before it. Row 0 has no row before it and is
// left alone.
enum class OamCorruption : std::uint8_t {
  Write,  // a write, the increment/decrement unit alone, or both at once
  Read,   // a read
  // What the increment/decrement unit adds to a read in the same M-cycle,
  // before the read's own corruption (which the caller applies next).
  IncDecBeforeRead,
};

// Applies one corruption to `row` (0-19) of the 160-byte OAM.
void corruptOamRow(std::span<std::uint8_t, 0xA0> oam, int row, OamCorruption kind);

}  // namespace travune::vm::gb
