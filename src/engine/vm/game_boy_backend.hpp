#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/vm/game_boy_core_bridge.hpp"
#include "engine/vm/vm_backend.hpp"

namespace travune::vm {

// The Game Boy / Game Boy Color machine behind the backend interface, over
// our own Game Boy core (reached only through GameBoyCoreBridge).
//
// Guest memory is reached directly (no watch fires, no I/O side effect
// beyond the core's own I/O view):
//   0x0000-0x7FFF cartridge ROM image, 0x8000-0x9FFF video RAM,
//   0xC000-0xDFFF work RAM, 0xFE00-0xFE9F object attribute memory,
//   0xFF00-0xFF7F I/O registers, 0xFF80-0xFFFE high RAM;
// a bank in bits 16-31 of an address in 0x4000-0x7FFF names that bank's
// bytes of the cartridge image.
//
// Host calls push the return address 0xFFFD and end when the CPU gets there;
// while `runCall`, `callResident`, `advanceClock` and `saveState` run the
// machine, 0xFFFD-0xFFFE hold the parking instruction jr -2, and their
// previous bytes are put back on every way out. Assembled routines live in
// the arena 0x0160-0x01FF of ROM bank 0.
//
// The machine runs one of three cartridges: the blank 32 KiB image it starts
// with, an engine-built resident image (`configureResidentImage`) or a
// game's own cartridge (`hostCartridge`); the last two exclude each other.
class GameBoyBackend final : public VmBackend {
 public:
  static constexpr std::uint16_t kCallStackTop = 0xDFFC;
  static constexpr std::uint16_t kFreshNestedStack = 0xDFFA;
  static constexpr std::uint16_t kLanding = 0xFFFD;
  static constexpr std::uint16_t kArenaStart = 0x0160;
  static constexpr std::uint16_t kArenaEnd = 0x0200;
  static constexpr std::uint64_t kCallInstructionBudget = 1000000;

  explicit GameBoyBackend(bool colour);
  ~GameBoyBackend() override;

  void reset() override;
  void becomeAudioUnit() override;
  std::uint16_t sampleAt(std::uint8_t channel) override;
  void advanceClock(std::uint64_t cycles) override;
  std::optional<BackendTiming> timing() const override;

  std::uint16_t placeRoutine(std::span<const std::uint8_t> bytes,
                             std::optional<std::uint32_t> address) override;
  std::span<const std::uint8_t> hostCartridge(std::span<const std::uint8_t> image) override;
  void bootHostedRom() override;
  AssembledRoutine assembleRoutine(std::string_view source) override;

  std::uint8_t registerWidth(std::uint16_t id) const override;
  bool classifyPlace(const Place& place) const override;
  void readRegionEntry(const Place& place, std::uint32_t index,
                       std::span<std::uint8_t> destination) override;
  void writeRegionEntry(const Place& place, std::uint32_t index,
                        std::span<const std::uint8_t> source) override;

  void beginCall(std::uint32_t entry) override;
  void setCallRegister(std::uint16_t id, std::uint64_t value, std::uint32_t width) override;
  void writeValue(std::uint32_t address, std::uint64_t value, std::uint32_t width) override;
  std::uint64_t runCall() override;
  std::uint64_t readRegister(std::uint16_t id) override;
  std::uint64_t readValue(std::uint32_t address, std::uint32_t width) override;

  void setAudioOutput(std::uint32_t sampleRate, AudioSampleSink sink) override;
  void startAt(std::uint16_t entry) override;
  std::uint64_t runFor(std::uint64_t cycles) override;
  bool hasButtons() const override;
  void setButtons(std::uint8_t mask) override;

  void configureResidentImage(std::span<const ResidentImagePart> parts, std::uint16_t mapper,
                              std::uint32_t stackTop) override;
  std::uint64_t callResident(std::uint16_t entry, std::span<const RegisterValue> values,
                             std::uint64_t cycleBudget) override;
  void callInContext(std::uint32_t entry, std::span<const RegisterValue> values, bool freshStack,
                     std::uint64_t instructionBudget,
                     const std::function<void()>& completion) override;

