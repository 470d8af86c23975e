/*
 * Wraps one Machine, held through a unique_ptr, behind the Core interface, and serializes its
 * whole state. Most methods pass straight through to the Machine. A saved state is an 8-byte
 * header built by stateHeader from the model and cartridge kind, followed by every unit, written
 * by saveMachine. loadMachine must read the units in exactly that order. loadState checks the
 * size, then the header, parses into a copy, rejects leftover bytes, and only then commits the
 * copy and rebuilds derived data. Any change to the unit order or to a unit's save/load must be
 * made on both sides, since stateSize is measured by running saveMachine.
 */
#include "engine/vm/gb/core.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/vm/gb/machine.hpp"

namespace travune::vm::gb {

namespace {

constexpr std::uint8_t kStateMagic = 0x47;  // 'G'
// A state whose format byte differs from this one fails the header comparison in loadState,
// because the header is compared byte for byte.
constexpr std::uint8_t kStateFormat = 1;

// The unit order here is the on-disk layout. loadMachine reads in the same order, and stateSize
// measures its result, so these three must change together.
void saveMachine(const MachineState& s, StateWriter& out) {
  s.cpu.save(out);
  out.value(s.wram);
  out.value(s.hram);
  out.value(s.interruptFlags);
  out.value(s.interruptEnable);
  out.value(s.colourRegister4C);
  out.value(s.colourRegister6C);
  s.timer.save(out);
  s.serial.save(out);
  s.joypad.save(out);
  s.dma.save(out);
  s.cartridge.save(out);
  s.ppu.save(out);
  s.apu.save(out);
}

void loadMachine(MachineState& s, StateReader& in) {
  s.cpu.load(in);
  s.wram = in.value<decltype(s.wram)>();
  s.hram = in.value<decltype(s.hram)>();
  // The top three bits of IF are forced to 1 whatever the saved byte holds. For example, a saved
  // 0x01 loads as 0xE1.
  s.interruptFlags = static_cast<std::uint8_t>(in.value<std::uint8_t>() | 0xE0);
  s.interruptEnable = in.value<std::uint8_t>();
  s.colourRegister4C = in.value<std::uint8_t>();
  s.colourRegister6C = in.value<std::uint8_t>();
  s.timer.load(in);
  s.serial.load(in);
  s.joypad.load(in);
  s.dma.load(in);
  s.cartridge.load(in);
  s.ppu.load(in);
  s.apu.load(in);
}

}  // namespace

// Only Model::Colour passes true to the Machine; Dmg passes false.
Core::Core(Model model)
    : model_(model), machine_(std::make_unique<Machine>(model == Model::Colour)) {}
Core::~Core() = default;
Core::Core(Core&&) noexcept = default;
Core& Core::operator=(Core&&) noexcept = default;

void Core::loadRom(std::span<const std::uint8_t> image) {
  machine_->loadRom(image);
}

void Core::reset() {
  machine_->reset();
}

Registers& Core::registers() {
  return machine_->registers();
}

// This reuses the Registers object as raw bytes. The static_asserts in cpu.hpp pin it to 12 bytes
// on a little-endian host, so the bytes read as AF, BC, DE, HL, SP, PC, each low byte first.
std::span<std::uint8_t, 12> Core::registerBlock() {
  return std::span<std::uint8_t, 12>(reinterpret_cast<std::uint8_t*>(&machine_->registers()), 12);
}

// Only Rom and CartridgeRam report a bank; every other region reports bank 0. Io hands out a
// 0x80-byte buffer from exposeIo rather than the registers themselves.
DirectAccess Core::directAccess(MemoryRegion region) {
  MachineState& s = machine_->state();
  switch (region) {
    case MemoryRegion::Rom:
      return {machine_->rom().data(), machine_->rom().size(), s.cartridge.highBank()};
    case MemoryRegion::Vram:
      return {s.ppu.vram().data(), s.ppu.vram().size(), 0};
    case MemoryRegion::Wram:
      return {s.wram.data(), s.wram.size(), 0};
    case MemoryRegion::Oam:
      return {s.ppu.oam().data(), s.ppu.oam().size(), 0};
    case MemoryRegion::Hram:
      return {s.hram.data(), s.hram.size(), 0};
    case MemoryRegion::Io:
      return {machine_->exposeIo(), 0x80, 0};
    case MemoryRegion::CartridgeRam: {
      std::vector<std::uint8_t>& ram = s.cartridge.ram();
      // A cartridge without RAM yields a null pointer and size 0, not data() of an empty vector.
      return {ram.empty() ? nullptr : ram.data(), ram.size(), 0};
    }
  }
  // This is reached only for a region value outside the enum; the caller gets a null pointer, size
  // 0 and bank 0.
  return {};
}

std::uint32_t Core::romBank() const {
  return machine_->state().cartridge.highBank();
}

void Core::busWrite(std::uint16_t address, std::uint8_t value) {
  machine_->hostWrite(address, value);
}

// The Machine's count is doubled into ticks, two per clock cycle. A NOP's single M-cycle of 4
// clock cycles is reported as 8.
std::uint32_t Core::step() {
  return machine_->step() * 2;
}

bool Core::midInstruction() const {
  return machine_->midInstruction();
}

void Core::setExecutionCallback(std::function<bool(std::uint16_t)> callback) {
  machine_->setExecutionCallback(std::move(callback));
}

void Core::setReadCallback(std::function<std::uint8_t(std::uint16_t, std::uint8_t)> callback) {
  machine_->setReadCallback(std::move(callback));
}

void Core::setWriteCallback(std::function<bool(std::uint16_t, std::uint8_t)> callback) {
  machine_->setWriteCallback(std::move(callback));
}

void Core::setSerialCallback(std::function<void(std::uint8_t)> callback) {
  machine_->setSerialCallback(std::move(callback));
}

// This is true only while PC still equals the PC recorded on entry. A host that moves PC makes it
// report false even though mode is still Halted.
bool Core::halted() const {
  const CpuState& cpu = machine_->cpu();
  return cpu.mode == CpuMode::Halted && cpu.regs.pc == cpu.waitPc;
}

// Turning it on records the current PC as waitPc. Turning it off leaves Stopped or Locked
// untouched, because only Halted is cleared.
void Core::setHalted(bool on) {
  CpuState& cpu = machine_->cpu();
  if (on) {
    cpu.mode = CpuMode::Halted;
    cpu.waitPc = cpu.regs.pc;
  } else if (cpu.mode == CpuMode::Halted) {
    cpu.mode = CpuMode::Running;
  }
}

bool Core::stopped() const {
  const CpuState& cpu = machine_->cpu();
  return cpu.mode == CpuMode::Stopped && cpu.regs.pc == cpu.waitPc;
}

// This works the same way as setHalted, but for Stopped.
void Core::setStopped(bool on) {
  CpuState& cpu = machine_->cpu();
  if (on) {
    cpu.mode = CpuMode::Stopped;
    cpu.waitPc = cpu.regs.pc;
  } else if (cpu.mode == CpuMode::Stopped) {
    cpu.mode = CpuMode::Running;
  }
}

// There is no setter; reset or loading another PC is what leaves this state.
bool Core::locked() const {
  const CpuState& cpu = machine_->cpu();
  return cpu.mode == CpuMode::Locked && cpu.regs.pc == cpu.waitPc;
}

void Core::setKeys(std::uint8_t mask) {
  machine_->setKeys(mask);
}

void Core::setSampleRate(std::uint32_t rate) {
  machine_->setSampleRate(rate);
}

void Core::setSampleCallback(std::function<void(std::int16_t, std::int16_t)> callback) {
  machine_->setSampleCallback(std::move(callback));
}

void Core::setRgbEncoder(
    std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> encoder) {
  machine_->setRgbEncoder(std::move(encoder));
}

void Core::setPixelBuffer(std::uint32_t* pixels) {
  machine_->setPixelBuffer(pixels);
}

void Core::setVblankCallback(std::function<void(int)> callback) {
  machine_->setVblankCallback(std::move(callback));
}

// The Machine takes an enabled flag, so the host's disabled flag is inverted here.
void Core::setRenderingDisabled(bool disabled) {
  machine_->setRenderingEnabled(!disabled);
}

std::size_t Core::batterySize() const {
  return machine_->state().cartridge.batterySize();
}

// syncAll runs first so the units are caught up before the bytes are copied. The buffer size comes
// from batterySize, so a cartridge without a battery yields an empty vector.
std::vector<std::uint8_t> Core::readBattery() {
  machine_->syncAll();
  std::vector<std::uint8_t> out(batterySize());
  machine_->state().cartridge.saveBattery(out);
  return out;
}

// The units are caught up before the new contents replace the battery data.
void Core::writeBattery(std::span<const std::uint8_t> bytes) {
  machine_->syncAll();
  machine_->state().cartridge.loadBattery(bytes);
}

bool Core::batteryChanged() const {
  return machine_->state().cartridge.batteryChanged();
}

void Core::clearBatteryChanged() {
  machine_->state().cartridge.clearBatteryChanged();
}

// The header layout is as follows. Bytes 0-1 are the magic and format, 2 the model, 3 the
// cartridge type, and 4-5 the ROM bank count, low byte first. Byte 6 is the RAM size in 512-byte
// units (low byte). Byte 7 holds battery in bit 0, clock in bit 1, the mapper from bit 2, and the
// RAM count's high bits from bit 4. For example, 32 KiB of RAM gives 64 in byte 6. 128 KiB gives
// 256, so byte 6 is 0 and bit 4 of byte 7 is set.
std::array<std::uint8_t, Core::kStateHeaderSize> Core::stateHeader() const {
  const CartridgeKind& kind = machine_->state().cartridge.kind();
  const std::uint32_t ramHalfKiB = kind.ramSize / 512;
  return {kStateMagic,
          kStateFormat,
          static_cast<std::uint8_t>(model_),
          kind.type,
          static_cast<std::uint8_t>(kind.romBanks),
          static_cast<std::uint8_t>(kind.romBanks >> 8),
          static_cast<std::uint8_t>(ramHalfKiB),
          static_cast<std::uint8_t>((kind.battery ? 1 : 0) | (kind.rtc ? 2 : 0) |
                                    static_cast<std::uint8_t>(kind.mapper) << 2 |
                                    (ramHalfKiB >> 8) << 4)};
}

// The size is found by serializing the whole machine into a throwaway writer without syncing
// first, so each call costs a full save.
std::size_t Core::stateSize() const {
  StateWriter out;
  saveMachine(machine_->state(), out);
  return kStateHeaderSize + out.data().size();
}

// syncAll brings every unit up to date before anything is written, so the state matches what the
// CPU has seen.
std::vector<std::uint8_t> Core::saveState() {
  machine_->syncAll();
  StateWriter out;
  const auto header = stateHeader();
  out.bytes(header.data(), header.size());
  saveMachine(machine_->state(), out);
  return out.data();
}

// The full state is built (and the machine synced) before the size check, so a wrong-sized buffer
// still costs a save and a sync but receives nothing.
void Core::saveState(std::span<std::uint8_t> out) {
  const std::vector<std::uint8_t> state = saveState();
  if (out.size() != state.size()) {
    throw std::invalid_argument("saveState: the buffer is " + std::to_string(out.size()) +
                                " bytes; this machine's states are " +
                                std::to_string(state.size()) + ".");
  }
  std::copy(state.begin(), state.end(), out.begin());
}

// The steps run in this order: size, header, parse into a copy, leftover check, commit. Every
// throw happens before the commit, so the live machine changes only when every check has passed.
void Core::loadState(std::span<const std::uint8_t> bytes) {
  const std::size_t expected = stateSize();
  if (bytes.size() != expected) {
    throw std::invalid_argument("loadState: the machine state is " + std::to_string(bytes.size()) +
                                " bytes; this machine's states are " + std::to_string(expected) +
                                ".");
  }
  const auto header = stateHeader();
  if (!std::equal(header.begin(), header.end(), bytes.begin())) {
    throw std::invalid_argument(
        "loadState: the machine state was saved on another model or cartridge type; load it on a "
        "machine like the one that saved it.");
  }
  // Everything is read into a copy first, so a fault leaves the machine as it was.
  MachineState scratch = machine_->state();
  // The header was already compared above, so parsing starts just past it.
  StateReader in(bytes.subspan(kStateHeaderSize));
  try {
    loadMachine(scratch, in);
  } catch (const std::out_of_range& e) {
    throw std::invalid_argument(e.what());
  }
  // Bytes left unread mean the units' layout disagrees with the data even though the total size
  // matched, so the copy is discarded.
  if (in.remaining() != 0) {
    throw std::invalid_argument("loadState: the machine state has bytes its units did not read.");
  }
  // Only after the copy is committed are the output settings reapplied and the derived data
  // rebuilt from the new state.
  machine_->state() = std::move(scratch);
  machine_->applyOutputSettings();
  machine_->rebuildDerived();
}

void Core::saveExtraBlock(std::span<std::uint8_t, kExtraBlockSize> out) {
  machine_->syncAll();
  machine_->state().apu.saveOutputState(out);
}

// Unlike saveExtraBlock, this does not sync first; it only hands the bytes to the APU's output
// stage.
void Core::loadExtraBlock(std::span<const std::uint8_t, kExtraBlockSize> in) {
  machine_->state().apu.loadOutputState(in);
}

// This can be run repeatedly: it only catches the units up and recomputes derived data from the
// current state.
void Core::postLoadFixup() {
  machine_->syncAll();
  machine_->rebuildDerived();
}

std::uint64_t Core::cycles() const {
  return machine_->cycles();
}

}  // namespace travune::vm::gb
