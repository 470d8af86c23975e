#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/vm/assembled_routine.hpp"
#include "engine/vm/place.hpp"

namespace travune {

// The platform of a machine: decides which CPU its routines run on.
enum class VMPlatform : std::uint32_t {
  GameBoy = 0,
  GameBoyColor = 1,
  Snes = 2,
};

// A watch sink's answer to one watched access.
struct AccessVerdict {
  enum Action : std::uint8_t {
    Allow = 0,    // the access goes ahead unchanged
    Block = 1,    // a write is dropped; a read goes ahead unchanged
    Replace = 2,  // a read sees `replacement`; a write stores it instead
  };
  std::uint8_t action = Allow;  // any other value counts as Allow
  std::uint8_t replacement = 0;
};

// Layout of the pixels handed to a frame sink.
enum class RasterPixelFormat : std::uint32_t {
  Rgba8 = 0,  // 32-bit pixels: bytes R, G, B, 0xFF in memory order
};

}  // namespace travune

namespace travune::vm {

// Guest addresses are u32: the 16-bit address the CPU sees in bits 0-15 and a
// ROM bank in bits 16-31. Bank 0 means "no bank"; a nonzero bank is
// meaningful only in the switchable window 0x4000-0x7FFF.
constexpr std::uint16_t guestAddress16(std::uint32_t address) {
  return static_cast<std::uint16_t>(address & 0xFFFF);
}
constexpr std::uint32_t guestBank(std::uint32_t address) {
  return address >> 16;
}

// SM83 register ids, as the backend's register operations take them.
enum RegisterId : std::uint16_t {
  kRegA = 0,
  kRegF = 1,
  kRegB = 2,
  kRegC = 3,
  kRegD = 4,
  kRegE = 5,
  kRegH = 6,
  kRegL = 7,
  kRegAF = 8,
  kRegBC = 9,
  kRegDE = 10,
  kRegHL = 11,
  kRegSP = 12,
  kRegPC = 13,
};
inline constexpr std::uint16_t kRegisterIdCount = 14;

// The six register pairs of the CPU; in each pair the first-named register
// is the high byte (A of AF, B of BC, ...).
struct RegisterSet {
  std::uint16_t af = 0, bc = 0, de = 0, hl = 0, sp = 0, pc = 0;

  friend bool operator==(const RegisterSet&, const RegisterSet&) = default;
};

// 1 for ids 0-7, 2 for ids 8-13, 0 for anything else.
std::uint8_t registerIdWidth(std::uint16_t id);
// The register's value in the set; 0 for an id that names no register.
std::uint64_t registerInSet(const RegisterSet& set, std::uint16_t id);
// Stores the value truncated to the register's width; nothing for an id
// that names no register.
void setRegisterInSet(RegisterSet& set, std::uint16_t id, std::uint64_t value);

// One register assignment of a call; ids above 13 are skipped.
struct RegisterValue {
  std::uint16_t id = 0;
  std::uint64_t value = 0;
};

// The machine's clock description.
struct BackendTiming {
  std::uint32_t clockHz = 0;
  std::uint32_t clockDivisor = 0;
  std::uint32_t cyclesPerFrame = 0;

  friend bool operator==(const BackendTiming&, const BackendTiming&) = default;
};

// Which part of a picture a frame is.
enum class FrameField : std::uint32_t {
  Whole = 0,
  First = 1,   // first field of an interlaced picture
  Second = 2,  // second field
};

// One piece of a resident driver's cartridge image: bytes and the guest
// address (optionally banked) they go to. The bytes are not owned.
struct ResidentImagePart {
  std::span<const std::uint8_t> bytes;
  std::uint32_t address = 0;
};

// An emulated machine under the facade `travune::Vm`. One thread at a time
// uses a backend; its sinks run on that thread, inside the operations that
// run the machine (advanceClock, runFor, runCall, callResident,
// callInContext, saveState).
//
// Time: advanceClock, runFor and callResident count machine cycles of the
// machine's clock; runCall and callInContext count executed instructions.
//
// Refusals are exceptions of the standard types with full-sentence
// messages; loadState alone answers false instead.
class VmBackend {
 public:
  enum class AccessKind : std::uint8_t { Read = 0, Write = 1 };

  using AudioSampleSink = std::function<void(std::int16_t left, std::int16_t right)>;
  using FrameSink = std::function<void(std::span<const std::uint8_t> pixels, int width, int height,
                                       RasterPixelFormat format, FrameField field)>;
  using EscapeSink = std::function<void(std::uint32_t escapeAddress)>;
  using WatchSink =
      std::function<AccessVerdict(std::uint32_t placeAddress, std::uint32_t accessAddress,
                                  AccessKind kind, std::uint8_t value)>;

  VmBackend() = default;
  VmBackend(const VmBackend&) = delete;
  VmBackend& operator=(const VmBackend&) = delete;
  virtual ~VmBackend() = default;

