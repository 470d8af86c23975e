// The Game Boy backend's view of guest memory: place resolution and its
// refusals, classification, values, registers and the factory.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vm/game_boy_backend.hpp"

namespace travune::vm {
namespace {

// Returns the what() text of an Exception the call throws, or "no error" if it returns, so a
// missing throw shows up as a text mismatch; exceptions of other types pass through.
template <class Exception, class Call>
std::string messageOf(Call&& call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.what();
  }
  return "no error";
}

// A cartridge of four 16 KiB banks whose every byte names its bank.
std::vector<std::uint8_t> bankedImage() {
  // Each byte holds its offset divided by 0x4000, which is its bank number: offset 0xBFFF holds 2
  // and 0xC000 holds 3. Only the two header bytes below differ.
  std::vector<std::uint8_t> image(4 * 0x4000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / 0x4000);
  image[0x0147] = 0x01;  // MBC1
  image[0x0148] = 0x01;  // 64 KiB
  return image;
}

// Any platform other than the two Game Boy models throws std::invalid_argument, whether the value
// is named or not; the message prints the enum's number, 2 for Snes.
TEST(GameBoyBackendFactory, BuildsGameBoysAndRefusesOtherPlatforms) {
  EXPECT_NE(makeGameBoyBackend(VMPlatform::GameBoy), nullptr);
  EXPECT_NE(makeGameBoyBackend(VMPlatform::GameBoyColor), nullptr);
  EXPECT_EQ(messageOf<std::invalid_argument>([] { makeGameBoyBackend(VMPlatform::Snes); }),
            "makeGameBoyBackend: VMPlatform (2) is not a Game Boy; this backend runs only GameBoy "
            "(0) and GameBoyColor (1).");
  EXPECT_THROW(makeGameBoyBackend(static_cast<VMPlatform>(9)), std::invalid_argument);
}

TEST(GameBoyBackendFactory, TimingIsTheGameBoysClockAndTheBaseHasNone) {
  const auto backend = makeGameBoyBackend(VMPlatform::GameBoy);
  // The qualified call skips the override and reaches the base VmBackend::timing. 4194304 and
  // 70224 are the clock rate and per-frame cycle count that the APU tests also use.
  EXPECT_EQ(backend->timing(), (BackendTiming{4194304, 1, 70224}));
  EXPECT_EQ(backend->VmBackend::timing(), std::nullopt);
}

TEST(GameBoyBackendMemory, RegisterWidthsAndUnknownIds) {
  GameBoyBackend backend(false);
  // Width 0 marks an id with no register, here every id from 14 up.
  for (std::uint16_t id = 0; id <= 7; ++id) EXPECT_EQ(backend.registerWidth(id), 1) << id;
  for (std::uint16_t id = 8; id <= 13; ++id) EXPECT_EQ(backend.registerWidth(id), 2) << id;
  EXPECT_EQ(backend.registerWidth(14), 0);
  EXPECT_EQ(backend.registerWidth(0xFFFF), 0);

  // A pair and its halves share storage: BC = 0x1234 reads as B = 0x12 and C = 0x34, and L = 0xAB
  // with H = 0xCD reads as HL = 0xCDAB. Values are cut to the register's width, so 0x12345 in SP
  // leaves 0x2345.
  backend.setRegister(kRegBC, 0x1234);
  backend.setRegister(kRegA, 0x1FF);  // truncated to 8 bits
  backend.setRegister(14, 0x55);      // no register: nothing changes
  EXPECT_EQ(backend.readRegister(kRegB), 0x12u);
  EXPECT_EQ(backend.readRegister(kRegC), 0x34u);
  EXPECT_EQ(backend.readRegister(kRegA), 0xFFu);
  EXPECT_EQ(backend.readRegister(14), 0u);
  backend.setRegister(kRegL, 0xAB);
  backend.setRegister(kRegH, 0xCD);
  EXPECT_EQ(backend.readRegister(kRegHL), 0xCDABu);
  backend.setRegister(kRegSP, 0x12345);
  EXPECT_EQ(backend.readRegister(kRegSP), 0x2345u);
}

TEST(GameBoyBackendMemory, ResolutionRefusals) {
  GameBoyBackend backend(false);
  std::vector<std::uint8_t> one(1);
  struct Case {
    Place place;
    std::uint32_t index;
    std::string message;
  };
  // The fields are address, entry size and entry count, and messages print addresses in decimal.
  // Above 0xFFFF an address carries a bank, so 0x1C000 puts bank 1 at 0xC000, where no cartridge
  // byte lies. In the last case index 0x2000 is under the count 0x3000, so only the region bound
  // fails.
  const Case cases[] = {
      {{0xC000, 1, 3}, 3, "entry 3 is past the 3 this place declares"},
      {{0x1C000, 1, 1}, 0, "Game Boy address 114688 names no cartridge byte"},
      {{0xA000, 1, 1},
       0,
       "Game Boy address 40960 is not in a directly-accessible region (ROM / WRAM / IO / HRAM)"},
      {{0xE000, 1, 1},
       0,
       "Game Boy address 57344 is not in a directly-accessible region (ROM / WRAM / IO / HRAM)"},
      {{0xFEA0, 1, 1},
       0,
       "Game Boy address 65184 is not in a directly-accessible region (ROM / WRAM / IO / HRAM)"},
      // Entry 0x2000 of a byte table at 0xC000 starts past work RAM's end.
      {{0xC000, 1, 0x3000},
       0x2000,
       "readRegionEntry: entry 8192 of the place at 49152 runs past the end of the memory it "
       "starts in (8192 bytes)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(messageOf<std::out_of_range>([&] { backend.readRegionEntry(c.place, c.index, one); }),
              c.message);
  }
  // 0xFFFF lies past high RAM and is refused like the unmapped regions.
  EXPECT_EQ(messageOf<std::out_of_range>([&] { backend.readValue(0xFFFF, 1); }),
            "Game Boy address 65535 is not in a directly-accessible region (ROM / WRAM / IO / "
            "HRAM)");
  // Two bytes at 0xDFFF would end at 0xE000, so the read is refused rather than cut short.
  EXPECT_EQ(messageOf<std::out_of_range>([&] { backend.readValue(0xDFFF, 2); }),
            "readValue: entry 0 of the place at 57343 runs past the end of the memory it starts "
            "in (8192 bytes).");
}

// A buffer must be exactly one entry long, 9 bytes here, neither shorter nor longer. The
// 0x11-filled buffer reads back all zero, which shows that the refused write stored nothing and
// that a read fills the whole buffer.
TEST(GameBoyBackendMemory, BufferMustBeOneEntryAndARefusedWriteChangesNothing) {
  GameBoyBackend backend(false);
  const std::vector<std::uint8_t> eight(8, 0xEE);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] {
              backend.writeRegionEntry(Place{0xC000, 9, 1}, 0, eight);
            }),
            "writeRegionEntry: the buffer holds 8 bytes, and an entry of this place is 9.");
  std::vector<std::uint8_t> nine(9, 0x11);
  backend.readRegionEntry(Place{0xC000, 9, 1}, 0, nine);
  EXPECT_EQ(nine, std::vector<std::uint8_t>(9, 0));
  std::vector<std::uint8_t> ten(10);
  EXPECT_THROW(backend.readRegionEntry(Place{0xC000, 9, 1}, 0, ten), std::invalid_argument);
}

