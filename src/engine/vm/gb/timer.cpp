/*
 * Emulates the timer registers over a free-running 16-bit counter. advance is the main path:
 * rather than stepping cycle by cycle, it jumps to the end of the cycles or to the next TIMA
 * overflow. After an overflow it spends a four-cycle window in which TIMA reads 0; then TMA is
 * copied in and the interrupt bit is returned. write models the extra counts from DIV and TAC
 * writes through signal, while reloadIn_ and justReloaded_ decide how TIMA and TMA writes race the
 * reload. cyclesUntilInterrupt applies the same arithmetic, so a caller can run advance right up
 * to the interrupt.
 */
#include "engine/vm/gb/timer.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace travune::vm::gb {

namespace {
constexpr std::uint8_t kReloadDelay = 4;
}

Timer::Timer() : counter_(0xABCC) {}

std::uint32_t Timer::period() const {
  static constexpr std::uint32_t kPeriods[4] = {1024, 16, 64, 256};
  // TAC bits 0-1 pick the period; every period is a power of two, which the masks in advance and
  // cyclesUntilInterrupt rely on.
  return kPeriods[tac_ & 3];
}

void Timer::count() {
  if (tima_ == 0xFF) {
    tima_ = 0;
    reloadIn_ = kReloadDelay;
  } else {
    ++tima_;
  }
}

std::uint8_t Timer::read(std::uint16_t address) const {
  switch (address) {
    case 0xFF04:
      return static_cast<std::uint8_t>(counter_ >> 8);
    case 0xFF05:
      return tima_;
    case 0xFF06:
      return tma_;
    case 0xFF07:
      return static_cast<std::uint8_t>(tac_ | 0xF8);
    default:
      return 0xFF;
  }
}

bool Timer::write(std::uint16_t address, std::uint8_t value) {
  switch (address) {
    case 0xFF04: {
      const bool wasHigh = signal();
      const bool frameSequencerEdge = counter_ & 0x1000;
      counter_ = 0;
      // Zeroing the counter drops the selected bit, so if the multiplexer output was high this is
      // a falling edge and TIMA counts once.
      if (wasHigh) count();
      return frameSequencerEdge;
    }
    case 0xFF05:
      if (reloadIn_ > 0) {
        // Writing during the M-cycle TIMA reads 0 cancels the reload and the interrupt.
        reloadIn_ = 0;
        tima_ = value;
      } else if (!justReloaded_) {
        // In the reload M-cycle itself the TMA value wins.
        tima_ = value;
      }
      return false;
    case 0xFF06:
      tma_ = value;
      if (justReloaded_) tima_ = value;  // the reload M-cycle copies the new TMA
      return false;
    case 0xFF07: {
      const bool wasHigh = signal();
      tac_ = static_cast<std::uint8_t>(value | 0xF8);
      if (wasHigh && !signal()) count();  // DMG: a falling multiplexer output counts
      return false;
    }
    default:
      return false;
  }
}

std::uint8_t Timer::advance(std::uint32_t cycles) {
  std::uint8_t requests = 0;
  while (cycles > 0) {
    justReloaded_ = false;
    if (reloadIn_ > 0) {
      const std::uint32_t step = std::min<std::uint32_t>(cycles, reloadIn_);
      counter_ = static_cast<std::uint16_t>(counter_ + step);
      cycles -= step;
      reloadIn_ = static_cast<std::uint8_t>(reloadIn_ - step);
      if (reloadIn_ == 0) {
        tima_ = tma_;
        requests |= kInterrupt;
        justReloaded_ = true;
      }
      continue;
    }
    if (!enabled()) {
      counter_ = static_cast<std::uint16_t>(counter_ + cycles);
      break;
    }
    const std::uint32_t p = period();
    // Example: period 16 with counter 0x0005 gives toEdge 16 - 5 = 11 cycles to the next falling
    // edge.
    const std::uint32_t toEdge = p - (counter_ & (p - 1));
    if (cycles < toEdge) {
      counter_ = static_cast<std::uint16_t>(counter_ + cycles);
      break;
    }
    const std::uint32_t edges = 1 + (cycles - toEdge) / p;
    const std::uint32_t untilOverflow = 0x100u - tima_;
    if (edges < untilOverflow) {
      tima_ = static_cast<std::uint8_t>(tima_ + edges);
      counter_ = static_cast<std::uint16_t>(counter_ + cycles);
      break;
    }
    // Example: tima_ 0xFE gives untilOverflow 2; with toEdge 11 and p 16 the overflow comes after
    // 11 + 1 * 16 = 27 cycles, and the loop goes on with the rest inside the reload window.
    const std::uint32_t toOverflow = toEdge + (untilOverflow - 1) * p;
    counter_ = static_cast<std::uint16_t>(counter_ + toOverflow);
    cycles -= toOverflow;
    tima_ = 0;
    reloadIn_ = kReloadDelay;
  }
  return requests;
}

std::uint32_t Timer::cyclesUntilInterrupt() const {
  if (reloadIn_ > 0) return reloadIn_;
  if (!enabled()) return std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t p = period();
  const std::uint32_t toEdge = p - (counter_ & (p - 1));
  // The reload delay is added because the interrupt is requested when the window ends, not at the
  // overflow itself.
  return toEdge + (0xFFu - tima_) * p + kReloadDelay;
}

void Timer::save(StateWriter& out) const {
  out.value(counter_);
  out.value(tima_);
  out.value(tma_);
  out.value(tac_);
  out.value(reloadIn_);
  out.value(static_cast<std::uint8_t>(justReloaded_));
}

void Timer::load(StateReader& in) {
  counter_ = in.value<std::uint16_t>();
  tima_ = in.value<std::uint8_t>();
  tma_ = in.value<std::uint8_t>();
  tac_ = static_cast<std::uint8_t>(in.value<std::uint8_t>() | 0xF8);
  reloadIn_ = in.value<std::uint8_t>();
  const auto reloaded = in.value<std::uint8_t>();
  if (reloadIn_ > kReloadDelay || reloaded > 1) {
    throw std::invalid_argument(
        "loadState: the timer's reload state is not one the timer can be in.");
  }
  justReloaded_ = reloaded == 1;
}

}  // namespace travune::vm::gb
