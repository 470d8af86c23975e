#include "engine/vm/vm_backend.hpp"

namespace travune::vm {

// Relies on the enum order: ids up to kRegL are byte registers, ids up to kRegPC are pairs.
std::uint8_t registerIdWidth(std::uint16_t id) {
  if (id <= kRegL) return 1;
  if (id <= kRegPC) return 2;
  return 0;
}

namespace {

std::uint16_t* pairOf(RegisterSet& set, std::uint16_t id) {
  switch (id) {
    case kRegA:
    case kRegF:
    case kRegAF:
      return &set.af;
    case kRegB:
    case kRegC:
    case kRegBC:
      return &set.bc;
    case kRegD:
    case kRegE:
    case kRegDE:
      return &set.de;
    case kRegH:
    case kRegL:
    case kRegHL:
      return &set.hl;
    case kRegSP:
      return &set.sp;
    case kRegPC:
      return &set.pc;
    default:
      return nullptr;
  }
}

// The first-named register of a pair (A, B, D, H) has an even id.
bool isHighByte(std::uint16_t id) {
  // With A=0, B=2, D=4 and H=6, an even byte id is the high half of its pair.
  return id <= kRegL && id % 2 == 0;
}

}  // namespace

std::uint64_t registerInSet(const RegisterSet& set, std::uint16_t id) {
  // pairOf takes a non-const set, so it works on a local copy.
  RegisterSet copy = set;
  const std::uint16_t* pair = pairOf(copy, id);
  if (pair == nullptr) return 0;
  if (registerIdWidth(id) == 2) return *pair;
  // With hl at 0x1234, H (6, even) gives 0x12 and L (7) gives 0x34.
  return isHighByte(id) ? *pair >> 8 : *pair & 0xFF;
}

void setRegisterInSet(RegisterSet& set, std::uint16_t id, std::uint64_t value) {
  std::uint16_t* pair = pairOf(set, id);
  if (pair == nullptr) return;
  // A byte write masks out only its own half: setting A to 0x5A in af 0x12B0 gives 0x5AB0.
  if (registerIdWidth(id) == 2) {
    *pair = static_cast<std::uint16_t>(value);
  } else if (isHighByte(id)) {
    *pair = static_cast<std::uint16_t>((*pair & 0x00FF) | (value & 0xFF) << 8);
  } else {
    *pair = static_cast<std::uint16_t>((*pair & 0xFF00) | (value & 0xFF));
  }
}

// The base answer is no timing; a backend that describes its clock overrides this.
std::optional<BackendTiming> VmBackend::timing() const {
  return std::nullopt;
}

}  // namespace travune::vm