  // Resets the emulated machine; time run ahead of the requests is dropped.
  virtual void reset() = 0;
  // Turns the machine into the separate audio unit of its sound hardware.
  virtual void becomeAudioUnit() = 0;
  // The audio-RAM sample the sound chip's channel plays.
  virtual std::uint16_t sampleAt(std::uint8_t channel) = 0;
  // Lets the hardware (timers, sound, video) run for `cycles` without
  // running guest code; time already run ahead is consumed first.
  virtual void advanceClock(std::uint64_t cycles) = 0;
  // The machine's clock, or none for a backend that does not describe it.
  virtual std::optional<BackendTiming> timing() const;

  // Copies an assembled routine into the routine arena, at `address` or the
  // first gap that fits; returns the address.
  virtual std::uint16_t placeRoutine(std::span<const std::uint8_t> bytes,
                                     std::optional<std::uint32_t> address) = 0;
  // Makes the machine run a game's own cartridge; returns the ROM it holds.
  virtual std::span<const std::uint8_t> hostCartridge(std::span<const std::uint8_t> image) = 0;
  // The state a boot ROM leaves a hosted cartridge's machine in.
  virtual void bootHostedRom() = 0;
  // Assembles a routine source for the routine arena (or the source's ORG).
  virtual AssembledRoutine assembleRoutine(std::string_view source) = 0;

  virtual std::uint8_t registerWidth(std::uint16_t id) const = 0;
  // True when the place is not empty and lies wholly inside the one directly
  // accessible memory it starts in.
  virtual bool classifyPlace(const Place& place) const = 0;
  // Copies entry `index` of the place; the buffer must be one entry long.
  virtual void readRegionEntry(const Place& place, std::uint32_t index,
                               std::span<std::uint8_t> destination) = 0;
  virtual void writeRegionEntry(const Place& place, std::uint32_t index,
                                std::span<const std::uint8_t> source) = 0;

  // A host call: beginCall, then setCallRegister or writeValue per argument,
  // then runCall, then readRegister or readValue for the result.
  virtual void beginCall(std::uint32_t entry) = 0;
  // The width is not used: the register's own width applies.
  virtual void setCallRegister(std::uint16_t id, std::uint64_t value, std::uint32_t width) = 0;
  // Stores `width` bytes of the value, least significant first.
  virtual void writeValue(std::uint32_t address, std::uint64_t value, std::uint32_t width) = 0;
  // Runs the prepared call until it returns or 1,000,000 instructions have
  // run; returns the instructions run.
  virtual std::uint64_t runCall() = 0;
  virtual std::uint64_t readRegister(std::uint16_t id) = 0;
  virtual std::uint64_t readValue(std::uint32_t address, std::uint32_t width) = 0;

  // Output rate and sample sink (taken over by the backend).
  virtual void setAudioOutput(std::uint32_t sampleRate, AudioSampleSink sink) = 0;
  // Points the CPU at an entry that never returns (a driver's main loop).
  virtual void startAt(std::uint16_t entry) = 0;
  // Runs guest code for `cycles`; returns the cycles run.
  virtual std::uint64_t runFor(std::uint64_t cycles) = 0;
  virtual bool hasButtons() const = 0;
  virtual void setButtons(std::uint8_t mask) = 0;

  // Builds and loads the engine's own cartridge image for a resident driver.
  virtual void configureResidentImage(std::span<const ResidentImagePart> parts,
                                      std::uint16_t mapper, std::uint32_t stackTop) = 0;
  // Calls an entry of the resident image; returns the cycles it took.
  virtual std::uint64_t callResident(std::uint16_t entry, std::span<const RegisterValue> values,
                                     std::uint64_t cycleBudget) = 0;
  // Calls a guest routine from inside a running machine (from an escape, for
  // example), runs `completion` while the routine's results are in place,
  // then restores the CPU registers.
  virtual void callInContext(std::uint32_t entry, std::span<const RegisterValue> values,
                             bool freshStack, std::uint64_t instructionBudget,
                             const std::function<void()>& completion) = 0;

  // An empty sink disables escapes.
  virtual void setEscapeSink(EscapeSink sink) = 0;
  virtual void addEscape(std::uint32_t address, bool patchReturn) = 0;
  virtual void removeEscape(std::uint32_t address) = 0;
  virtual void setRegister(std::uint16_t id, std::uint64_t value) = 0;

  // An empty sink disables watches.
  virtual void setWatchSink(WatchSink sink) = 0;
  virtual void addWatch(const Place& place, bool read, bool write) = 0;
  virtual void removeWatch(const Place& place, bool read, bool write) = 0;

  virtual void setFrameSink(FrameSink sink) = 0;
  virtual void setVideoEnabled(bool on) = 0;

  virtual bool keepsSaveData() const = 0;
  virtual std::uint64_t saveDataSize() const = 0;
  virtual std::vector<std::uint8_t> readSaveData() = 0;
  virtual void writeSaveData(std::span<const std::uint8_t> bytes) = 0;
  virtual std::string_view saveExtension() const = 0;
  // Whether the battery RAM changed since the last call; clears the flag.
  virtual bool saveDataChanged() = 0;

  virtual bool hasSaveStates() const = 0;
  virtual std::vector<std::uint8_t> saveState() = 0;
  // Restores a state made by saveState; false (and nothing changed) when the
  // bytes are refused.
  virtual bool loadState(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace travune::vm
