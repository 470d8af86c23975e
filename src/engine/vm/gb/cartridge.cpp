/*
 * Decodes the header's type and RAM size bytes into a CartridgeKind, which a Cartridge then keeps
 * as it models the board's mapper registers, RAM and MBC3 clock. Writes to the control range set
 * the registers; lowBank, highBank, ramOffset, ramWindow, readRam and writeRam read them back
 * differently for each mapper. Battery data is the RAM followed by a 16-byte clock block. Machine
 * state goes through StateWriter and StateReader, and load must read fields in the same order that
 * save writes them.
 */
#include "engine/vm/gb/cartridge.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/byte_order.hpp"

namespace travune::vm::gb {

namespace {

// Five live registers, five latched, the last latch write, one zero byte, then subSecond as four
// little-endian bytes.
constexpr std::size_t kRtcBatteryBytes = 16;

// Codes 1 to 5 give 2, 8, 32, 128 and 64 KiB; any other code, 0 included, gives no RAM.
std::uint32_t ramSizeFromCode(std::uint8_t code) {
  switch (code) {
    case 1:
      return 0x800;
    case 2:
      return 0x2000;
    case 3:
      return 0x8000;
    case 4:
      return 0x20000;
    case 5:
      return 0x10000;
    default:
      return 0;
  }
}

}  // namespace

CartridgeKind CartridgeKind::fromHeader(std::span<const std::uint8_t> rom,
                                        std::size_t paddedRomSize) {
  CartridgeKind kind;
  // An image too short to hold a header byte reads it as 0, that is ROM only or no RAM code.
  kind.type = rom.size() > 0x147 ? rom[0x147] : 0;
  const std::uint8_t ramCode = rom.size() > 0x149 ? rom[0x149] : 0;
  // Counts banks from the padded size, so a 64 KiB padded image gives 4 banks; every bank number
  // is later taken modulo this.
  kind.romBanks = static_cast<std::uint32_t>(paddedRomSize / 0x4000);
  bool hasRam = false;
  switch (kind.type) {
    case 0x08:
      hasRam = true;
      break;
    case 0x09:
      hasRam = kind.battery = true;
      break;
    case 0x01:
      kind.mapper = Mapper::Mbc1;
      break;
    case 0x02:
      kind.mapper = Mapper::Mbc1;
      hasRam = true;
      break;
    case 0x03:
      kind.mapper = Mapper::Mbc1;
      hasRam = kind.battery = true;
      break;
    case 0x0F:
      kind.mapper = Mapper::Mbc3;
      kind.rtc = kind.battery = true;
      break;
    case 0x10:
      kind.mapper = Mapper::Mbc3;
      kind.rtc = kind.battery = hasRam = true;
      break;
    case 0x11:
      kind.mapper = Mapper::Mbc3;
      break;
    case 0x12:
      kind.mapper = Mapper::Mbc3;
      hasRam = true;
      break;
    case 0x13:
      kind.mapper = Mapper::Mbc3;
      hasRam = kind.battery = true;
      break;
    case 0x19:
    case 0x1C:
      kind.mapper = Mapper::Mbc5;
      break;
    case 0x1A:
    case 0x1D:
      kind.mapper = Mapper::Mbc5;
      hasRam = true;
      break;
    case 0x1B:
    case 0x1E:
      kind.mapper = Mapper::Mbc5;
      hasRam = kind.battery = true;
      break;
    default:
      break;  // ROM only, and boards this core has no mapper for
  }
  kind.ramSize = hasRam ? ramSizeFromCode(ramCode) : 0;
  // With no RAM and no clock there is nothing to keep, so type 0x03 with RAM code 0 keeps no
  // battery; type 0x0F keeps one for the clock alone.
  if (kind.ramSize == 0 && !kind.rtc) kind.battery = false;
  return kind;
}

void RealTimeClock::tickSecond() {
  auto& [s, m, h, dl, dh] = live;
  // Out-of-range values count up to the register's width and wrap to 0 without a carry.
  s = static_cast<std::uint8_t>((s + 1) & 0x3F);
  // Only an exact 60 carries: 59 becomes 60, then 0 with a carry, while an out-of-range 63 becomes
  // 0 with no carry.
  if (s != 60) return;
  s = 0;
  m = static_cast<std::uint8_t>((m + 1) & 0x3F);
  if (m != 60) return;
  m = 0;
  h = static_cast<std::uint8_t>((h + 1) & 0x1F);
  if (h != 24) return;
  h = 0;
  // The low day byte wraps from 255 to 0 into day bit 8; when bit 8 is already set it clears and
  // bit 7 is set, and the carry stays set.
  if (++dl != 0) return;
  if (dh & 0x01) {
    dh = static_cast<std::uint8_t>((dh & 0xFE) | 0x80);  // day counter overflow sets the carry
  } else {
    dh |= 0x01;
  }
}

void RealTimeClock::advance(std::uint64_t cycles) {
  // Bit 6 of DH halts the clock, and the cycles are then dropped rather than held back.
  if (live[4] & 0x40) return;  // halted
  std::uint64_t total = subSecond + cycles;
  // Whole days at once would need calendar arithmetic on odd register values;
  // second by second is exact and emulated spans between syncs are short.
  while (total >= kCyclesPerSecond) {
    total -= kCyclesPerSecond;
    tickSecond();
  }
  // Keeps the part second, so subSecond 4,000,000 plus 300,000 cycles ticks once and leaves
  // 105,696.
  subSecond = static_cast<std::uint32_t>(total);
}

Cartridge::Cartridge(const CartridgeKind& kind) : kind_(kind), ram_(kind.ramSize, 0) {}

void Cartridge::writeControl(std::uint16_t address, std::uint8_t value) {
  switch (kind_.mapper) {
    case Mapper::None:
      return;
    case Mapper::Mbc1:
      if (address < 0x2000) {
        // MBC1 and MBC3 look only at the low nibble, whereas MBC5 below needs the whole byte to be
        // 0x0A.
        ramEnabled_ = (value & 0x0F) == 0x0A;
      } else if (address < 0x4000) {
        romBank_ = value & 0x1F;
      } else if (address < 0x6000) {
        ramBank_ = value & 0x03;
      } else {
        mode_ = value & 0x01;
      }
      return;
    case Mapper::Mbc3:
      if (address < 0x2000) {
        ramEnabled_ = (value & 0x0F) == 0x0A;
      } else if (address < 0x4000) {
        romBank_ = value & 0x7F;
      } else if (address < 0x6000) {
        ramBank_ = value & 0x0F;
      } else {
        // Only a write of 1 that follows a write of 0 copies the live registers into the latched
        // ones.
        if (kind_.rtc && rtc_.latchWrite == 0 && value == 1) rtc_.latched = rtc_.live;
        rtc_.latchWrite = value;
      }
      return;
    case Mapper::Mbc5:
      if (address < 0x2000) {
        ramEnabled_ = value == 0x0A;
      } else if (address < 0x3000) {
        // The low eight bits and the ninth bit have separate registers, and each write keeps the
        // other part.
        romBank_ = static_cast<std::uint16_t>((romBank_ & 0x100) | value);
      } else if (address < 0x4000) {
        romBank_ = static_cast<std::uint16_t>((romBank_ & 0xFF) | (value & 1) << 8);
      } else if (address < 0x6000) {
        // On rumble boards bit 3 drives the motor instead of a RAM address line.
        const bool rumble = kind_.type >= 0x1C && kind_.type <= 0x1E;
        ramBank_ = value & (rumble ? 0x07 : 0x0F);
      }
      return;
  }
}

std::uint32_t Cartridge::lowBank() const {
  if (kind_.mapper == Mapper::Mbc1 && mode_ == 1) {
    // In mode 1 the two-bit register also picks the bank at 0x0000: a value of 2 gives bank 64
    // modulo romBanks.
    return (static_cast<std::uint32_t>(ramBank_) << 5) % kind_.romBanks;
  }
  return 0;
}

std::uint32_t Cartridge::highBank() const {
  std::uint32_t bank = 1;
  switch (kind_.mapper) {
    case Mapper::None:
      bank = 1;
      break;
    case Mapper::Mbc1:
      // Only the low five bits are mapped from 0 to 1, so romBank 0 with ramBank 1 gives 0x21.
      bank = static_cast<std::uint32_t>(ramBank_) << 5 | (romBank_ == 0 ? 1 : romBank_);
      break;
    case Mapper::Mbc3:
      bank = romBank_ == 0 ? 1 : romBank_;
      break;
    case Mapper::Mbc5:
      // MBC5 can map bank 0 here.
      bank = romBank_;
      break;
  }
  return bank % kind_.romBanks;
}

bool Cartridge::clockSelected() const {
  // Registers 0x08 to 0x0C select S, M, H, DL and DH, in that order.
  return kind_.mapper == Mapper::Mbc3 && kind_.rtc && ramBank_ >= 0x08 && ramBank_ <= 0x0C;
}

std::uint32_t Cartridge::ramOffset() const {
  std::uint32_t bank = 0;
  switch (kind_.mapper) {
    case Mapper::None:
      bank = 0;
      break;
    case Mapper::Mbc1:
      bank = mode_ == 1 ? ramBank_ : 0;
      break;
    case Mapper::Mbc3:
      bank = ramBank_ & 0x03;
      break;
    case Mapper::Mbc5:
      bank = ramBank_;
      break;
  }
  // With less than 8 KiB there is still one bank, so every bank maps to offset 0; with 32 KiB,
  // bank 5 gives 5 % 4 = 1, offset 0x2000.
  const std::uint32_t banks = std::max<std::uint32_t>(1, kind_.ramSize / 0x2000);
  return (bank % banks) * 0x2000;
}

const std::uint8_t* Cartridge::ramWindow() const {
  const bool enabled = kind_.mapper == Mapper::None || ramEnabled_;
  if (!enabled || kind_.ramSize < 0x2000 || clockSelected()) return nullptr;
  // MBC3 bank values 4 to 7 select neither RAM nor a clock register.
  if (kind_.mapper == Mapper::Mbc3 && ramBank_ > 0x03) return nullptr;
  return ram_.data() + ramOffset();
}

std::uint8_t Cartridge::readRam(std::uint16_t address) const {
  const bool enabled = kind_.mapper == Mapper::None || ramEnabled_;
  if (!enabled) return 0xFF;
  if (clockSelected()) return rtc_.latched[ramBank_ - 0x08];
  if (kind_.ramSize == 0 || (kind_.mapper == Mapper::Mbc3 && ramBank_ > 0x03)) return 0xFF;
  const std::uint32_t offset = ramOffset() + (address & 0x1FFF);
  // The modulo mirrors small RAM through the window: with 2 KiB, address 0xA900 reads offset 0x900
  // % 0x800 = 0x100.
  return ram_[offset % kind_.ramSize];
}

void Cartridge::writeRam(std::uint16_t address, std::uint8_t value) {
  const bool enabled = kind_.mapper == Mapper::None || ramEnabled_;
  if (!enabled) return;
  if (clockSelected()) {
    const int index = ramBank_ - 0x08;
    // Masks per register in S, M, H, DL, DH order; DH keeps only day bit 8, halt and carry.
    static constexpr std::uint8_t kMasks[5] = {0x3F, 0x3F, 0x1F, 0xFF, 0xC1};
    rtc_.live[index] = value & kMasks[index];
    // The written value shows in the latched copy at once, with no new latch needed.
    rtc_.latched[index] = rtc_.live[index];
    if (index == 0) rtc_.subSecond = 0;  // writing the seconds restarts the second
    if (kind_.battery) batteryChanged_ = true;
    return;
  }
  if (kind_.ramSize == 0 || (kind_.mapper == Mapper::Mbc3 && ramBank_ > 0x03)) return;
  const std::uint32_t offset = (ramOffset() + (address & 0x1FFF)) % kind_.ramSize;
  // Writing a byte's current value leaves the battery unmarked.
  if (ram_[offset] != value) {
    ram_[offset] = value;
    if (kind_.battery) batteryChanged_ = true;
  }
}

std::size_t Cartridge::batterySize() const {
  if (!kind_.battery) return 0;
  return ram_.size() + (kind_.rtc ? kRtcBatteryBytes : 0);
}

void Cartridge::saveBattery(std::span<std::uint8_t> out) const {
  // The buffer must be exactly batterySize bytes, and it is zero when there is no battery.
  if (out.size() != batterySize()) {
    throw std::invalid_argument("saveBattery: the buffer is " + std::to_string(out.size()) +
                                " bytes; this cartridge keeps " + std::to_string(batterySize()) +
                                ".");
  }
  if (out.empty()) return;
  std::copy(ram_.begin(), ram_.end(), out.begin());
  if (kind_.rtc) {
    std::uint8_t* p = out.data() + ram_.size();
    std::memcpy(p, rtc_.live.data(), 5);
    std::memcpy(p + 5, rtc_.latched.data(), 5);
    p[10] = rtc_.latchWrite;
    p[11] = 0;
    storeLittleEndian(out.subspan(ram_.size() + 12).first<4>(), rtc_.subSecond);
  }
}

void Cartridge::loadBattery(std::span<const std::uint8_t> in) {
  if (in.size() != batterySize()) {
    throw std::invalid_argument("writeSaveData: " + std::to_string(in.size()) +
                                " bytes is not what this cartridge keeps (" +
                                std::to_string(batterySize()) + ")");
  }
  if (in.empty()) return;
  // Decodes into a copy and checks subSecond before anything is stored, so a rejected block leaves
  // the RAM and clock as they were.
  RealTimeClock clock = rtc_;
  if (kind_.rtc) {
    const std::uint8_t* p = in.data() + ram_.size();
    std::memcpy(clock.live.data(), p, 5);
    std::memcpy(clock.latched.data(), p + 5, 5);
    clock.latchWrite = p[10];
    clock.subSecond = loadLittleEndian<std::uint32_t>(in.subspan(ram_.size() + 12).first<4>());
    if (clock.subSecond >= RealTimeClock::kCyclesPerSecond) {
      throw std::invalid_argument(
          "writeSaveData: the clock's part of the battery data is out of range.");
    }
  }
  std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(ram_.size()), ram_.begin());
  rtc_ = clock;
}

