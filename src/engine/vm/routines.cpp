// Routines on a machine: finding one by name (baked bytes or a source under
// the asset root), checking its binding, placing it, and calling it.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/asset_root.hpp"
#include "engine/baked_registry.hpp"
#include "engine/vm/vm.hpp"
#include "engine/vm/vm_impl.hpp"

namespace travune {

// An enumerator value outside the three named ones falls past the switch to the generic name.
std::string_view isaName(Isa isa) {
  switch (isa) {
    case Isa::Sm83:
      return "SM83";
    case Isa::W65816:
      return "65816";
    case Isa::Spc700:
      return "SPC700";
  }
  return "an ISA this build does not name";
}

namespace {

// Checks that a location can hold a value `width` bytes wide; `subject` and
// `index` begin every message ("argument 1", "return value 0").
void checkLocation(const vm::VmBackend& backend, const BindingLocation& location,
                   std::uint32_t width, std::string_view subject, std::uint64_t index) {
  const std::string beginning = std::string(subject) + " " + std::to_string(index);
  if (!location.memory) {
    // Only the low 16 bits of a register location are the id; a backend width of 0 marks an id the
    // system lacks.
    const auto id = static_cast<std::uint16_t>(location.location & 0xFFFF);
    const std::uint32_t registerWidth = backend.registerWidth(id);
    if (registerWidth == 0) {
      throw std::invalid_argument(beginning + ": register id " + std::to_string(id) +
                                  " is not a register on this system");
    }
    if (registerWidth != width) {
      throw std::invalid_argument(beginning + ": a " + std::to_string(8ull * width) +
                                  "-bit value cannot bind to a " +
                                  std::to_string(8ull * registerWidth) + "-bit register");
    }
    return;
  }
  // A memory location is checked only as a one-byte place at its first address, whatever the
  // value's width.
  if (!backend.classifyPlace(vm::Place{location.location, 1, 1})) {
    throw std::invalid_argument(beginning + ": address " + std::to_string(location.location) +
                                " is not directly accessible on this system");
  }
}

}  // namespace

std::uint64_t Vm::loadRoutine(std::string_view name, const RoutineBinding& binding,
                              std::optional<std::uint8_t> storagePolicy, std::uint32_t returnWidth,
                              std::span<const std::uint32_t> argumentWidths,
                              std::uint32_t routing) {
  // With no policy or with Embed, the baked bytes are tried first; when none are baked for the
  // name it warns and falls through to the disk source, which the Disk policy reaches directly.
  if (!storagePolicy || *storagePolicy == kStorageEmbed) {
    const std::span<const std::uint8_t> baked = bakedRoutineBytes(name);
    if (!baked.empty()) {
      return installRoutine(baked, binding, argumentWidths, returnWidth, routing,
                            bakedRoutineOrigin(name));
    }
    warnEmbedFallback("routine", name);
  }
  // A name that is an absolute path stands alone.
  const std::filesystem::path path = assetRoot() / std::filesystem::path(name);
  // The whole file is read in binary mode into one string, assembled by the backend, and installed
  // at the origin the assembler reports.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("VM: cannot open routine .asm file: " + path.string());
  }
  const std::string source((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  const vm::AssembledRoutine assembled = backend().assembleRoutine(source);
  return installRoutine(assembled.bytes, binding, argumentWidths, returnWidth, routing,
                        assembled.origin);
}

std::uint64_t Vm::installRoutine(std::span<const std::uint8_t> bytes, const RoutineBinding& binding,
                                 std::span<const std::uint32_t> argumentWidths,
                                 std::uint32_t returnWidth, std::uint32_t routing,
                                 std::optional<std::uint32_t> origin) {
  // Any routing value other than 1 is refused before anything else is checked.
  if (routing != kSingleInstanceRouting) {
    throw std::logic_error("multi-instance routing (anti-channel-stealing audio) is not built yet");
  }
  // A SNES machine runs 65816 and every other platform SM83, so an Spc700 binding never matches.
  const Isa machineIsa = impl_->platform == VMPlatform::Snes ? Isa::W65816 : Isa::Sm83;
  if (binding.isa != machineIsa) {
    throw std::invalid_argument("RoutineBinding.isa names " + std::string(isaName(binding.isa)) +
                                ", and this machine's CPU runs " +
                                std::string(isaName(machineIsa)));
  }
  // A long return is allowed only for a 65816 routine that actually returns, not a HardwareSpeed
  // one.
  if (binding.returns == RoutineReturn::Long) {
    if (binding.isa != Isa::W65816) {
      throw std::invalid_argument("RoutineBinding.returns names Long, and the " +
                                  std::string(isaName(binding.isa)) + " has one return");
    }
    if (binding.throttle == Throttle::HardwareSpeed) {
      throw std::invalid_argument(
          "RoutineBinding.returns names Long for a Throttle::HardwareSpeed routine, which is "
          "driven and never returns");
    }
  }
  // Example: a signature with widths {1, 2} needs exactly two inputs, and input i is then checked
  // against width i.
  if (binding.inputs.size() != argumentWidths.size()) {
    throw std::invalid_argument("RoutineBinding.inputs has " +
                                std::to_string(binding.inputs.size()) +
                                " entries but the routine signature has " +
                                std::to_string(argumentWidths.size()) + " argument(s)");
  }
  const vm::VmBackend& machine = *impl_->backend;
  for (std::size_t i = 0; i < binding.inputs.size(); ++i) {
    checkLocation(machine, binding.inputs[i], argumentWidths[i], "argument", i);
  }
  // A returnWidth of 0 means a void routine, which must not bind an output; any other width needs
  // an output that can hold it.
  if (returnWidth != 0) {
    if (!binding.output) {
      throw std::invalid_argument("a value-returning routine signature requires binding.output");
    }
    checkLocation(machine, *binding.output, returnWidth, "return value", 0);
  } else if (binding.output) {
    throw std::invalid_argument("a void routine signature cannot bind an output location");
  }
  // entryOffset must fall inside the bytes, so an empty routine is refused first.
  if (bytes.empty()) throw std::invalid_argument("routine has no bytes");
  if (binding.entryOffset >= bytes.size()) {
    throw std::invalid_argument("entryOffset is past the end of the routine bytes");
  }

  ResolvedRoutine row;
  row.inputs = binding.inputs;
  row.argumentWidths.assign(argumentWidths.begin(), argumentWidths.end());
  row.hasOutput = binding.output.has_value();
  if (row.hasOutput) row.output = *binding.output;
  row.returnWidth = returnWidth;
  row.throttle = binding.throttle;
  // The row is built before the bytes are placed, so nothing can fail
  // between placing them and appending it.
  impl_->routines.reserve(impl_->routines.size() + 1);
  const std::uint16_t address = impl_->backend->placeRoutine(bytes, origin);
  // Example: bytes placed at 0x4000 with entryOffset 3 give entryWord 0x4003; a Long return sets
  // bit 31, giving 0x80004003.
  row.entryWord = address + binding.entryOffset;
  if (binding.returns == RoutineReturn::Long) row.entryWord |= 0x80000000u;
  impl_->routines.push_back(std::move(row));
  // The returned index is the row's position, the value invoke and routine take.
  return impl_->routines.size() - 1;
}

std::vector<std::uint8_t> Vm::assemble(std::string_view source) {
  return backend().assembleRoutine(source).bytes;
}

std::uint64_t Vm::invoke(std::uint64_t index, std::span<const CallValue> arguments) {
  // The index must be one installRoutine returned; routine() is the lookup that checks its range.
  const ResolvedRoutine& row = impl_->routines[index];
  vm::VmBackend& machine = *impl_->backend;
  // The call is begun with the entry word, long-return bit included, before any argument is
  // placed.
  machine.beginCall(row.entryWord);
  // Arguments past the bound inputs are ignored, and inputs with no argument are left untouched.
  const std::size_t count = std::min(arguments.size(), row.inputs.size());
  for (std::size_t i = 0; i < count; ++i) {
    const BindingLocation& input = row.inputs[i];
    if (input.memory) {
      // Each argument is written at its own width, not the width recorded in the row.
      machine.writeValue(input.location, arguments[i].value, arguments[i].width);
    } else {
      machine.setCallRegister(static_cast<std::uint16_t>(input.location & 0xFFFF),
                              arguments[i].value, arguments[i].width);
    }
  }
  machine.runCall();
  // A void routine returns 0; otherwise the result is read from memory at returnWidth bytes, or
  // from the register, whose read takes no width.
  if (!row.hasOutput) return 0;
  if (row.output.memory) return machine.readValue(row.output.location, row.returnWidth);
  return machine.readRegister(static_cast<std::uint16_t>(row.output.location & 0xFFFF));
}

const ResolvedRoutine& Vm::routine(std::uint64_t index) const {
  // at() throws std::out_of_range for an index past the table.
  return impl_->routines.at(index);
}

std::uint64_t Vm::routineCount() const {
  // The count is also the index the next installed routine will get.
  return impl_->routines.size();
}

}  // namespace travune
