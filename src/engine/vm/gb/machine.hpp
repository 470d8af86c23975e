#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/vm/gb/apu.hpp"
#include "engine/vm/gb/cartridge.hpp"
#include "engine/vm/gb/cpu.hpp"
#include "engine/vm/gb/joypad.hpp"
#include "engine/vm/gb/ppu.hpp"
#include "engine/vm/gb/serial.hpp"
#include "engine/vm/gb/state_io.hpp"
#include "engine/vm/gb/timer.hpp"

namespace travune::vm::gb {

// OAM DMA: 160 bytes copied one per M-cycle after a one-M-cycle start-up.
// While it copies, OAM is closed to the CPU, and a CPU read from the bus the
// source is on (video RAM, or the external bus with ROM, cartridge and work
// RAM) sees the byte being copied.
struct OamDma {
  std::uint8_t source = 0xFF;   // the value last written to 0xFF46
  std::uint8_t startDelay = 0;  // M-cycles before the first byte: the write's and one more
  std::uint8_t index = 0;       // next byte to copy
  bool active = false;
  bool onBus = false;  // copying: OAM is closed and the source's bus is taken

  void save(StateWriter& out) const;
  void load(StateReader& in);
};

// Everything that makes up the machine's behaviour from here on: the state a
// save holds and a load replaces whole. A plain value: no pointers into
// itself or between units.
struct MachineState {
  CpuState cpu;
  std::array<std::uint8_t, 0x2000> wram{};
  std::array<std::uint8_t, 0x7F> hram{};
  std::uint8_t interruptFlags = 0xE1;
  std::uint8_t interruptEnable = 0;
  std::uint8_t colourRegister4C = 0xFF;  // accepted on the colour model only
  std::uint8_t colourRegister6C = 0xFF;
  Timer timer;
  Serial serial;
  Joypad joypad;
  OamDma dma;
  Cartridge cartridge;
  Ppu ppu;
  Apu apu;
};

// The machine record: owns every unit, is the bus between the CPU and them,
// and owns time. The CPU reports each M-cycle; units are caught up lazily when
// the CPU touches them or when one of them has something due (the next-event
// time), so a plain run costs one compare per M-cycle.
class Machine {
 public:
  Machine(bool colour);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  bool colour() const { return colour_; }

  void loadRom(std::span<const std::uint8_t> image);
  void reset();

  // One CPU step (see Core::step); returns clock cycles, 0 when the
  // execution callback stopped it before the instruction.
  std::uint32_t step();
  // A write as the CPU makes it (callback included), taking no time.
  void hostWrite(std::uint16_t address, std::uint8_t value);

  Registers& registers() { return state_.cpu.regs; }
  CpuState& cpu() { return state_.cpu; }
  const CpuState& cpu() const { return state_.cpu; }
  MachineState& state() { return state_; }
  const MachineState& state() const { return state_; }
  std::vector<std::uint8_t>& rom() { return rom_; }
  std::uint64_t cycles() const { return now_; }
  bool midInstruction() const { return midInstruction_; }

  // The I/O registers 0xFF00-0xFF7F as the CPU would read them, in a buffer
  // whose changed bytes are written to the registers before the next step.
  std::uint8_t* exposeIo();

  void setKeys(std::uint8_t mask);
  void setSampleRate(std::uint32_t rate);
  void setSampleCallback(std::function<void(std::int16_t, std::int16_t)> callback);
  void setRenderingEnabled(bool on);
  void setPixelBuffer(std::uint32_t* pixels);
  void setRgbEncoder(
      std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> encoder);
  void setVblankCallback(std::function<void(int)> callback);
  // Hands the output settings to the video and sound units (after a reset
  // or a load replaced them).
  void applyOutputSettings();

  void setExecutionCallback(std::function<bool(std::uint16_t)> callback);
  void setReadCallback(std::function<std::uint8_t(std::uint16_t, std::uint8_t)> callback);
  void setWriteCallback(std::function<bool(std::uint16_t, std::uint8_t)> callback);
  void setSerialCallback(std::function<void(std::uint8_t)> callback);

  // Catches every unit up to now (before a save, a battery read or exposing
  // the I/O registers).
  void syncAll();
  // Re-derives everything that is not machine state (memory maps, unit
  // catch-up points, the next event) from the state; idempotent.
  void rebuildDerived();