  void setEscapeSink(EscapeSink sink) override;
  void addEscape(std::uint32_t address, bool patchReturn) override;
  void removeEscape(std::uint32_t address) override;
  void setRegister(std::uint16_t id, std::uint64_t value) override;

  void setWatchSink(WatchSink sink) override;
  void addWatch(const Place& place, bool read, bool write) override;
  void removeWatch(const Place& place, bool read, bool write) override;

  void setFrameSink(FrameSink sink) override;
  void setVideoEnabled(bool on) override;

  bool keepsSaveData() const override;
  std::uint64_t saveDataSize() const override;
  std::vector<std::uint8_t> readSaveData() override;
  void writeSaveData(std::span<const std::uint8_t> bytes) override;
  std::string_view saveExtension() const override;
  bool saveDataChanged() override;

  bool hasSaveStates() const override;
  std::vector<std::uint8_t> saveState() override;
  bool loadState(std::span<const std::uint8_t> bytes) override;

  // The bridge, for tests that look at which core callbacks are installed.
  const GameBoyCoreBridge& bridge() const { return *bridge_; }

 private:
  struct RoutinePlacement {
    std::uint16_t start = 0;
    std::uint16_t length = 0;
  };
  struct EscapeEntry {
    std::uint32_t address = 0;
    std::uint16_t pc = 0;
    std::uint32_t bank = 0;
    bool banked = false;
    bool patched = false;
    std::uint8_t displaced = 0;
  };
  struct WatchEntry {
    std::uint32_t placeAddress = 0;
    std::uint16_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t bank = 0;
    bool banked = false;
    bool read = false;
    bool write = false;
  };
  // Where a place's entry lies: a memory and an offset in it.
  struct Resolved {
    GameBoyCoreBridge::Memory memory = GameBoyCoreBridge::Memory::Rom;
    std::uint64_t offset = 0;
  };
  Resolved resolvePlace(const Place& place, std::uint32_t index) const;
  // The bytes of the entry, checked to end inside the memory it starts in.
  std::span<std::uint8_t> entryBytes(std::string_view operation, const Place& place,
                                     std::uint32_t index);
  std::span<std::uint8_t> valueBytes(std::string_view operation, std::uint32_t address,
                                     std::uint32_t width);
  std::optional<std::uint16_t> allocateArena(std::size_t length) const;
  void dispatchEscape(std::uint16_t pc);
  AccessVerdict findWatch(std::uint16_t address, AccessKind kind, std::uint8_t value);
  // Runs the parked CPU for `jumps` parking jumps of 12 cycles each.
  void runParked(std::uint64_t jumps);
  // Escapes that patch a RET over RAM (saved without the patch).
  template <class Visit>
  void forEachPatchedRamEscape(Visit&& visit);

  std::unique_ptr<GameBoyCoreBridge> bridge_;
  std::vector<RoutinePlacement> placements_;
  RegisterSet callRegisters_;
  std::uint64_t timeCarry_ = 0;  // ticks the last runFor ran beyond its request
  std::uint64_t timeBank_ = 0;   // ticks the machine has run ahead of the requests
  std::uint16_t residentStackTop_ = kCallStackTop;
  // Host calls (runCall, callResident, callInContext) under way: while one
  // is, the stack is the engine's own and a nested call goes below it.
  int engineCallDepth_ = 0;
  bool engineBuilt_ = false;
  bool hosted_ = false;
  std::uint64_t hostedImageLength_ = 0;  // the game's image before the core padded it
  std::uint64_t romSize_ = 0;
  std::vector<EscapeEntry> escapes_;
  // Shared so that a sink replaced from inside its own call lives until the
  // call returns.
  std::shared_ptr<const EscapeSink> escapeSink_;
  std::vector<WatchEntry> watches_;
  std::shared_ptr<const WatchSink> watchSink_;
  FrameSink frameSink_;
};

// The backend factory for Game Boy machines: a colour-model machine for
// GameBoyColor, a monochrome one for GameBoy. Any other platform runs
// another CPU, so it is refused with std::invalid_argument.
std::unique_ptr<VmBackend> makeGameBoyBackend(VMPlatform platform);

}  // namespace travune::vm