void Cartridge::save(StateWriter& out) const {
  // Flags go out as single bytes, which load accepts only as 0 or 1.
  out.value(static_cast<std::uint8_t>(ramEnabled_));
  out.value(romBank_);
  out.value(ramBank_);
  out.value(mode_);
  out.value(static_cast<std::uint8_t>(batteryChanged_));
  out.bytes(ram_.data(), ram_.size());
  out.value(rtc_.live);
  out.value(rtc_.latched);
  out.value(rtc_.subSecond);
  out.value(rtc_.latchWrite);
}

void Cartridge::load(StateReader& in) {
  const auto enabled = in.value<std::uint8_t>();
  romBank_ = in.value<std::uint16_t>();
  ramBank_ = in.value<std::uint8_t>();
  mode_ = in.value<std::uint8_t>();
  const auto changed = in.value<std::uint8_t>();
  // The RAM's size comes from the kind, not from the stream, so the state must come from a board
  // with the same RAM size.
  in.bytes(ram_.data(), ram_.size());
  rtc_.live = in.value<std::array<std::uint8_t, 5>>();
  rtc_.latched = in.value<std::array<std::uint8_t, 5>>();
  rtc_.subSecond = in.value<std::uint32_t>();
  rtc_.latchWrite = in.value<std::uint8_t>();
  // The check runs after the fields are read into the members, and only the two flags are held
  // back until it passes.
  if (enabled > 1 || changed > 1 || romBank_ > 0x1FF || ramBank_ > 0x0F || mode_ > 1 ||
      rtc_.subSecond >= RealTimeClock::kCyclesPerSecond) {
    throw std::invalid_argument("loadState: the cartridge's mapper state is out of range.");
  }
  ramEnabled_ = enabled == 1;
  batteryChanged_ = changed == 1;
}

}  // namespace travune::vm::gb
