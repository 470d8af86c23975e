#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/vm/gb/cpu.hpp"
#include "engine/vm/gb/joypad.hpp"

namespace travune::vm::gb {

class Machine;

enum class Model : std::uint8_t {
  Dmg = 0,
  // The colour model: runs as the DMG does, and accepts the colour-only
  // registers a host writes after boot (0xFF4C, 0xFF6C).
  Colour = 1,
};

// Memories the host can reach directly.
enum class MemoryRegion : std::uint8_t {
  Rom,           // the whole cartridge image, writable in place; bank = the bank at 0x4000-0x7FFF
  Vram,          // 0x8000-0x9FFF
  Wram,          // 0xC000-0xDFFF
  Oam,           // 0xFE00-0xFE9F
  Hram,          // 0xFF80-0xFFFE
  Io,            // 0xFF00-0xFF7F (see Core::directAccess)
  CartridgeRam,  // all banks; bank = the bank at 0xA000-0xBFFF
};

struct DirectAccess {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::uint32_t bank = 0;
};

// Kinds of frame the vblank callback reports.
enum VblankType : int {
  kVblankRendered = 0,  // a frame was drawn into the pixel buffer
  kVblankLcdOff = 1,    // a blank frame while the LCD is off
  kVblankSkipped = 3,   // a frame went by with rendering disabled
};

// One emulated Game Boy: the whole public interface of the core.
//
// Time: the core's clock runs at 4,194,304 Hz; an M-cycle is 4 clock cycles,
// and steps report ticks, two per clock cycle.
class Core {
 public:
  static constexpr int kScreenWidth = 160;
  static constexpr int kScreenHeight = 144;
  static constexpr std::size_t kExtraBlockSize = 4280;
  static constexpr std::size_t kStateHeaderSize = 8;

  explicit Core(Model model = Model::Dmg);
  ~Core();
  Core(Core&&) noexcept;
  Core& operator=(Core&&) noexcept;

  Model model() const { return model_; }

  // Copies the image in as the cartridge (padded with 0xFF to whole 16 KiB
  // banks, at least 32 KiB) and resets. The header's type byte picks the
  // mapper (ROM only, MBC1, MBC3 with or without clock, MBC5; any other type
  // runs as ROM only) and its RAM size byte the cartridge RAM. Nothing is
  // checked.
  void loadRom(std::span<const std::uint8_t> image);
  // The state the boot ROM leaves: registers, I/O and units as after boot,
  // PC 0x0100. Cartridge RAM is kept.
  void reset();

  // The register block the CPU works on, readable and writable in place.
  // Loading a PC other than the one the CPU halted, stopped or locked at
  // takes it out of that wait.
  Registers& registers();
  std::span<std::uint8_t, 12> registerBlock();

  // Pointer, size and bank of a memory. Reads and writes through the pointer
  // have no side effects, except for Io: its buffer is filled with the
  // registers as the CPU would read them when this is called, and bytes the
  // host changes in it are written to their registers before the next step
  // or bus write.
  DirectAccess directAccess(MemoryRegion region);
  // The ROM bank mapped at 0x4000-0x7FFF.
  std::uint32_t romBank() const;

  // Writes as the CPU would, write callback included, without taking time.
  void busWrite(std::uint16_t address, std::uint8_t value);

  // Runs exactly one of: one instruction, one interrupt dispatch, or one idle
  // M-cycle of HALT, STOP or a locked CPU. Returns the ticks that went by
  // (more than 0; a NOP is 8, a CALL 48). A STOP step reports 8 ticks while
  // the machine's clock, which STOP stops, stays where it is. When the
  // execution callback stops the step, no instruction runs and the result is
  // the time its nested steps took (0 without them).
  std::uint32_t step();
  // Whether the CPU is inside an instruction. Steps run whole instructions,
  // so this is true only while a read or write callback runs, and after a
  // callback's exception left an instruction unfinished (until the next step).
  bool midInstruction() const;

