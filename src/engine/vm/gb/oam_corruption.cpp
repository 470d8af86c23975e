#include "engine/vm/gb/oam_corruption.hpp"

#include <algorithm>
#include <cstddef>

namespace travune::vm::gb {
namespace {

constexpr int kRows = 20;
constexpr std::size_t kRowSize = 8;

// The patterns work on 16-bit words, four to a row; being bitwise, they
// come out the same whichever byte of a word is taken as its low one.
std::uint16_t word(std::span<const std::uint8_t, 0xA0> oam, int row, int index) {
  const std::size_t at =
      static_cast<std::size_t>(row) * kRowSize + 2 * static_cast<std::size_t>(index);
  return static_cast<std::uint16_t>(oam[at] | oam[at + 1] << 8);
}

void setWord(std::span<std::uint8_t, 0xA0> oam, int row, int index, unsigned value) {
  const std::size_t at =
      static_cast<std::size_t>(row) * kRowSize + 2 * static_cast<std::size_t>(index);
  oam[at] = static_cast<std::uint8_t>(value);
  oam[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void copyRow(std::span<std::uint8_t, 0xA0> oam, int from, int to, std::size_t firstByte) {
  const auto source = oam.begin() + static_cast<std::ptrdiff_t>(from * kRowSize + firstByte);
  std::copy_n(source, kRowSize - firstByte,
              oam.begin() + static_cast<std::ptrdiff_t>(to * kRowSize + firstByte));
}

// The first word mixes with the first and third words of the row before;
// the other three words become that row's.
void writeOrRead(std::span<std::uint8_t, 0xA0> oam, int row, bool write) {
  const unsigned a = word(oam, row, 0);
  const unsigned b = word(oam, row - 1, 0);
  const unsigned c = word(oam, row - 1, 2);
  setWord(oam, row, 0, write ? ((a ^ c) & (b ^ c)) ^ c : b | (a & c));
  copyRow(oam, row - 1, row, 2);
}

}  // namespace

void corruptOamRow(std::span<std::uint8_t, 0xA0> oam, int row, OamCorruption kind) {
  if (row < 1 || row >= kRows) return;
  switch (kind) {
    case OamCorruption::Write:
      writeOrRead(oam, row, true);
      return;
    case OamCorruption::Read:
      writeOrRead(oam, row, false);
      return;
    case OamCorruption::IncDecBeforeRead:
      // Rows 1-3 and the last row are left to the read's corruption.
      if (row >= 4 && row < kRows - 1) {
        const unsigned a = word(oam, row - 2, 0);
        const unsigned b = word(oam, row - 1, 0);
        const unsigned c = word(oam, row, 0);
        const unsigned d = word(oam, row - 1, 2);
        setWord(oam, row - 1, 0, (b & (a | c | d)) | (a & c & d));
        copyRow(oam, row - 1, row, 0);
        copyRow(oam, row - 1, row - 2, 0);
      }
      return;
  }
}

}  // namespace travune::vm::gb
