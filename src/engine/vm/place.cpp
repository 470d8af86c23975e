// Reading and writing guest memory one entry of a place at a time. The
// backend checks everything: the facade adds no check of its own.

#include "engine/vm/vm.hpp"

namespace travune {

std::vector<std::uint8_t> Vm::read(const vm::Place& place, std::uint32_t index) {
  std::vector<std::uint8_t> entry(place.entrySize, 0);
  backend().readRegionEntry(place, index, entry);
  return entry;
}

void Vm::write(const vm::Place& place, std::span<const std::uint8_t> bytes, std::uint32_t index) {
  backend().writeRegionEntry(place, index, bytes);
}

}  // namespace travune
