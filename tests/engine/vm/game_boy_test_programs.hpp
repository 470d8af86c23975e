#pragma once

// Small SM83 programs for the Game Boy backend's tests, assembled from
// source with the engine's own assembler.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/sm83_assembler.hpp"

namespace travune::vm::test {

inline std::vector<std::uint8_t> assembleAt(std::uint16_t origin, std::string_view source) {
  return Sm83Assembler::assemble(source, Sm83Assembler::predefinedSymbols(), origin).bytes;
}

// Assembles `source` for `origin` and stores it there (work RAM, or the ROM
// image below 0x8000) without running anything.
inline void loadProgram(VmBackend& backend, std::uint16_t origin, std::string_view source) {
  const std::vector<std::uint8_t> bytes = assembleAt(origin, source);
  backend.writeRegionEntry(Place{origin, static_cast<std::uint32_t>(bytes.size()), 1}, 0, bytes);
}

// Places `source` into a cartridge image at `origin`.
inline void placeInImage(std::vector<std::uint8_t>& image, std::uint32_t offset,
                         std::uint16_t origin, std::string_view source) {
  const std::vector<std::uint8_t> bytes = assembleAt(origin, source);
  if (image.size() < offset + bytes.size()) image.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

// A host call of the routine at `entry`; returns the instructions run.
inline std::uint64_t callRoutine(VmBackend& backend, std::uint32_t entry,
                                 std::initializer_list<RegisterValue> registers = {}) {
  backend.beginCall(entry);
  for (const RegisterValue& value : registers) {
    backend.setCallRegister(value.id, value.value, registerIdWidth(value.id));
  }
  return backend.runCall();
}

}  // namespace travune::vm::test
