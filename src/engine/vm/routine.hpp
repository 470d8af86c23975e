#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace travune {

// Where one argument or the result of a routine lives.
struct BindingLocation {
  // False for a CPU register, true for guest memory.
  bool memory = false;
  // A register id of the backend (low 16 bits), or a guest address (ROM
  // bank in bits 16-31).
  std::uint32_t location = 0;
};

// How a routine runs.
enum class Throttle : std::uint32_t {
  UntilReturn = 0,    // called, runs to its return
  HardwareSpeed = 1,  // driven at the hardware's speed; never returns
};

// The instruction set a routine is written for.
enum class Isa : std::uint8_t {
  Sm83 = 0,
  W65816 = 1,
  Spc700 = 2,
};

// The name of an instruction set in messages: "SM83", "65816", "SPC700", or
// "an ISA this build does not name".
std::string_view isaName(Isa isa);

enum class RoutineReturn : std::uint8_t {
  Ordinary = 0,  // the instruction set's ordinary return
  Long = 1,      // a long return (65816)
};

// How a routine's arguments and result bind to the machine.
struct RoutineBinding {
  // One per argument of the routine's signature, in argument order.
  std::vector<BindingLocation> inputs;
  std::optional<BindingLocation> output;
  Throttle throttle = Throttle::UntilReturn;
  // Offset of the entry point within the routine's bytes.
  std::uint32_t entryOffset = 0;
  Isa isa = Isa::Sm83;
  RoutineReturn returns = RoutineReturn::Ordinary;
};

// One row of a machine's routine table; its position is the routine index.
struct ResolvedRoutine {
  // The address the bytes were placed at plus the entry offset; bit 31 set
  // for a long return.
  std::uint32_t entryWord = 0;
  std::vector<BindingLocation> inputs;
  std::vector<std::uint32_t> argumentWidths;
  BindingLocation output;
  bool hasOutput = false;
  std::uint32_t returnWidth = 0;
  Throttle throttle = Throttle::UntilReturn;
};

// One argument of a call: a value and its width in bytes.
struct CallValue {
  std::uint64_t value = 0;
  std::uint32_t width = 0;
};

// How a routine name is found: 0 (Embed) takes the bytes baked into the
// program, 1 reads the source from disk. Absent means Embed.
inline constexpr std::uint8_t kStorageEmbed = 0;
inline constexpr std::uint8_t kStorageDisk = 1;

// The only routing this build runs: one instance of a routine per machine.
inline constexpr std::uint32_t kSingleInstanceRouting = 1;

}  // namespace travune
