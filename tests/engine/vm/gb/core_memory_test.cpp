// The memory map as the CPU sees it: cartridge mappers and their RAM,
// direct access for the host, and battery data.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/vm/gb/core.hpp"

namespace travune::vm::gb {
namespace {

// An image of `banks` 16 KiB banks whose bank n starts with the bytes n & 0xFF, n >> 8.
std::vector<std::uint8_t> bankedRom(std::uint8_t type, std::uint8_t ramCode, std::size_t banks) {
  // Each 16 KiB bank is marked so a read can tell which bank is mapped: its first two bytes hold
  // the bank number low byte then high byte, and its last byte repeats the low byte. Bank 0x123
  // starts 0x23, 0x01 and ends 0x23.
  std::vector<std::uint8_t> rom(banks * 0x4000, 0x00);
  for (std::size_t bank = 0; bank < banks; ++bank) {
    rom[bank * 0x4000 + 0x0000] = static_cast<std::uint8_t>(bank);
    rom[bank * 0x4000 + 0x0001] = static_cast<std::uint8_t>(bank >> 8);
    rom[bank * 0x4000 + 0x3FFF] = static_cast<std::uint8_t>(bank);
  }
  // The cartridge type at 0x147 and the RAM size code at 0x149 are standard header bytes in bank
  // 0. They are written after the markers and do not touch bytes 0, 1 or 0x3FFF.
  rom[0x147] = type;
  rom[0x149] = ramCode;
  return rom;
}

// Reads a byte as the CPU does, by running LD A,(nn) from high RAM.
std::uint8_t cpuRead(Core& core, std::uint16_t address) {
  // HRAM offset 0x70 is address 0xFFF0. The three bytes are LD A,(nn) with its address low byte
  // first, so one step from 0xFFF0 loads the byte into A.
  std::uint8_t* hram = core.directAccess(MemoryRegion::Hram).data;
  hram[0x70] = 0xFA;
  hram[0x71] = static_cast<std::uint8_t>(address);
  hram[0x72] = static_cast<std::uint8_t>(address >> 8);
  // As a host call would: put back the registers and a HALT afterwards.
  const Registers saved = core.registers();
  // Assigning pc ends HALT, so the flag is kept here and put back after the step, along with every
  // register including A.
  const bool halted = core.halted();
  core.registers().pc = 0xFFF0;
  core.step();
  const std::uint8_t value = core.registers().a;
  core.registers() = saved;
  if (halted) core.setHalted(true);
  return value;
}

// One bus write. A case's writes are applied in the order listed, which matters when a later write
// depends on an earlier one, such as a bank number after its upper bits.
struct Write {
  std::uint16_t address;
  std::uint8_t value;
};

// lowBank and highBank are the 16-bit markers the test expects to read at 0x0000 and 0x4000.
struct BankCase {
  const char* name;
  std::uint8_t type;
  std::size_t banks;
  std::vector<Write> writes;
  std::uint32_t lowBank;   // seen at 0x0000-0x3FFF
  std::uint32_t highBank;  // seen at 0x4000-0x7FFF
};

TEST(Mappers, SelectTheRomBanksTheGameAsksFor) {
  // Worked cases: MBC1 upper bits 1 and low bits 2 give 1 << 5 | 2 = 0x22. Low bits 0 become 1, so
  // upper bits 1 give 0x21. In mode 1 upper bits 2 also map bank 0x40 low, with 0x41 high. Bank
  // 0x0B on an 8-bank image wraps to 3. For MBC5, 0x3000 bit 0 is the ninth bit: 0x100 | 0x23 =
  // 0x123, and 0 stays 0.
  const BankCase cases[] = {
      {"ROM only maps banks 0 and 1", 0x00, 2, {{0x2000, 0x05}}, 0, 1},
      {"an unknown type runs as ROM only", 0xFC, 4, {{0x2000, 0x03}}, 0, 1},
      {"MBC1 starts at bank 1", 0x01, 128, {}, 0, 1},
      {"MBC1 bank 5", 0x01, 128, {{0x2000, 0x05}}, 0, 5},
      {"MBC1 bank 0 reads as 1", 0x01, 128, {{0x2000, 0x00}}, 0, 1},
      {"MBC1 uses five bits", 0x01, 128, {{0x2000, 0x25}}, 0, 5},
      {"MBC1 upper bits", 0x01, 128, {{0x4000, 0x01}, {0x2000, 0x02}}, 0, 0x22},
      {"MBC1 bank 0x20 reads as 0x21", 0x01, 128, {{0x4000, 0x01}, {0x2000, 0x00}}, 0, 0x21},
      {"MBC1 mode 1 maps the upper bits low",
       0x01,
       128,
       {{0x4000, 0x02}, {0x6000, 0x01}},
       0x40,
       0x41},
      {"MBC1 banks wrap at the image size", 0x01, 8, {{0x2000, 0x0B}}, 0, 3},
      {"MBC3 uses seven bits", 0x11, 128, {{0x2000, 0x7F}}, 0, 0x7F},
      {"MBC3 bank 0 reads as 1", 0x11, 128, {{0x2000, 0x00}}, 0, 1},
      {"MBC5 maps bank 0 high", 0x19, 512, {{0x2000, 0x00}}, 0, 0},
      {"MBC5 ninth bit", 0x19, 512, {{0x2000, 0x23}, {0x3000, 0x01}}, 0, 0x123},
  };
  for (const BankCase& c : cases) {
    Core core;
    core.loadRom(bankedRom(c.type, 0, c.banks));
    for (const Write& w : c.writes) core.busWrite(w.address, w.value);
    // Two reads rebuild the marker of each window. 0x7FFF holds only the low byte of the high
    // bank, so it is compared with highBank truncated to eight bits.
    const std::uint32_t low = cpuRead(core, 0x0000) | cpuRead(core, 0x0001) << 8;
    const std::uint32_t high = cpuRead(core, 0x4000) | cpuRead(core, 0x4001) << 8;
    EXPECT_EQ(low, c.lowBank) << c.name;
    EXPECT_EQ(high, c.highBank) << c.name;
    EXPECT_EQ(cpuRead(core, 0x7FFF), static_cast<std::uint8_t>(c.highBank)) << c.name;
    // Both romBank() and the ROM view's bank must report the bank in the 0x4000-0x7FFF window, not
    // the one at 0x0000.
    EXPECT_EQ(core.romBank(), c.highBank) << c.name;
    EXPECT_EQ(core.directAccess(MemoryRegion::Rom).bank, c.highBank) << c.name;
  }
}

// offset is where a CPU write to 0xA123 must land in the cartridge RAM view: bank × 0x2000 +
// 0x123.
struct RamCase {
  const char* name;
  std::uint8_t type;
  std::uint8_t ramCode;
  std::vector<Write> select;  // enable and bank choice
  std::size_t offset;         // where 0xA123 lands in the cartridge RAM
};

TEST(Mappers, MapCartridgeRamBanks) {
  // Worked offsets: MBC1 mode 1 bank 2 gives 2 × 0x2000 + 0x123 = 0x4123. MBC5 bank 15 gives
  // 0x1E123. With rumble, 0x0B loses bit 3 and selects bank 3, giving 0x6123. Without mode 1, the
  // MBC1 bank write is ignored and bank 0 is used.
  const RamCase cases[] = {
      {"ROM+RAM needs no enable", 0x08, 2, {}, 0x0123},
      {"MBC1 bank 0 in mode 0", 0x03, 3, {{0x0000, 0x0A}, {0x4000, 0x02}}, 0x0123},
      {"MBC1 bank 2 in mode 1", 0x03, 3, {{0x0000, 0x0A}, {0x4000, 0x02}, {0x6000, 0x01}}, 0x4123},
      {"MBC3 bank 3", 0x13, 3, {{0x0000, 0x0A}, {0x4000, 0x03}}, 0x6123},
      {"MBC5 bank 15", 0x1B, 4, {{0x0000, 0x0A}, {0x4000, 0x0F}}, 0x1E123},
      {"MBC5 rumble: bit 3 is the motor", 0x1E, 4, {{0x0000, 0x0A}, {0x4000, 0x0B}}, 0x6123},
      {"2 KiB repeats through the window", 0x03, 1, {{0x0000, 0x0A}}, 0x0123},
  };
  for (const RamCase& c : cases) {
    Core core;
    core.loadRom(bankedRom(c.type, c.ramCode, 4));
    for (const Write& w : c.select) core.busWrite(w.address, w.value);
    core.busWrite(0xA123, 0x5A);
    const DirectAccess ram = core.directAccess(MemoryRegion::CartridgeRam);
    // Asserted first so that data[offset] is never read past the end of the view.
    ASSERT_GT(ram.size, c.offset) << c.name;
    EXPECT_EQ(ram.data[c.offset], 0x5A) << c.name;
    EXPECT_EQ(cpuRead(core, 0xA123), 0x5A) << c.name;
    // RAM code 1 is 2 KiB, so 0xA923, 0x800 past 0xA123, must reach the same byte.
    if (c.ramCode == 1) {
      EXPECT_EQ(cpuRead(core, 0xA923), 0x5A) << c.name;
    }
  }
}

// While RAM is disabled, reads give 0xFF and writes are dropped: the 0x11 never lands, so the
// enabled read gives 0. Disabling again hides the 0x22, but the direct view still holds it.
TEST(Mappers, DisabledRamReadsOpenBusAndKeepsItsBytes) {
  Core core;
  core.loadRom(bankedRom(0x03, 2, 4));
  core.busWrite(0xA000, 0x11);  // not enabled yet
  EXPECT_EQ(cpuRead(core, 0xA000), 0xFF);
  core.busWrite(0x0000, 0x0A);
  EXPECT_EQ(cpuRead(core, 0xA000), 0x00);
  core.busWrite(0xA000, 0x22);
  core.busWrite(0x0000, 0x00);
  EXPECT_EQ(cpuRead(core, 0xA000), 0xFF);
  EXPECT_EQ(core.directAccess(MemoryRegion::CartridgeRam).data[0], 0x22);
}

// MBC3 clock registers are selected through 0x4000: 0x08 seconds, 0x09 minutes, 0x0A hours, 0x0C
// day high with the halt bit 0x40. Starting at 58 s and 59 min, a little over two seconds rolls
// the clock to 0 s, 0 min, 1 h.
TEST(Mappers, Mbc3ClockLatchesCountsAndHalts) {
  Core core;
  core.loadRom(bankedRom(0x10, 3, 4));
  core.busWrite(0x0000, 0x0A);
  core.busWrite(0x4000, 0x08);  // seconds
  core.busWrite(0xA000, 58);
  core.busWrite(0x4000, 0x09);  // minutes
  core.busWrite(0xA000, 59);
  // Run a little over two emulated seconds on a halted CPU.
  core.busWrite(0xFFFF, 0x00);
  core.setHalted(true);
  while (core.cycles() < 2 * 4194304 + 1000) core.step();
  core.busWrite(0x4000, 0x08);
  EXPECT_EQ(cpuRead(core, 0xA000), 58) << "reads the latched value until the next latch";
  // Writing 0 then 1 to 0x6000 latches, copying the running clock into what 0xA000 reads.
  core.busWrite(0x6000, 0x00);
  core.busWrite(0x6000, 0x01);
  EXPECT_EQ(cpuRead(core, 0xA000), 0);
  core.busWrite(0x4000, 0x09);
  EXPECT_EQ(cpuRead(core, 0xA000), 0);
  core.busWrite(0x4000, 0x0A);
  EXPECT_EQ(cpuRead(core, 0xA000), 1) << "hours";
  // Halted clock: no counting.
  core.busWrite(0x4000, 0x0C);
  // Bit 6 of the day-high register halts the clock. Two more seconds must leave the latched hours
  // at 1 and seconds at 0.
  core.busWrite(0xA000, 0x40);
  const std::uint64_t start = core.cycles();
  while (core.cycles() < start + 2 * 4194304) core.step();
  core.busWrite(0x6000, 0x00);
  core.busWrite(0x6000, 0x01);
  core.busWrite(0x4000, 0x0A);
  EXPECT_EQ(cpuRead(core, 0xA000), 1);
  core.busWrite(0x4000, 0x08);
  EXPECT_EQ(cpuRead(core, 0xA000), 0);
}

// Sizes follow the address ranges: two ROM banks make 0x8000, HRAM spans 0xFF80-0xFFFE (0x7F
// bytes), I/O spans 0xFF00-0xFF7F. A ROM-only image with RAM code 0 has an empty cartridge RAM
// view.
TEST(DirectAccess, GivesEveryMemoryWithItsSize) {
  Core core;
  core.loadRom(bankedRom(0x00, 0, 2));
  const struct {
    MemoryRegion region;
    std::size_t size;
  } cases[] = {
      {MemoryRegion::Rom, 0x8000}, {MemoryRegion::Vram, 0x2000}, {MemoryRegion::Wram, 0x2000},
      {MemoryRegion::Oam, 0xA0},   {MemoryRegion::Hram, 0x7F},   {MemoryRegion::Io, 0x80},
  };
  for (const auto& c : cases) {
    const DirectAccess access = core.directAccess(c.region);
    EXPECT_NE(access.data, nullptr);
    EXPECT_EQ(access.size, c.size);
  }
  EXPECT_EQ(core.directAccess(MemoryRegion::CartridgeRam).size, 0u);
}

TEST(DirectAccess, RomIsWritableInPlaceAndTheCpuSeesIt) {
  Core core;
  core.loadRom(bankedRom(0x01, 0, 8));
  DirectAccess rom = core.directAccess(MemoryRegion::Rom);
  rom.data[0x0150] = 0xAB;
  // The byte at offset 3 × 0x4000 + 0x10 is in bank 3, and the CPU sees it at 0x4010 once the MBC1
  // write selects that bank.
  rom.data[3 * 0x4000 + 0x10] = 0xCD;
  core.busWrite(0x2000, 3);
  EXPECT_EQ(cpuRead(core, 0x0150), 0xAB);
  EXPECT_EQ(cpuRead(core, 0x4010), 0xCD);
}

TEST(DirectAccess, RamRegionsAreWhatTheBusReadsAndWrites) {
  Core core;
  core.loadRom(bankedRom(0x00, 0, 2));
  core.busWrite(0xC010, 0x01);
  core.busWrite(0xDFFF, 0x02);
  core.busWrite(0xFF90, 0x03);
  // View offsets are the address minus the region start: 0xC000 for work RAM and 0xFF80 for HRAM.
  EXPECT_EQ(core.directAccess(MemoryRegion::Wram).data[0x0010], 0x01);
  EXPECT_EQ(core.directAccess(MemoryRegion::Wram).data[0x1FFF], 0x02);
  EXPECT_EQ(core.directAccess(MemoryRegion::Hram).data[0x10], 0x03);
  core.directAccess(MemoryRegion::Wram).data[0x20] = 0x44;
  EXPECT_EQ(cpuRead(core, 0xC020), 0x44);
  EXPECT_EQ(cpuRead(core, 0xE020), 0x44) << "echo RAM";
  core.directAccess(MemoryRegion::Vram).data[0x0100] = 0x55;
  core.busWrite(0xFF40, 0x00);  // LCD off: the CPU reaches video RAM any time
  EXPECT_EQ(cpuRead(core, 0x8100), 0x55);
}

// Bytes changed through the I/O view reach the machine before the next step, and saveState also
// takes them in. loadState drops changes made through a view taken before the load. The view is
// taken again after each step.
TEST(DirectAccess, IoShowsRegistersAndChangedBytesAreWrittenBeforeTheNextStep) {
  Core core;
  core.loadRom(bankedRom(0x00, 0, 2));
  core.busWrite(0xFF06, 0x33);  // TMA
  core.busWrite(0xFFFF, 0x05);
  DirectAccess io = core.directAccess(MemoryRegion::Io);
  EXPECT_EQ(io.data[0x06], 0x33);
  EXPECT_EQ(io.data[0x40], 0x91) << "LCDC as the boot ROM leaves it";
  io.data[0x06] = 0x44;
  core.step();
  EXPECT_EQ(cpuRead(core, 0xFF06), 0x44);
  io = core.directAccess(MemoryRegion::Io);
  io.data[0x06] = 0x55;
  const std::vector<std::uint8_t> state = core.saveState();
  EXPECT_EQ(core.directAccess(MemoryRegion::Io).data[0x06], 0x55) << "a save takes the change in";
  core.directAccess(MemoryRegion::Io).data[0x06] = 0x66;
  core.loadState(state);
  EXPECT_EQ(cpuRead(core, 0xFF06), 0x55) << "a load drops changes to a view taken before it";
}

// 0xFF4C and 0xFF6C are written on both models. Only the colour model keeps them; the DMG reads
// them as 0xFF.
TEST(ColourModel, AcceptsItsRegistersAndTheDmgIgnoresThem) {
  for (const Model model : {Model::Dmg, Model::Colour}) {
    Core core(model);
    core.loadRom(bankedRom(0x00, 0, 2));
    core.busWrite(0xFF4C, 0x04);
    core.busWrite(0xFF6C, 0x01);
    const bool colour = model == Model::Colour;
    EXPECT_EQ(cpuRead(core, 0xFF4C), colour ? 0x04 : 0xFF);
    EXPECT_EQ(cpuRead(core, 0xFF6C), colour ? 0x01 : 0xFF);
  }
}

// Only boards with a battery report a size. RAM code 1 gives 2 KiB, 2 gives 8 KiB, 3 gives 32 KiB
// and 4 gives 128 KiB. A clock board adds 16 bytes: 0x0F with no RAM is 16, and 0x10 with code 3
// is 0x8000 + 16. The unknown type 0xFC reports 0.
TEST(Battery, SizeFollowsTheBoard) {
  const struct {
    std::uint8_t type, ramCode;
    std::size_t size;
  } cases[] = {
      {0x00, 0, 0},           {0x00, 2, 0},      {0x08, 2, 0},       {0x09, 1, 0x800},
      {0x02, 2, 0},           {0x03, 2, 0x2000}, {0x03, 0, 0},       {0x0F, 0, 16},
      {0x10, 3, 0x8000 + 16}, {0x13, 3, 0x8000}, {0x1B, 4, 0x20000}, {0xFC, 2, 0},
  };
  for (const auto& c : cases) {
    Core core;
    core.loadRom(bankedRom(c.type, c.ramCode, 4));
    EXPECT_EQ(core.batterySize(), c.size) << std::hex << int{c.type} << "/" << int{c.ramCode};
    EXPECT_EQ(core.readBattery().size(), c.size);
  }
}

TEST(Battery, CopiesWithAnExactSizeAndFlagsChanges) {
  Core core;
  core.loadRom(bankedRom(0x03, 2, 4));
  EXPECT_FALSE(core.batteryChanged());
  std::vector<std::uint8_t> data(0x2000);
  // The fill is i × 7 truncated to a byte, so byte 1 is 7, which the CPU read then checks.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  core.writeBattery(data);
  ASSERT_EQ(core.readBattery(), data);
  core.busWrite(0x0000, 0x0A);
  EXPECT_EQ(cpuRead(core, 0xA001), 7);
  EXPECT_FALSE(core.batteryChanged()) << "loading battery data is no change";
  core.busWrite(0xA001, 0x99);
  EXPECT_TRUE(core.batteryChanged());
  core.clearBatteryChanged();
  EXPECT_FALSE(core.batteryChanged());

  // Sizes one short, one long and empty must all throw, and the message must give the expected
  // size.
  for (const std::size_t size : {std::size_t{0x1FFF}, std::size_t{0x2001}, std::size_t{0}}) {
    std::vector<std::uint8_t> wrong(size, 0x55);
    try {
      core.writeBattery(wrong);
      ADD_FAILURE() << size << " bytes were accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "writeSaveData: " + std::to_string(size) +
                                           " bytes is not what this cartridge keeps (8192)");
    }
  }
  EXPECT_EQ(core.readBattery()[1], 0x99) << "a refused copy changes nothing";
}

// With a battery size of 0, only an empty span is accepted.
TEST(Battery, ACartridgeWithoutBatteryTakesOnlyZeroBytes) {
  Core core;
  core.loadRom(bankedRom(0x00, 0, 2));
  EXPECT_NO_THROW(core.writeBattery({}));
  const std::uint8_t one = 0;
  EXPECT_THROW(core.writeBattery(std::span<const std::uint8_t>(&one, 1)), std::invalid_argument);
}

// The clock travels in the 16 bytes after the 8 KiB of RAM. Hours written on one core come back
// through writeBattery on another.
TEST(Battery, ClockTravelsWithTheBatteryData) {
  Core core;
  core.loadRom(bankedRom(0x10, 2, 4));
  core.busWrite(0x0000, 0x0A);
  core.busWrite(0x4000, 0x0A);
  core.busWrite(0xA000, 17);  // hours
  const std::vector<std::uint8_t> saved = core.readBattery();
  ASSERT_EQ(saved.size(), 0x2000u + 16);
  Core other;
  other.loadRom(bankedRom(0x10, 2, 4));
  other.writeBattery(saved);
  other.busWrite(0x0000, 0x0A);
  other.busWrite(0x4000, 0x0A);
  EXPECT_EQ(cpuRead(other, 0xA000), 17);
}

}  // namespace
}  // namespace travune::vm::gb
