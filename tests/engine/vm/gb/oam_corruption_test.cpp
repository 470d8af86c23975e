// The DMG's OAM corruption patterns on hand-picked words whose bits run
// through every combination of the inputs, against results worked out by
// hand from the patterns.

#include "engine/vm/gb/oam_corruption.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace travune::vm::gb {
namespace {

using Oam = std::array<std::uint8_t, 0xA0>;

void setWord(Oam& oam, int row, int index, unsigned value) {
  oam[static_cast<std::size_t>(row * 8 + index * 2)] = static_cast<std::uint8_t>(value);
  oam[static_cast<std::size_t>(row * 8 + index * 2 + 1)] = static_cast<std::uint8_t>(value >> 8);
}
unsigned wordOf(const Oam& oam, int row, int index) {
  return oam[static_cast<std::size_t>(row * 8 + index * 2)] |
         oam[static_cast<std::size_t>(row * 8 + index * 2 + 1)] << 8;
}

// Every word distinct: row r, word i holds 0x1000 * r + 0x11 * i + 1.
Oam numbered() {
  Oam oam{};
  for (int row = 0; row < 20; ++row) {
    for (int i = 0; i < 4; ++i) setWord(oam, row, i, 0x1000u * row + 0x11u * i + 1);
  }
  return oam;
}

TEST(OamCorruption, WriteAndReadMixTheFirstWordAndCopyTheRestOfTheRowBefore) {
  // Bits 0-7 take every combination of a (the row's word 0), b and c (words 0
  // and 2 of the row before).
  struct Case {
    OamCorruption kind;
    unsigned firstWord;
  };
  const Case cases[] = {
      {OamCorruption::Write, 0xE8},  // ((a ^ c) & (b ^ c)) ^ c
      {OamCorruption::Read, 0xEC},   // b | (a & c)
  };
  for (const Case& c : cases) {
    Oam oam = numbered();
    setWord(oam, 6, 0, 0xF0);  // a
    setWord(oam, 5, 0, 0xCC);  // b
    setWord(oam, 5, 2, 0xAA);  // c
    const Oam before = oam;
    corruptOamRow(oam, 6, c.kind);
    EXPECT_EQ(wordOf(oam, 6, 0), c.firstWord);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(wordOf(oam, 6, i), wordOf(before, 5, i)) << i;
    for (int row = 0; row < 20; ++row) {
      if (row == 6) continue;
      for (int i = 0; i < 4; ++i) EXPECT_EQ(wordOf(oam, row, i), wordOf(before, row, i));
    }
  }
}

TEST(OamCorruption, ReadDuringAnIncrementAlsoSpreadsTheRowBeforeOverItsNeighbours) {
  Oam oam = numbered();
  setWord(oam, 8, 0, 0xFF00);   // a: word 0 two rows before
  setWord(oam, 9, 0, 0xF0F0);   // b: word 0 of the row before
  setWord(oam, 10, 0, 0xCCCC);  // c: word 0 of the row
  setWord(oam, 9, 2, 0xAAAA);   // d: word 2 of the row before
  const Oam before = oam;
  corruptOamRow(oam, 10, OamCorruption::IncDecBeforeRead);
  corruptOamRow(oam, 10, OamCorruption::Read);
  // (b & (a | c | d)) | (a & c & d) = 0xF0E0 | 0x8800; the read that follows
  // leaves the copy in row 10 as it is.
  const std::array<unsigned, 4> spread = {0xF8E0, wordOf(before, 9, 1), 0xAAAA,
                                          wordOf(before, 9, 3)};
  for (const int row : {8, 9, 10}) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wordOf(oam, row, i), spread[i]) << row << ' ' << i;
  }
  for (const int row : {7, 11}) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wordOf(oam, row, i), wordOf(before, row, i));
  }
}

TEST(OamCorruption, EdgeRowsTakeOnlyWhatTheirPlaceAllows) {
  for (const auto kind :
       {OamCorruption::Write, OamCorruption::Read, OamCorruption::IncDecBeforeRead}) {
    Oam oam = numbered();
    corruptOamRow(oam, 0, kind);  // no row before it
    EXPECT_EQ(oam, numbered());
    corruptOamRow(oam, 20, kind);  // past the end
    EXPECT_EQ(oam, numbered());
  }
  // On rows 1-3 and 19 an increment adds nothing to a read's corruption.
  for (const int row : {1, 3, 19}) {
    Oam oam = numbered();
    corruptOamRow(oam, row, OamCorruption::IncDecBeforeRead);
    EXPECT_EQ(oam, numbered()) << row;
  }
}

}  // namespace
}  // namespace travune::vm::gb
