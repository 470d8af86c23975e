// The Game Boy backend's view of guest memory, its registers, host calls,
// escapes, watches and routine arena. The cartridges, time, output, save data
// and states are in game_boy_backend_image.cpp.

#include "engine/vm/game_boy_backend.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/vm/game_boy_backend_parking.hpp"
#include "engine/vm/sm83_assembler.hpp"

namespace travune::vm {

namespace {

// Formats a value as 0x followed by at least four upper-case hex digits for error messages, e.g.
// 0x160 prints as 0x0160.
std::string hex4(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// A half-open range [first, end) of the 16-bit address space and the core memory behind it; an
// address's offset in that memory is address - first.
struct Window {
  std::uint32_t first;
  std::uint32_t end;  // one past the last address
  GameBoyCoreBridge::Memory memory;
};

// The directly accessible memories at 0x8000 and above.
constexpr Window kHighWindows[] = {
    {0x8000, 0xA000, GameBoyCoreBridge::Memory::Vram},
    {0xC000, 0xE000, GameBoyCoreBridge::Memory::Wram},
    {0xFE00, 0xFEA0, GameBoyCoreBridge::Memory::Oam},
    {0xFF00, 0xFF80, GameBoyCoreBridge::Memory::Io},
    {0xFF80, 0xFFFF, GameBoyCoreBridge::Memory::Hram},
};

// Linear search of kHighWindows. Null for the gaps 0xA000-0xBFFF, 0xE000-0xFDFF and 0xFEA0-0xFEFF,
// and for 0xFFFF itself.
const Window* highWindowOf(std::uint32_t address) {
  for (const Window& window : kHighWindows) {
    if (address >= window.first && address < window.end) return &window;
  }
  return nullptr;
}

}  // namespace

// Boots the core on a zero-filled 32 KiB ROM and resets it, so memory and registers are usable
// before any cartridge is loaded. romSize_ takes the ROM size the core reports, which bounds the
// ROM checks in classifyPlace.
GameBoyBackend::GameBoyBackend(bool colour) : bridge_(std::make_unique<GameBoyCoreBridge>(colour)) {
  const std::vector<std::uint8_t> blank(0x8000, 0);
  bridge_->loadRom(blank);
  bridge_->reset();
  romSize_ = bridge_->directAccess(GameBoyCoreBridge::Memory::Rom).size();
}

GameBoyBackend::~GameBoyBackend() {
  // The sinks go before the core they are installed in.
  bridge_->setFrameSink({});
  bridge_->setWatchHooks({}, {});
  bridge_->setEscapeSink({});
}

// Only the two Game Boy platforms are accepted; the bool selects colour mode.
std::unique_ptr<VmBackend> makeGameBoyBackend(VMPlatform platform) {
  switch (platform) {
    case VMPlatform::GameBoy:
      return std::make_unique<GameBoyBackend>(false);
    case VMPlatform::GameBoyColor:
      return std::make_unique<GameBoyBackend>(true);
    default:
      throw std::invalid_argument(
          "makeGameBoyBackend: VMPlatform (" +
          std::to_string(static_cast<std::uint32_t>(platform)) +
          ") is not a Game Boy; this backend runs only GameBoy (0) and GameBoyColor (1).");
  }
}

// ---- Memory ----------------------------------------------------------------

std::uint8_t GameBoyBackend::registerWidth(std::uint16_t id) const {
  return registerIdWidth(id);
}

// Maps one entry of a place to a core memory and a byte offset. Bank 0 at 0x8000 and above goes
// through the high windows, other bank 0 addresses index ROM directly, and a banked address must
// lie in 0x4000-0x7FFF and lands at bank * 0x4000 + (address - 0x4000). Example: bank 3, address
// 0x4010, entry 2 of size 4 gives 8 + 0xC000 + 0x10 = 0xC018. Only the index is checked here;
// entryBytes checks the memory's end.
GameBoyBackend::Resolved GameBoyBackend::resolvePlace(const Place& place,
                                                      std::uint32_t index) const {
  if (index >= place.entryCount) {
    throw std::out_of_range("entry " + std::to_string(index) + " is past the " +
                            std::to_string(place.entryCount) + " this place declares");
  }
  // 64-bit, so index * entrySize cannot overflow before entryBytes compares it with the memory
  // size.
  const std::uint64_t base = std::uint64_t{index} * place.entrySize;
  const std::uint32_t a = guestAddress16(place.address);
  const std::uint32_t b = guestBank(place.address);
  if (b == 0 && a >= 0x8000) {
    const Window* window = highWindowOf(a);
    if (window == nullptr) {
      throw std::out_of_range("Game Boy address " + std::to_string(a) +
                              " is not in a directly-accessible region (ROM / WRAM / IO / HRAM)");
    }
    return {window->memory, base + (a - window->first)};
  }
  if (b == 0) return {GameBoyCoreBridge::Memory::Rom, base + a};
  if (a >= 0x4000 && a <= 0x7FFF) {
    return {GameBoyCoreBridge::Memory::Rom, base + std::uint64_t{b} * 0x4000 + (a - 0x4000)};
  }
  throw std::out_of_range("Game Boy address " + std::to_string(place.address) +
                          " names no cartridge byte");
}

std::span<std::uint8_t> GameBoyBackend::entryBytes(std::string_view operation, const Place& place,
                                                   std::uint32_t index) {
  const Resolved at = resolvePlace(place, index);
  const std::span<std::uint8_t> memory = bridge_->directAccess(at.memory);
  // The first test keeps the subtraction from wrapping, and subtracting rather than adding offset
  // + entrySize means a huge offset cannot overflow.
  if (at.offset > memory.size() || memory.size() - at.offset < place.entrySize) {
    throw std::out_of_range(std::string(operation) + ": entry " + std::to_string(index) +
                            " of the place at " + std::to_string(place.address) +
                            " runs past the end of the memory it starts in (" +
                            std::to_string(memory.size()) + " bytes).");
  }
  // The span aliases core memory: writing through it changes guest memory directly, as a plain
  // store that calls no watch hook.
  return memory.subspan(static_cast<std::size_t>(at.offset), place.entrySize);
}

std::span<std::uint8_t> GameBoyBackend::valueBytes(std::string_view operation,
                                                   std::uint32_t address, std::uint32_t width) {
  // Wider values would not fit the 64-bit value that readValue and writeValue carry.
  if (width < 1 || width > 8) {
    throw std::invalid_argument(std::string(operation) +
                                ": a value is 1 to 8 bytes wide, and this one is " +
                                std::to_string(width) + ".");
  }
  // A place of one entry of `width` bytes at index 0, so resolvePlace and the end check apply
  // unchanged.
  return entryBytes(operation, Place{address, width, 1}, 0);
}

// True when the whole place, entrySize * entryCount bytes, lies inside one directly accessible
// memory. It follows resolvePlace's mapping but answers false instead of throwing; e.g. 0x10 bytes
// at 0xFFF8 end at 0x10008, past Hram's end at 0xFFFF.
bool GameBoyBackend::classifyPlace(const Place& place) const {
  const std::uint64_t total = std::uint64_t{place.entrySize} * place.entryCount;
  // An empty place, with zero size or zero entries, is never classified.
  if (total == 0) return false;
  const std::uint64_t a = guestAddress16(place.address);
  const std::uint64_t b = guestBank(place.address);
  if (b == 0 && a >= 0x8000) {
    const Window* window = highWindowOf(static_cast<std::uint32_t>(a));
    return window != nullptr && a + total <= window->end;
  }
  if (b == 0) return a + total <= romSize_;
  if (a < 0x4000 || a > 0x7FFF) return false;
  return b * 0x4000 + (a - 0x4000) + total <= romSize_;
}

void GameBoyBackend::readRegionEntry(const Place& place, std::uint32_t index,
                                     std::span<std::uint8_t> destination) {
  if (destination.size() != place.entrySize) {
    throw std::invalid_argument(
        "readRegionEntry: the buffer holds " + std::to_string(destination.size()) +
        " bytes, and an entry of this place is " + std::to_string(place.entrySize) + ".");
  }
  const std::span<const std::uint8_t> bytes = entryBytes("readRegionEntry", place, index);
  std::copy(bytes.begin(), bytes.end(), destination.begin());
}

void GameBoyBackend::writeRegionEntry(const Place& place, std::uint32_t index,
                                      std::span<const std::uint8_t> source) {
  if (source.size() != place.entrySize) {
    throw std::invalid_argument(
        "writeRegionEntry: the buffer holds " + std::to_string(source.size()) +
        " bytes, and an entry of this place is " + std::to_string(place.entrySize) + ".");
  }
  const std::span<std::uint8_t> bytes = entryBytes("writeRegionEntry", place, index);
  std::copy(source.begin(), source.end(), bytes.begin());
}

// Little-endian: byte i takes bits 8i to 8i+7, so 0x1234 at width 2 stores 0x34 then 0x12. Bits
// above the width are dropped.
void GameBoyBackend::writeValue(std::uint32_t address, std::uint64_t value, std::uint32_t width) {
  const std::span<std::uint8_t> bytes = valueBytes("writeValue", address, width);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// The inverse of writeValue: the byte at the lowest address is the least significant.
std::uint64_t GameBoyBackend::readValue(std::uint32_t address, std::uint32_t width) {
  const std::span<const std::uint8_t> bytes = valueBytes("readValue", address, width);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

// ---- Registers and host calls ------------------------------------------------

void GameBoyBackend::beginCall(std::uint32_t entry) {
  // Only prepares the call. The registers go into callRegisters_ with SP at kCallStackTop and PC
  // at the entry's 16-bit address, and runCall applies them, so setCallRegister calls made in
  // between adjust them.
  callRegisters_ = RegisterSet{0, 0, 0, 0, kCallStackTop, guestAddress16(entry)};
  // The return address 0xFFFD on the call's stack.
  bridge_->writeUnwatched(kCallStackTop, 0xFD);
  bridge_->writeUnwatched(kCallStackTop + 1, 0xFF);
}

// The width argument is unused here.
void GameBoyBackend::setCallRegister(std::uint16_t id, std::uint64_t value, std::uint32_t) {
  setRegisterInSet(callRegisters_, id, value);
}

std::uint64_t GameBoyBackend::readRegister(std::uint16_t id) {
  return registerInSet(bridge_->registers(), id);
}

// Read-modify-write of the live register set, so every other register keeps its value.
void GameBoyBackend::setRegister(std::uint16_t id, std::uint64_t value) {
  RegisterSet set = bridge_->registers();
  setRegisterInSet(set, id, value);
  bridge_->setRegisters(set);
}

// Unlike runCall, this changes the live registers for good and clears timeCarry_, so the guest
// resumes from the new entry.
void GameBoyBackend::startAt(std::uint16_t entry) {
  bridge_->setRegisters(RegisterSet{0, 0, 0, 0, kCallStackTop, entry});
  bridge_->clearWait();
  timeCarry_ = 0;
}

std::uint64_t GameBoyBackend::runCall() {
  // The call's registers replace the guest's whole, so any wait of the
  // guest's (HALT, STOP) ends with them.
  bridge_->setRegisters(callRegisters_);
  bridge_->clearWait();
  // EngineCallScope holds engineCallDepth_ for the whole run; callInContext reads that depth to
  // keep nested calls off this call's stack.
  EngineCallScope call(engineCallDepth_);
  ParkingBytes parking(*bridge_);
  // kCallInstructionBudget caps how long the routine may run; the result is whatever
  // runUntilLanding reports.
  return bridge_->runUntilLanding(kLanding, kCallInstructionBudget);
}

void GameBoyBackend::callInContext(std::uint32_t entry, std::span<const RegisterValue> values,
                                   bool freshStack, std::uint64_t instructionBudget,
                                   const std::function<void()>& completion) {
  // Addresses above 0xFFFF carry a bank. This method never switches banks, so it refuses unless
  // the routine's bank is the one already mapped.
  if (entry > 0xFFFF) {
    const std::uint32_t bank = guestBank(entry);
    const std::uint32_t mapped = bridge_->romBank();
    if (bank != mapped) {
      throw std::logic_error("this routine is in ROM bank " + std::to_string(bank) + ", and bank " +
                             std::to_string(mapped) +
                             " is the one mapped; the guest's own code selects the bank it calls "
                             "into");
    }
  }
  // saved is the guest's live state; work starts as a copy of it with the caller's register values
  // laid over it.
  const RegisterSet saved = bridge_->registers();
  RegisterSet work = saved;
  for (const RegisterValue& value : values) setRegisterInSet(work, value.id, value.value);
  // A fresh stack at 0xDFFA would overwrite a host call's own stack (it
  // starts at 0xDFFC), so inside one the nested call goes below the live SP.
  const bool fresh = freshStack && engineCallDepth_ == 0;
  // In the nested case the call uses the two bytes below the live SP, so the guest's stack
  // contents survive. Example: saved SP 0xDFF0 gives SP 0xDFEE, with 0xFD at 0xDFEE and 0xFF at
  // 0xDFEF, which is the return address 0xFFFD read little-endian.
  const std::uint16_t sp = fresh ? kFreshNestedStack : static_cast<std::uint16_t>(saved.sp - 2);
  bridge_->writeUnwatched(static_cast<std::uint16_t>(sp + 1), 0xFF);
  bridge_->writeUnwatched(sp, 0xFD);
  work.sp = sp;
  work.pc = guestAddress16(entry);

  // The guest's registers and its wait come back on every way out, after
  // the completion has read the routine's results.
  RestoredCpu restore(*bridge_);
  EngineCallScope call(engineCallDepth_);
  bridge_->setRegisters(work);
  bridge_->clearWait();
  // The caller's budget applies here rather than runCall's fixed one. Nothing is returned, so
  // results are read through the completion while the routine's registers are still live.
  bridge_->runCallFrame(kLanding, instructionBudget);
  if (completion) completion();
}

// ---- Escapes -----------------------------------------------------------------

void GameBoyBackend::setEscapeSink(EscapeSink sink) {
  // The sink is kept in a shared_ptr so dispatchEscape can hold its own copy during a call. The
  // bridge gets a forwarding lambda only while a sink is set and an empty function otherwise.
  escapeSink_ = sink ? std::make_shared<const EscapeSink>(std::move(sink)) : nullptr;
  if (escapeSink_) {
    bridge_->setEscapeSink([this](std::uint16_t pc) { dispatchEscape(pc); });
  } else {
    bridge_->setEscapeSink({});
  }
}

// Adds an execution hook at the escape's 16-bit PC; a repeat of the same full address does
// nothing. With patchReturn the byte there is saved and replaced by RET, so a call to that address
// returns at once, and removeEscape restores the byte.
void GameBoyBackend::addEscape(std::uint32_t address, bool patchReturn) {
  if (guestAddress16(address) == kLanding) {
    throw std::invalid_argument("escape address " + std::to_string(address) +
                                " is where this machine lands when a routine returns; it cannot "
                                "be escaped");
  }
  for (const EscapeEntry& escape : escapes_) {
    if (escape.address == address) return;
  }
  EscapeEntry escape;
  escape.address = address;
  escape.pc = guestAddress16(address);
  escape.bank = guestBank(address);
  escape.banked = address > 0xFFFF;
  // Reserving before the ROM is patched means the push_back below needs no allocation once the
  // byte has been changed.
  escapes_.reserve(escapes_.size() + 1);
  if (patchReturn) {
    // entryBytes resolves the bank, so a banked escape patches the cartridge byte in its own bank,
    // not in the bank currently mapped.
    const std::span<std::uint8_t> byte = entryBytes("addEscape", Place{address, 1, 1}, 0);
    escape.displaced = byte[0];
    escape.patched = true;
    byte[0] = 0xC9;  // RET: the escape stands in for a routine
  }
  escapes_.push_back(escape);
  // Escapes in different banks may share one PC; the hook is per PC, and dispatchEscape tells them
  // apart by bank.
  bridge_->addExecHook(escape.pc);
}

void GameBoyBackend::removeEscape(std::uint32_t address) {
  const auto it = std::find_if(escapes_.begin(), escapes_.end(),
                               [&](const EscapeEntry& e) { return e.address == address; });
  if (it == escapes_.end()) return;
  // Copied because erase destroys the element the iterator refers to.
  const EscapeEntry escape = *it;
  if (escape.patched) {
    entryBytes("removeEscape", Place{address, 1, 1}, 0)[0] = escape.displaced;
  }
  escapes_.erase(it);
  // The hook belongs to the 16-bit PC, so it stays while any remaining escape, such as one in
  // another bank, uses the same PC.
  const bool pcStillUsed = std::any_of(escapes_.begin(), escapes_.end(),
                                       [&](const EscapeEntry& e) { return e.pc == escape.pc; });
  if (!pcStillUsed) bridge_->removeExecHook(escape.pc);
}

// Called from the core's hook at pc. The first escape whose PC matches, and whose bank matches the
// mapped ROM bank when it is banked, is reported by its full address. When nothing matches, for
// instance another bank's code running at that PC, nothing happens.
void GameBoyBackend::dispatchEscape(std::uint16_t pc) {
  // Held for the call, so a sink that replaces itself finishes safely.
  const std::shared_ptr<const EscapeSink> sink = escapeSink_;
  if (!sink) return;
  const std::uint32_t bank = bridge_->romBank();
  for (const EscapeEntry& escape : escapes_) {
    if (escape.pc == pc && (!escape.banked || escape.bank == bank)) {
      // Copied before the call, since the sink may add or remove escapes and invalidate the entry.
      const std::uint32_t address = escape.address;
      (*sink)(address);
      return;
    }
  }
}

// ---- Watches -----------------------------------------------------------------

void GameBoyBackend::setWatchSink(WatchSink sink) {
  // As with escapes, the sink is shared so findWatch can hold it. Without a sink both hooks are
  // removed from the core.
  watchSink_ = sink ? std::make_shared<const WatchSink>(std::move(sink)) : nullptr;
  if (!watchSink_) {
    bridge_->setWatchHooks({}, {});
    return;
  }
  bridge_->setWatchHooks(
      [this](std::uint16_t address, std::uint8_t value) -> std::uint8_t {
        const AccessVerdict verdict = findWatch(address, AccessKind::Read, value);
        return verdict.action == AccessVerdict::Replace ? verdict.replacement : value;
      },
      [this](std::uint16_t address, std::uint8_t value, std::uint8_t& replacement) -> std::uint8_t {
        const AccessVerdict verdict = findWatch(address, AccessKind::Write, value);
        if (verdict.action == AccessVerdict::Block) return AccessVerdict::Block;
        if (verdict.action == AccessVerdict::Replace) {
          replacement = verdict.replacement;
          return AccessVerdict::Replace;
        }
        return AccessVerdict::Allow;
      });
}

// Watches a place's bytes in the 16-bit space. A bank-qualified place must stay inside
// 0x4000-0x7FFF; e.g. bank 2 at 0x7FF0 for 0x20 bytes ends at 0x8010 and throws. A place already
// watched with the same address and length is left unchanged, even if the read and write flags
// differ.
void GameBoyBackend::addWatch(const Place& place, bool read, bool write) {
  if (!read && !write) return;
  const std::uint64_t total = std::uint64_t{place.entrySize} * place.entryCount;
  const std::uint32_t a = guestAddress16(place.address);
  const std::uint32_t b = guestBank(place.address);
  // total is 64-bit, so a huge count cannot wrap past the test; 0xFFF0 for 0x10 bytes ends exactly
  // at 0x10000 and is accepted.
  if (total == 0 || a + total > 0x10000) {
    throw std::invalid_argument(
        "a watched place must fit the machine's 16-bit address space; this one runs from " +
        std::to_string(a) + " for " + std::to_string(total) + " bytes");
  }
  if (b != 0 && (a < 0x4000 || a + total > 0x8000)) {
    throw std::invalid_argument(
        "a bank-qualified watched place must lie in the switchable window 0x4000-0x7FFF, where "
        "its bank is what the CPU sees; this one runs from " +
        std::to_string(a) + " for " + std::to_string(total) + " bytes");
  }
  for (const WatchEntry& watch : watches_) {
    if (watch.placeAddress == place.address && watch.length == total) return;
  }
  WatchEntry watch;
  watch.placeAddress = place.address;
  watch.start = static_cast<std::uint16_t>(a);
  watch.length = static_cast<std::uint32_t>(total);
  watch.bank = b;
  watch.banked = b != 0;
  watch.read = read;
  watch.write = write;
  watches_.push_back(watch);
  // Arming is per 16-bit address and carries no bank, so for a banked watch findWatch filters by
  // the mapped bank when a hook fires.
  for (std::uint32_t i = 0; i < watch.length; ++i) {
    const auto address = static_cast<std::uint16_t>(a + i);
    if (read) bridge_->armWatch(AccessKind::Read, address);
    if (write) bridge_->armWatch(AccessKind::Write, address);
  }
}

// Finds the watch by address and length alone, as addWatch does, and erases it whatever flags are
// passed. An address is disarmed for a kind only when the caller asked for that kind, the removed
// watch had it, and no remaining watch covering the address still wants it.
void GameBoyBackend::removeWatch(const Place& place, bool read, bool write) {
  const std::uint64_t total = std::uint64_t{place.entrySize} * place.entryCount;
  const auto it = std::find_if(watches_.begin(), watches_.end(), [&](const WatchEntry& w) {
    return w.placeAddress == place.address && w.length == total;
  });
  if (it == watches_.end()) return;
  const WatchEntry removed = *it;
  watches_.erase(it);
  for (std::uint32_t i = 0; i < removed.length; ++i) {
    const auto address = static_cast<std::uint16_t>(removed.start + i);
    bool stillRead = false;
    bool stillWritten = false;
    for (const WatchEntry& other : watches_) {
      // Testing the offset from start avoids forming start + length, which can reach 0x10000.
      if (address >= other.start && std::uint32_t{address} - other.start < other.length) {
        stillRead = stillRead || other.read;
        stillWritten = stillWritten || other.write;
      }
    }
    if (read && removed.read && !stillRead) bridge_->disarmWatch(AccessKind::Read, address);
    if (write && removed.write && !stillWritten) bridge_->disarmWatch(AccessKind::Write, address);
  }
}

// Answers with the first watch in insertion order that covers the address for this kind, and whose
// bank matches the mapped ROM bank when it is banked; later overlapping watches are not consulted.
// An empty verdict comes back when no watch applies or no sink is set.
AccessVerdict GameBoyBackend::findWatch(std::uint16_t address, AccessKind kind,
                                        std::uint8_t value) {
  // Held for the call, so a sink that replaces itself finishes safely.
  const std::shared_ptr<const WatchSink> sink = watchSink_;
  if (!sink) return {};
  const std::uint32_t bank = bridge_->romBank();
  for (const WatchEntry& watch : watches_) {
    const bool covers =
        address >= watch.start && std::uint32_t{address} - watch.start < watch.length;
    const bool wanted = kind == AccessKind::Read ? watch.read : watch.write;
    if (!covers || !wanted || (watch.banked && watch.bank != bank)) continue;
    const std::uint32_t placeAddress = watch.placeAddress;
    // Banked accesses are reported with the bank above bit 16, e.g. bank 3 at 0x4123 becomes
    // 0x34123.
    const std::uint32_t accessAddress = watch.banked ? (watch.bank << 16 | address) : address;
    return (*sink)(placeAddress, accessAddress, kind, value);
  }
  return {};
}

// ---- Routine arena -------------------------------------------------------------

std::optional<std::uint16_t> GameBoyBackend::allocateArena(std::size_t length) const {
  // Sorts a copy, since the method is const and placements_ keeps insertion order.
  std::vector<RoutinePlacement> sorted = placements_;
  std::sort(sorted.begin(), sorted.end(),
            [](const RoutinePlacement& x, const RoutinePlacement& y) { return x.start < y.start; });
  std::size_t cursor = kArenaStart;
  for (const RoutinePlacement& placement : sorted) {
    if (placement.start >= cursor + length) break;
    cursor = std::size_t{placement.start} + placement.length;
  }
  // The cursor ends either at the first gap large enough or after the last routine passed; either
  // way the request must end by kArenaEnd.
  if (cursor + length > kArenaEnd) return std::nullopt;
  return static_cast<std::uint16_t>(cursor);
}

// With an address, the routine goes exactly there after the arena bounds and an overlap check.
// Without one, allocateArena picks the first gap. The bytes are then copied into core ROM and
// recorded in placements_, which later allocations and overlap checks respect.
std::uint16_t GameBoyBackend::placeRoutine(std::span<const std::uint8_t> bytes,
                                           std::optional<std::uint32_t> address) {
  if (hosted_) {
    throw std::logic_error(
        "this VM hosts a game's own cartridge, which has no arena to place a routine into; call "
        "the hosted image's existing entries instead of injecting new code");
  }
  std::uint16_t at = 0;
  if (address) {
    const std::uint64_t start = *address;
    if (start < kArenaStart || start + bytes.size() > kArenaEnd) {
      throw std::invalid_argument("a routine assembled for " + hex4(*address) +
                                  " cannot be placed: the arena is 0x0160-0x01FF");
    }
    for (const RoutinePlacement& placement : placements_) {
      // Half-open ranges overlap when each starts before the other ends, so a routine may end
      // exactly where another begins.
      if (start < std::uint64_t{placement.start} + placement.length &&
          placement.start < start + bytes.size()) {
        throw std::invalid_argument("a routine at " + hex4(*address) +
                                    " would overlap the routine placed at " +
                                    hex4(placement.start));
      }
    }
    at = static_cast<std::uint16_t>(start);
  } else {
    const std::optional<std::uint16_t> fit = allocateArena(bytes.size());
    if (!fit) {
      throw std::runtime_error(
          "Game Boy routine arena exhausted (the boot-safe window 0x0160-0x01FF holds the "
          "registered routines; this one does not fit)");
    }
    at = *fit;
  }
  const std::span<std::uint8_t> rom = bridge_->directAccess(GameBoyCoreBridge::Memory::Rom);
  std::copy(bytes.begin(), bytes.end(), rom.begin() + at);
  placements_.push_back({at, static_cast<std::uint16_t>(bytes.size())});
  return at;
}

// Gives the assembler a copy of the current placements and a callback into allocateArena, so a
// source is fitted around the routines already placed. Both are const, so this call records no
// placement.
AssembledRoutine GameBoyBackend::assembleRoutine(std::string_view source) {
  std::vector<ArenaPlacement> placed;
  placed.reserve(placements_.size());
  for (const RoutinePlacement& placement : placements_) {
    placed.push_back({placement.start, placement.length});
  }
  return Sm83Assembler::assembleForArena(
      source, placed, [this](std::size_t length) -> std::optional<std::uint32_t> {
        const std::optional<std::uint16_t> fit = allocateArena(length);
        if (!fit) return std::nullopt;
        return *fit;
      });
}

}  // namespace travune::vm
