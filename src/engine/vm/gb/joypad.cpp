/*
 * Derives the four P1 input lines from the selected key groups, and requests the joypad interrupt
 * when a select write or key change pulls a high line low.
 */
#include "engine/vm/gb/joypad.hpp"

namespace travune::vm::gb {

std::uint8_t Joypad::lines() const {
  std::uint8_t pressed = 0;
  if (!(select_ & 0x10)) pressed |= keys_ & 0x0F;
  if (!(select_ & 0x20)) pressed |= keys_ >> 4;
  return static_cast<std::uint8_t>(~pressed & 0x0F);
}

std::uint8_t Joypad::fallen(std::uint8_t before) const {
  return (before & ~lines() & 0x0F) ? kInterrupt : 0;
}

std::uint8_t Joypad::write(std::uint8_t value) {
  const std::uint8_t before = lines();
  select_ = value & 0x30;
  return fallen(before);
}

std::uint8_t Joypad::setKeys(std::uint8_t mask) {
  const std::uint8_t before = lines();
  keys_ = mask;
  return fallen(before);
}

void Joypad::save(StateWriter& out) const {
  out.value(select_);
  out.value(keys_);
}

void Joypad::load(StateReader& in) {
  select_ = in.value<std::uint8_t>() & 0x30;
  keys_ = in.value<std::uint8_t>();
}

}  // namespace travune::vm::gb
