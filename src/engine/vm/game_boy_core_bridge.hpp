#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/vm/gb/core.hpp"
#include "engine/vm/vm_backend.hpp"

namespace travune::vm {

// The one layer between the Game Boy backend and the Game Boy core: it owns
// the core, turns the core's callbacks into the backend's escape, watch,
// sample and frame functions, and provides the run loops the backend's time
// and call accounting rests on.
//
// The core's execution, read and write callbacks are installed only while
// something needs them, so a plain run pays no per-instruction or per-access
// cost:
// - the execution callback while a landing run or a call frame is the
//   innermost run, or while escape pcs exist and the escape sink is set;
// - the read callback while any read bit is armed and the read hook is set;
//   the write callback likewise.
//
// Time: the core's steps report ticks, two per machine cycle.
class GameBoyCoreBridge {
 public:
  // Memories the backend reaches directly.
  enum class Memory : std::uint8_t {
    Rom = 0,
    Vram = 1,
    Wram = 2,
    Oam = 3,
    Hram = 4,
    Io = 5,
  };

  using AudioSink = std::function<void(std::int16_t left, std::int16_t right)>;
  using FrameSink =
      std::function<void(std::span<const std::uint8_t> pixels, int width, int height)>;
  using EscapeSink = std::function<void(std::uint16_t pc)>;
  // Returns the byte the CPU sees.
  using ReadHook = std::function<std::uint8_t(std::uint16_t address, std::uint8_t value)>;
  // Answers an AccessVerdict action; on Replace it fills `replacement`.
  using WriteHook = std::function<std::uint8_t(std::uint16_t address, std::uint8_t value,
                                               std::uint8_t& replacement)>;

  // What the CPU was waiting for when a host run took it over.
  struct CpuWait {
    bool halted = false;
    bool stopped = false;
  };

  static constexpr std::uint64_t kFinishInstructionTickLimit = 280896;

  // Creates the core for the colour model or the monochrome one, with
  // rendering off.
  explicit GameBoyCoreBridge(bool colour);
  ~GameBoyCoreBridge();
  // The core's callbacks point at this object, so it never moves.
  GameBoyCoreBridge(const GameBoyCoreBridge&) = delete;
  GameBoyCoreBridge& operator=(const GameBoyCoreBridge&) = delete;

  // 1 for the colour model, else 0.
  std::uint32_t model() const { return colour_ ? 1 : 0; }

  // The core keeps its own copy of the image.
  void loadRom(std::span<const std::uint8_t> image);
  void reset();

  RegisterSet registers();
  void setRegisters(const RegisterSet& registers);
  // The CPU's wait (HALT or STOP) belongs to the registers it waited at: a
  // host run that replaces them takes it with clearWait, and one that puts
  // them back restores it with setWait after loading them.
  CpuWait wait() const;
  void clearWait();
  void setWait(CpuWait wait);

  // The memory's bytes, or an empty span when the core has none. I/O bytes
  // changed here reach their registers before the next step or bus write.
  std::span<std::uint8_t> directAccess(Memory memory);
  // The bank mapped at 0x4000-0x7FFF.
  std::uint32_t romBank() const;
  // Writes through the CPU's bus without any watch firing.
  void writeUnwatched(std::uint16_t address, std::uint8_t value);

  // Sets the output rate, the filtered output setting and the sample
  // callback.
  void setSampleRate(std::uint32_t rate);
  void setKeys(std::uint8_t mask);
  // Starts or stops rendering frames into the bridge's pixel buffer.
  void setVideo(bool on);

  void setAudioSink(AudioSink sink);
  void setFrameSink(FrameSink sink);
  void setEscapeSink(EscapeSink sink);
  // Both hooks together; an empty hook answers nothing and arms nothing.
  void setWatchHooks(ReadHook read, WriteHook write);

  // The sorted list of pcs at which the escape sink is called.
  void addExecHook(std::uint16_t pc);
  void removeExecHook(std::uint16_t pc);

  void armWatch(VmBackend::AccessKind kind, std::uint16_t address);
  void disarmWatch(VmBackend::AccessKind kind, std::uint16_t address);

