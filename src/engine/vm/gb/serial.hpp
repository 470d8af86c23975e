#pragma once

#include <cstdint>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// SB (0xFF01) and SC (0xFF02). A transfer on the internal clock shifts one
// bit out on each falling edge of divider bit 8 (8,192 Hz); with no partner
// connected the bits shifted in are 1. External-clock transfers never finish.
class Serial {
 public:
  static constexpr std::uint8_t kInterrupt = 0x08;

  std::uint8_t read(std::uint16_t address) const;
  void write(std::uint16_t address, std::uint8_t value);

  bool transferring() const { return bitsLeft_ > 0; }
  // One bit-clock edge; returns true when the transfer finished with it.
  bool clock();
  // The byte a finished transfer sent.
  std::uint8_t sentByte() const { return sent_; }

  void save(StateWriter& out) const;
  void load(StateReader& in);

 private:
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0x7E;
  std::uint8_t bitsLeft_ = 0;
  std::uint8_t sent_ = 0;
};

}  // namespace travune::vm::gb
