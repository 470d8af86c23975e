#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/vm/gb/state_io.hpp"

namespace travune::vm::gb {

enum class Mapper : std::uint8_t { None, Mbc1, Mbc3, Mbc5 };

// What the cartridge header's type and RAM size bytes say about the board.
// Nothing else in the header is looked at: the image is not checked.
struct CartridgeKind {
  std::uint8_t type = 0;  // the header's type byte (0x0147)
  Mapper mapper = Mapper::None;
  bool battery = false;
  bool rtc = false;
  std::uint32_t romBanks = 2;  // 16 KiB banks in the (padded) image
  std::uint32_t ramSize = 0;   // bytes of cartridge RAM

  // Reads the type and RAM size bytes of an image of romSize bytes; types
  // this core has no mapper for run as ROM only.
  static CartridgeKind fromHeader(std::span<const std::uint8_t> rom, std::size_t paddedRomSize);
};

// The MBC3's real-time clock: seconds, minutes, hours, day counter and the
// latched copy the game reads. It counts emulated time.
struct RealTimeClock {
  static constexpr std::uint32_t kCyclesPerSecond = 4194304;
  std::array<std::uint8_t, 5> live{};  // S, M, H, DL, DH (bit 0 day 8, bit 6 halt, bit 7 carry)
  std::array<std::uint8_t, 5> latched{};
  std::uint32_t subSecond = 0;  // cycles into the current second
  std::uint8_t latchWrite = 0xFF;

  void advance(std::uint64_t cycles);
  void tickSecond();
};

// The cartridge's mapper registers, its RAM and clock. The ROM image itself
// belongs to the machine; the cartridge only says which banks are mapped.
class Cartridge {
 public:
  Cartridge() = default;
  explicit Cartridge(const CartridgeKind& kind);

  const CartridgeKind& kind() const { return kind_; }

  // A write to 0x0000-0x7FFF.
  void writeControl(std::uint16_t address, std::uint8_t value);
  std::uint32_t lowBank() const;   // mapped at 0x0000-0x3FFF
  std::uint32_t highBank() const;  // mapped at 0x4000-0x7FFF

  // The 0xA000-0xBFFF window. ramWindow gives the 8 KiB of plain RAM mapped
  // there, or nullptr when reads need readRam (RAM off, the clock, or less
  // than 8 KiB of RAM).
  const std::uint8_t* ramWindow() const;
  std::uint8_t readRam(std::uint16_t address) const;
  void writeRam(std::uint16_t address, std::uint8_t value);
  bool clockSelected() const;

  std::vector<std::uint8_t>& ram() { return ram_; }
  RealTimeClock& clock() { return rtc_; }

  // Battery-backed data: the RAM, then 16 bytes of clock when there is one.
  std::size_t batterySize() const;
  void saveBattery(std::span<std::uint8_t> out) const;
  void loadBattery(std::span<const std::uint8_t> in);
  bool batteryChanged() const { return batteryChanged_; }
  void clearBatteryChanged() { batteryChanged_ = false; }

  void save(StateWriter& out) const;
  void load(StateReader& in);

 private:
  std::uint32_t ramOffset() const;  // start of the mapped RAM bank

  CartridgeKind kind_;
  std::vector<std::uint8_t> ram_;
  RealTimeClock rtc_;
  bool ramEnabled_ = false;
  std::uint16_t romBank_ = 1;  // MBC1: 5 bits; MBC3: 7 bits; MBC5: 9 bits
  std::uint8_t ramBank_ = 0;   // MBC1: the 2-bit upper register; MBC3: RAM bank or clock register
  std::uint8_t mode_ = 0;      // MBC1 banking mode
  bool batteryChanged_ = false;
};

}  // namespace travune::vm::gb
