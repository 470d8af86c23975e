#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/vm/gesture.hpp"

namespace travune {

// One byte image of a driver and the guest address of its first byte. The
// bytes are not owned.
struct DriverImage {
  std::span<const std::uint8_t> bytes;
  std::uint32_t base = 0;
};

// What the host may do with a driver slot. Every slot is read back from the
// machine after each tick whatever its direction; the direction only governs
// the host's handle.
enum class SlotDirection : std::uint8_t {
  ReadOnly = 0,   // published to the host, never written by it
  WriteOnly = 1,  // written by the host, never read back into its record
  ReadWrite = 2,  // written by the host and read back
};

// One guest value through which host and driver talk.
struct SlotDecl {
  std::uint32_t address = 0;
  std::uint32_t width = 1;
  SlotDirection direction = SlotDirection::ReadOnly;

  friend bool operator==(const SlotDecl&, const SlotDecl&) = default;
};

// Everything a machine needs to host a resident driver.
struct DriverBinding {
  // Loaded in this order, so a later image overwrites an earlier one.
  std::vector<DriverImage> images;
  // 0 is the flat 32 KiB image without a mapper.
  std::uint16_t mapper = 0;
  // Called once per driver tick.
  std::uint32_t tickEntry = 0;
  // Absent: the backend's default stack.
  std::optional<std::uint32_t> stackTop;
  std::vector<SlotDecl> slots;
  // Performed when the driver is hosted and again on every restart.
  std::optional<Gesture> init;
  // The driver's code is for the Snes platform rather than the SM83.
  bool snes = false;
};

}  // namespace travune