  // Runs until the CPU has executed the instruction at `landing` (counted)
  // or `max` instructions have run; returns the instructions run.
  std::uint64_t runUntilLanding(std::uint16_t landing, std::uint64_t max);
  // A call frame: runs until the CPU is about to execute at `landing` (which
  // then does not run) or `budget` instructions have run; returns the
  // instructions run. Frames nest: a frame started from inside another run
  // ends in its own caller only.
  std::uint64_t runCallFrame(std::uint16_t landing, std::uint64_t budget);
  // Runs until the step in which the CPU executed at `landing`, or until at
  // least `budgetTicks` ticks have run; returns the ticks run.
  std::uint64_t runResident(std::uint16_t landing, std::uint64_t budgetTicks);
  // Runs at least `ticks` ticks; returns the ticks run.
  std::uint64_t runCycles(std::uint64_t ticks);
  // Runs until the CPU is between instructions, stopping once 280,896 ticks
  // have run; returns the ticks run.
  std::uint64_t finishInstruction();
  bool midInstruction() const;
  void postStateFixup();

  std::uint64_t batterySize() const;
  std::vector<std::uint8_t> readBattery();
  // The size must be the battery size.
  void writeBattery(std::span<const std::uint8_t> bytes);
  // The core's battery-changed flag, cleared when it was set.
  bool takeBatteryChanged();

  // The sound output stage's block, then the core's machine state.
  std::vector<std::uint8_t> saveState();
  // False, with nothing changed, when the core refuses the bytes.
  bool loadState(std::span<const std::uint8_t> bytes);

  // Machine cycles since the last reset.
  std::uint64_t clockCycles() const { return core_.cycles(); }

  bool executionHookInstalled() const { return execInstalled_; }
  bool readCallbackInstalled() const { return readInstalled_; }
  bool writeCallbackInstalled() const { return writeInstalled_; }

 private:
  // One run loop in progress. The innermost run alone watches for its
  // landing; the runs around it wait, untouched, until it returns.
  struct Run {
    enum class Kind : std::uint8_t {
      Plain,       // no landing: escapes only
      LandAfter,   // counts instructions; the landing instruction runs
      StopBefore,  // counts instructions; stops before the landing
    };
    Kind kind = Kind::Plain;
    std::uint16_t landing = 0;
    std::uint64_t count = 0;
    bool landed = false;
    Run* enclosing = nullptr;
  };
  class RunScope;
  class AccessGuard;

  bool onExecute(std::uint16_t pc);
  std::uint8_t onRead(std::uint16_t address, std::uint8_t value);
  bool onWrite(std::uint16_t address, std::uint8_t value);
  void onVblank(int type);

  // One core step, returning its ticks and the part of them that nested
  // runs took.
  std::uint32_t step(std::uint64_t& nestedTicks);
  std::uint64_t runCounting(Run::Kind kind, std::uint16_t landing, std::uint64_t max);

  void updateExecutionHook();
  void updateMemoryCallbacks();
  static bool bitSet(const std::vector<std::uint8_t>& bits, std::uint16_t address);

  gb::Core core_;
  bool colour_;

  AudioSink audioSink_;
  std::vector<std::uint32_t> pixels_;
  FrameSink frameSink_;
  bool videoOn_ = false;

  std::vector<std::uint16_t> escapePcs_;
  EscapeSink escapeSink_;
  Run* run_ = nullptr;
  // Ticks run by loops that have finished, so an enclosing loop can tell its
  // own time from the time of the runs nested in its steps.
  std::uint64_t finishedRunTicks_ = 0;
  bool execInstalled_ = false;

  std::vector<std::uint8_t> readBits_;
  std::vector<std::uint8_t> writeBits_;
  std::uint64_t readArmed_ = 0;
  std::uint64_t writeArmed_ = 0;
  ReadHook readHook_;
  WriteHook writeHook_;
  bool accessGuard_ = false;
  bool readInstalled_ = false;
  bool writeInstalled_ = false;
};

}  // namespace travune::vm
