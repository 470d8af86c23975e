#pragma once

#include <cstdint>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// Bits of the key mask the host passes in.
enum Key : std::uint8_t {
  kKeyRight = 0x01,
  kKeyLeft = 0x02,
  kKeyUp = 0x04,
  kKeyDown = 0x08,
  kKeyA = 0x10,
  kKeyB = 0x20,
  kKeySelect = 0x40,
  kKeyStart = 0x80,
};

// P1 (0xFF00): the game selects the direction keys with bit 4 low and the
// action keys with bit 5 low and reads pressed keys as low bits 0-3.
class Joypad {
 public:
  static constexpr std::uint8_t kInterrupt = 0x10;

  std::uint8_t read() const { return static_cast<std::uint8_t>(0xC0 | select_ | lines()); }
  // Both return the interrupt request raised when a line fell.
  std::uint8_t write(std::uint8_t value);
  std::uint8_t setKeys(std::uint8_t mask);
  std::uint8_t keys() const { return keys_; }
  // The four input lines (bits 0-3, low = pressed).
  std::uint8_t lines() const;

  void save(StateWriter& out) const;
  void load(StateReader& in);

 private:
  std::uint8_t fallen(std::uint8_t before) const;

  std::uint8_t select_ = 0x00;  // the boot ROM leaves both groups selected (P1 reads 0xCF)
  std::uint8_t keys_ = 0;
};

}  // namespace travune::vm::gb
