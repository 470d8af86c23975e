/*
 * Models the serial data and control registers: a control write with bits 7 and 0 set arms an
 * eight-bit transfer and records the byte sent. Each clock call then shifts a 1 into the data
 * register until the eighth call clears the start bit and reports completion.
 */
#include "engine/vm/gb/serial.hpp"

#include <stdexcept>

namespace travune::vm::gb {

std::uint8_t Serial::read(std::uint16_t address) const {
  // Any address other than 0xFF01 reads as control, with bits 1-6 forced to 1.
  return address == 0xFF01 ? data_ : static_cast<std::uint8_t>(control_ | 0x7E);
}

void Serial::write(std::uint16_t address, std::uint8_t value) {
  if (address == 0xFF01) {
    data_ = value;
    return;
  }
  control_ = static_cast<std::uint8_t>(value | 0x7E);
  // Both the start bit and the internal-clock bit are required; a start on the external clock
  // leaves bitsLeft_ at 0, so that transfer never finishes.
  if ((value & 0x81) == 0x81) {
    bitsLeft_ = 8;
    sent_ = data_;
  } else {
    bitsLeft_ = 0;
  }
}

bool Serial::clock() {
  if (bitsLeft_ == 0) return false;
  data_ = static_cast<std::uint8_t>(data_ << 1 | 1);
  if (--bitsLeft_ > 0) return false;
  control_ &= 0x7F;
  return true;
}

void Serial::save(StateWriter& out) const {
  out.value(data_);
  out.value(control_);
  out.value(bitsLeft_);
  out.value(sent_);
}

void Serial::load(StateReader& in) {
  data_ = in.value<std::uint8_t>();
  control_ = static_cast<std::uint8_t>(in.value<std::uint8_t>() | 0x7E);
  bitsLeft_ = in.value<std::uint8_t>();
  sent_ = in.value<std::uint8_t>();
  if (bitsLeft_ > 8) {
    throw std::invalid_argument("loadState: the serial port's transfer state is out of range.");
  }
}

}  // namespace travune::vm::gb