TEST(GameBoyBackendMemory, BankedPlacesNameCartridgeImageBytes) {
  GameBoyBackend backend(false);
  backend.hostCartridge(bankedImage());
  std::vector<std::uint8_t> byte(1);
  // Bank 1 at 0x4000 is image offset 0x4000, bank 3 at 0x4000 offset 0xC000,
  // whatever bank the mapper has mapped.
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {{0x14000, 1}, {0x34000, 3}, {0x27FFF, 2},
                                                          {0x4000, 1},  {0x0000, 0},  {0x7FFF, 1}};
  // Bank 2 at 0x7FFF is offset 2 * 0x4000 + 0x3FFF = 0xBFFF, a bank 2 byte; plain 0x4000 to 0x7FFF
  // reads bank 1 and 0x0000 reads bank 0.
  for (const auto& [address, bank] : cases) {
    backend.readRegionEntry(Place{address, 1, 1}, 0, byte);
    EXPECT_EQ(byte[0], bank) << address;
  }
  // Bank 4 lies past the 64 KiB image.
  EXPECT_THROW(backend.readRegionEntry(Place{0x44000, 1, 1}, 0, byte), std::out_of_range);
}

TEST(GameBoyBackendMemory, ClassifyPlace) {
  GameBoyBackend backend(false);
  // A place fits only if all its bytes lie in one region. Two bytes at 0xDFFE end at 0xDFFF and
  // fit; at 0xDFFF they do not, and at 0xFF7F they straddle two adjacent regions. A zero size or
  // count never fits. With no cartridge hosted, bank 1 at 0x4000 fits, bank 2 does not, and banked
  // addresses below 0x4000 or from 0x8000 up never fit.
  const std::pair<Place, bool> cases[] = {
      {{0xDFFF, 2, 1}, false},     {{0xDFFE, 2, 1}, true},      {{0xC000, 0, 5}, false},
      {{0xC000, 1, 0}, false},     {{0xC000, 1, 0x2000}, true}, {{0xC000, 1, 0x2001}, false},
      {{0x8000, 0x2000, 1}, true}, {{0xFE9F, 1, 1}, true},      {{0xFE9F, 2, 1}, false},
      {{0xFF7F, 2, 1}, false},     {{0xFF80, 0x7F, 1}, true},   {{0xFF80, 0x80, 1}, false},
      {{0xFFFF, 1, 1}, false},     {{0xA000, 1, 1}, false},     {{0xE000, 1, 1}, false},
      {{0x7FFF, 1, 1}, true},      {{0x7FFF, 2, 1}, false},     {{0x14000, 1, 1}, true},
      {{0x24000, 1, 1}, false},    {{0x13FFF, 1, 1}, false},    {{0x18000, 1, 1}, false},
  };
  for (const auto& [place, fits] : cases) {
    EXPECT_EQ(backend.classifyPlace(place), fits)
        << place.address << " " << place.entrySize << " " << place.entryCount;
  }
}