  // Called with PC before each instruction; returning true stops the step
  // before the instruction runs. The callback may change registers and
  // memory and run nested steps. Exceptions propagate out of step.
  void setExecutionCallback(std::function<bool(std::uint16_t pc)> callback);
  // Called on every CPU read; its result is what the CPU sees.
  void setReadCallback(
      std::function<std::uint8_t(std::uint16_t address, std::uint8_t value)> callback);
  // Called on every CPU write; returning false drops the write.
  void setWriteCallback(std::function<bool(std::uint16_t address, std::uint8_t value)> callback);
  // Called with each byte the serial port finished sending.
  void setSerialCallback(std::function<void(std::uint8_t byte)> callback);

  bool halted() const;
  void setHalted(bool on);
  bool stopped() const;
  void setStopped(bool on);
  // An unused opcode hangs the CPU until reset (or until the host loads another PC).
  bool locked() const;

  // Keys pressed, a bit each (Key in joypad.hpp: right, left, up, down, A, B,
  // select, start from bit 0).
  void setKeys(std::uint8_t mask);

  // Sound output: frames per emulated second, 0 for none (nothing is computed for output then).
  void setSampleRate(std::uint32_t rate);
  // The output stage's filter setting. This core's output always passes a
  // DC-blocking high-pass filter, which is setting 1 (the one a host asks
  // for); the value is kept for audioOutputSetting() and changes nothing else.
  void setAudioOutputSetting(int setting) { audioOutputSetting_ = setting; }
  int audioOutputSetting() const { return audioOutputSetting_; }
  void setSampleCallback(std::function<void(std::int16_t left, std::int16_t right)> callback);

  // Video output.
  void setRgbEncoder(
      std::function<std::uint32_t(std::uint8_t r, std::uint8_t g, std::uint8_t b)> encoder);
  // kScreenWidth x kScreenHeight pixels, owned by the caller; nullptr for none.
  void setPixelBuffer(std::uint32_t* pixels);
  void setVblankCallback(std::function<void(int type)> callback);
  void setRenderingDisabled(bool disabled);
  int screenWidth() const { return kScreenWidth; }
  int screenHeight() const { return kScreenHeight; }

  // Battery-backed data: cartridge RAM, then 16 bytes of clock on an MBC3
  // with a clock; 0 bytes on a cartridge without a battery.
  std::size_t batterySize() const;
  std::vector<std::uint8_t> readBattery();
  // Throws std::invalid_argument when the size is not batterySize().
  void writeBattery(std::span<const std::uint8_t> bytes);
  bool batteryChanged() const;
  void clearBatteryChanged();

  // Machine states: the whole machine, of a fixed size for a cartridge. The
  // first 8 bytes are a compatibility header built from the model and the
  // cartridge's type and sizes.
  std::size_t stateSize() const;
  std::vector<std::uint8_t> saveState();
  // Writes the state into a buffer of exactly stateSize() bytes; throws
  // std::invalid_argument for another size.
  void saveState(std::span<std::uint8_t> out);
  // Validates the whole state before changing anything; throws
  // std::invalid_argument (wrong size, another machine's header, a bad value)
  // and leaves the machine as it was.
  void loadState(std::span<const std::uint8_t> bytes);
  // The sound output stage's state (resampler and filter), kept beside the
  // machine state. Saving catches the units up first, as saveState does.
  void saveExtraBlock(std::span<std::uint8_t, kExtraBlockSize> out);
  void loadExtraBlock(std::span<const std::uint8_t, kExtraBlockSize> in);
  // Brings everything derived from the machine state up to date (memory
  // maps, unit catch-up, the next event); safe to call any number of times.
  void postLoadFixup();

  // Clock cycles since the last reset.
  std::uint64_t cycles() const;

 private:
  std::array<std::uint8_t, kStateHeaderSize> stateHeader() const;

  Model model_;
  int audioOutputSetting_ = 1;
  std::unique_ptr<Machine> machine_;
};

}  // namespace travune::vm::gb