  // Bus of the CPU (Sm83<Machine>).
  std::uint8_t read(std::uint16_t address) {
    std::uint8_t value = fastRead(address);
    if (readCallback_) [[unlikely]]
      value = callRead(address, value);
    tick();
    return value;
  }
  void write(std::uint16_t address, std::uint8_t value) {
    if (!writeCallback_ || callWrite(address, value)) writeMemory(address, value);
    tick();
  }
  void idle() { tick(); }
  // An M-cycle in which the CPU's increment/decrement unit steps `value`
  // (INC rr, DEC rr, the stack pointer of a push). An address on OAM's bus
  // there corrupts OAM during the OAM scan on the DMG; checking for one is
  // all the other M-cycles pay.
  void incDec(std::uint16_t value) {
    if ((value >> 8) == 0xFE) [[unlikely]]
      corruptOam(OamCorruption::Write);
    tick();
  }
  // A read in an M-cycle in which that unit also steps the address (LD A,(HL+),
  // LD A,(HL-), POP).
  std::uint8_t readIncDec(std::uint16_t address) {
    // The increment's part of the corruption comes before the read's own.
    if ((address >> 8) == 0xFE) [[unlikely]]
      corruptOam(OamCorruption::IncDecBeforeRead);
    return read(address);
  }
  std::uint8_t pendingInterrupts() const {
    return state_.interruptFlags & state_.interruptEnable & 0x1F;
  }
  void acknowledgeInterrupt(std::uint8_t bit) {
    state_.interruptFlags = static_cast<std::uint8_t>(state_.interruptFlags & ~bit);
  }
  void stop();

 private:
  void tick() {
    now_ += 4;
    if (now_ >= nextEvent_) [[unlikely]]
      runEvents();
  }
  std::uint8_t fastRead(std::uint16_t address) {
    if (const std::uint8_t* page = readMap_[address >> 12]) return page[address & 0xFFF];
    return readMemory(address);
  }
  std::uint8_t readMemory(std::uint16_t address);
  void writeMemory(std::uint16_t address, std::uint8_t value);
  std::uint8_t readIo(std::uint16_t address);
  // Accesses to 0xFE00-0xFEFF: OAM, then the unusable area.
  std::uint8_t readOamBus(std::uint16_t address);
  void writeOamBus(std::uint16_t address, std::uint8_t value);
  // Brings the video unit up to now and applies the DMG's OAM corruption.
  void corruptOam(OamCorruption kind);
  void writeIo(std::uint16_t address, std::uint8_t value);
  std::uint8_t callRead(std::uint16_t address, std::uint8_t value);
  bool callWrite(std::uint16_t address, std::uint8_t value);

  std::uint32_t waitStep();
  void runEvents();
  void scheduleNextEvent();
  void refreshDividerEvent();
  void refreshPpuEvent();
  void syncDivider();  // timer, serial and sound unit
  void syncPpu();
  void runDma();
  void startDma(std::uint8_t source);
  std::uint8_t dmaSourceByte(std::uint16_t address);
  void syncClock();  // the cartridge's real-time clock
  void updateReadMap();
  std::uint8_t romByte(std::uint16_t address) const;
  void reconcileIo();

  bool colour_;
  MachineState state_;
  std::vector<std::uint8_t> rom_;

  // Derived from the state, rebuilt by rebuildDerived.
  std::uint64_t now_ = 0;
  std::uint64_t nextEvent_ = 0;
  std::uint64_t dividerSyncedAt_ = 0;
  std::uint64_t ppuSyncedAt_ = 0;
  std::uint64_t clockSyncedAt_ = 0;
  std::uint64_t dmaSyncedAt_ = 0;
  std::uint64_t dividerEventAt_ = 0;
  std::uint64_t ppuEventAt_ = 0;
  std::array<const std::uint8_t*, 16> readMap_{};
  std::array<std::uint8_t*, 16> writeMap_{};

  bool midInstruction_ = false;
  std::uint32_t sampleRate_ = 0;
  bool ioExposed_ = false;
  std::array<std::uint8_t, 0x80> ioView_{};
  std::array<std::uint8_t, 0x80> ioPublished_{};

  using ExecutionCallback = std::function<bool(std::uint16_t)>;
  using ReadCallback = std::function<std::uint8_t(std::uint16_t, std::uint8_t)>;
  using WriteCallback = std::function<bool(std::uint16_t, std::uint8_t)>;
  // Held by pointer so that a callback replaced while it runs stays where it
  // is: it is retired, and freed once the outermost callback has returned.
  std::unique_ptr<ExecutionCallback> executionCallback_;
  std::unique_ptr<ReadCallback> readCallback_;
  std::unique_ptr<WriteCallback> writeCallback_;
  std::function<void(std::uint8_t)> serialCallback_;
  int callbackDepth_ = 0;
  std::vector<std::unique_ptr<ExecutionCallback>> retiredExecution_;
  std::vector<std::unique_ptr<ReadCallback>> retiredRead_;
  std::vector<std::unique_ptr<WriteCallback>> retiredWrite_;
  friend class CallbackScope;

  // Output settings handed to a fresh video or sound unit after a reset.
  std::uint32_t* pixelBuffer_ = nullptr;
  bool renderingEnabled_ = false;
  std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> rgbEncoder_;
  std::function<void(int)> vblankCallback_;
  std::function<void(std::int16_t, std::int16_t)> sampleCallback_;
};

}  // namespace travune::vm::gb
