#pragma once

#include <cstdint>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

// DIV, TIMA, TMA and TAC over the 16-bit internal divider that counts every
// clock cycle (DIV is its high byte). TIMA counts falling edges of the
// divider bit TAC selects, ANDed with TAC's enable bit, so writes to DIV and
// TAC can produce an extra count. An overflow leaves TIMA at 0 for one
// M-cycle; then TMA is loaded and the timer interrupt is requested.
class Timer {
 public:
  static constexpr std::uint8_t kInterrupt = 0x04;

  Timer();  // as the boot ROM leaves it: DIV 0xAB, TAC 0xF8

  std::uint16_t divider() const { return counter_; }

  // 0xFF04-0xFF07.
  std::uint8_t read(std::uint16_t address) const;
  // Returns true when the write made divider bit 12 fall (writing DIV), which
  // clocks the sound unit's frame sequencer.
  bool write(std::uint16_t address, std::uint8_t value);

  // Runs the divider for the given cycles; returns the interrupt requests
  // raised (kInterrupt or 0).
  std::uint8_t advance(std::uint32_t cycles);
  // Cycles until advance would next request an interrupt (a large number when
  // it cannot).
  std::uint32_t cyclesUntilInterrupt() const;

  void save(StateWriter& out) const;
  void load(StateReader& in);

 private:
  bool enabled() const { return tac_ & 0x04; }
  std::uint32_t period() const;  // cycles between TIMA counts
  bool signal() const { return enabled() && (counter_ & (period() >> 1)); }
  void count();

  std::uint16_t counter_ = 0;
  std::uint8_t tima_ = 0;
  std::uint8_t tma_ = 0;
  std::uint8_t tac_ = 0xF8;
  std::uint8_t reloadIn_ = 0;  // cycles left of the M-cycle in which TIMA reads 0
  bool justReloaded_ = false;  // TMA was loaded in the M-cycle now under way
};

}  // namespace travune::vm::gb