// Byte 0xC010 holds 0x01, and three bytes from 0xC011 read 0x040302. A one-byte write of 0xAABB
// stores only 0xBB, so with 0xC011 still 0x02 two bytes read 0x02BB. The last read shows that no
// refused write touched 0xC000.
TEST(GameBoyBackendMemory, ValuesAreLittleEndianAndOneToEightBytesWide) {
  GameBoyBackend backend(false);
  backend.writeValue(0xC010, 0x0807060504030201, 8);
  EXPECT_EQ(backend.readValue(0xC010, 8), 0x0807060504030201u);
  EXPECT_EQ(backend.readValue(0xC010, 1), 0x01u);
  EXPECT_EQ(backend.readValue(0xC011, 3), 0x040302u);
  backend.writeValue(0xC010, 0xAABB, 1);
  EXPECT_EQ(backend.readValue(0xC010, 2), 0x02BBu);
  backend.writeValue(0xFF80, 0x42, 1);
  EXPECT_EQ(backend.readValue(0xFF80, 1), 0x42u);
  for (const std::uint32_t width : {0u, 9u, 64u}) {
    EXPECT_EQ(
        messageOf<std::invalid_argument>([&] { backend.readValue(0xC000, width); }),
        "readValue: a value is 1 to 8 bytes wide, and this one is " + std::to_string(width) + ".");
    EXPECT_THROW(backend.writeValue(0xC000, 1, width), std::invalid_argument);
  }
  EXPECT_EQ(backend.readValue(0xC000, 8), 0u);
}

// Direct reads and writes bypass watches: the sink sees no call, even though the watch covers
// exactly the four bytes used.
TEST(GameBoyBackendMemory, DirectAccessFiresNoWatch) {
  GameBoyBackend backend(false);
  int calls = 0;
  backend.setWatchSink([&](std::uint32_t, std::uint32_t, VmBackend::AccessKind, std::uint8_t) {
    ++calls;
    return AccessVerdict{};
  });
  backend.addWatch(Place{0xC000, 4, 1}, true, true);
  backend.writeValue(0xC000, 0x12345678, 4);
  EXPECT_EQ(backend.readValue(0xC000, 4), 0x12345678u);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace travune::vm
