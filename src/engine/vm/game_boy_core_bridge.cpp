/*
 * Wraps a `gb::Core` for the Game Boy backend: register and wait access, direct memory views,
 * battery and save-state bytes, and loops that step the core under a budget. Each loop pushes a
 * `Run` record onto a chain through `run_`, so only the innermost run sees executed pcs, and
 * `finishedRunTicks_` lets a loop tell its own ticks from those of runs nested in its steps. Any
 * change to runs, escape pcs, sinks, hooks or armed bits calls `updateExecutionHook` or
 * `updateMemoryCallbacks`, which install or remove the core's callbacks to match. Save states are
 * the extra block followed by the machine state.
 */
#include "engine/vm/game_boy_core_bridge.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace travune::vm {

namespace {

// The longest instruction (a taken CALL) lasts 24 cycles, 48 ticks; a run
// that counts instructions also stops after this many ticks of its own per
// instruction of its budget, so a CPU that waits (HALT, STOP) cannot hold it.
constexpr std::uint64_t kTicksPerInstructionBound = 48;
// One bit for each of the 65,536 bus addresses, so each bitmap is 8,192 bytes.
constexpr std::size_t kWatchBitBytes = 0x10000 / 8;

// Clamps to the largest value instead of wrapping: for a = 2^59 and b = 48, max / a is 31, which
// is less than 48, so the result is the maximum and a tick limit never wraps to a small number.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

// Any value outside the named cases falls through to `Hram`.
gb::MemoryRegion coreRegion(GameBoyCoreBridge::Memory memory) {
  switch (memory) {
    case GameBoyCoreBridge::Memory::Rom:
      return gb::MemoryRegion::Rom;
    case GameBoyCoreBridge::Memory::Vram:
      return gb::MemoryRegion::Vram;
    case GameBoyCoreBridge::Memory::Wram:
      return gb::MemoryRegion::Wram;
    case GameBoyCoreBridge::Memory::Oam:
      return gb::MemoryRegion::Oam;
    case GameBoyCoreBridge::Memory::Io:
      return gb::MemoryRegion::Io;
    case GameBoyCoreBridge::Memory::Hram:
    default:
      return gb::MemoryRegion::Hram;
  }
}

// Puts red in the lowest byte and alpha 0xFF in the highest: (0x10, 0x20, 0x30) gives 0xFF302010.
std::uint32_t encodeRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | std::uint32_t{b} << 16 | std::uint32_t{g} << 8 | r;
}

}  // namespace

// Makes a run the innermost one for its lifetime, and on every way out
// (an exception from a sink included) hands the core back to the run around
// it, with the callbacks that run needs.
class GameBoyCoreBridge::RunScope {
 public:
  // Links this run in front of the current innermost one and remembers `finishedRunTicks_` as it
  // stood, so the destructor can replace what nested runs added.
  RunScope(GameBoyCoreBridge& bridge, Run& run)
      : bridge_(bridge), run_(run), finishedBefore_(bridge.finishedRunTicks_) {
    run_.enclosing = bridge_.run_;
    bridge_.run_ = &run_;
    bridge_.updateExecutionHook();
  }
  ~RunScope() {
    bridge_.run_ = run_.enclosing;
    // The runs nested in this one are part of its ticks: replace their
    // contribution with this run's total.
    bridge_.finishedRunTicks_ = finishedBefore_ + ticks;
    // The enclosing run may be `Plain` or there may be none, so the execution callback can be
    // removed here when no escape needs it.
    bridge_.updateExecutionHook();
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  // Every tick of this run's steps, including ticks taken by runs nested inside them; the loops
  // add to it.
  std::uint64_t ticks = 0;

 private:
  GameBoyCoreBridge& bridge_;
  Run& run_;
  std::uint64_t finishedBefore_;
};

// Sets the access guard while the bridge itself writes through the bus, and
// puts the previous value back on every way out.
class GameBoyCoreBridge::AccessGuard {
 public:
  // Saving the previous value lets guards nest: an inner guard's exit leaves the flag set for the
  // outer one.
  explicit AccessGuard(GameBoyCoreBridge& bridge)
      : bridge_(bridge), previous_(bridge.accessGuard_) {
    bridge_.accessGuard_ = true;
  }
  ~AccessGuard() { bridge_.accessGuard_ = previous_; }
  AccessGuard(const AccessGuard&) = delete;
  AccessGuard& operator=(const AccessGuard&) = delete;

 private:
  GameBoyCoreBridge& bridge_;
  bool previous_;
};

GameBoyCoreBridge::GameBoyCoreBridge(bool colour)
    : core_(colour ? gb::Model::Colour : gb::Model::Dmg), colour_(colour) {
  // Frames are rendered only after `setVideo(true)`.
  core_.setRenderingDisabled(true);
}

GameBoyCoreBridge::~GameBoyCoreBridge() = default;

void GameBoyCoreBridge::loadRom(std::span<const std::uint8_t> image) {
  core_.loadRom(image);
}

void GameBoyCoreBridge::reset() {
  core_.reset();
}

RegisterSet GameBoyCoreBridge::registers() {
  const gb::Registers& r = core_.registers();
  // In the order `af`, `bc`, `de`, `hl`, `sp`, `pc`.
  return {r.af(), r.bc(), r.de(), r.hl(), r.sp, r.pc};
}

void GameBoyCoreBridge::setRegisters(const RegisterSet& set) {
  gb::Registers& r = core_.registers();
  // Whole bytes, as the register block holds them.
  r.a = static_cast<std::uint8_t>(set.af >> 8);
  r.f = static_cast<std::uint8_t>(set.af);
  r.b = static_cast<std::uint8_t>(set.bc >> 8);
  r.c = static_cast<std::uint8_t>(set.bc);
  r.d = static_cast<std::uint8_t>(set.de >> 8);
  r.e = static_cast<std::uint8_t>(set.de);
  r.h = static_cast<std::uint8_t>(set.hl >> 8);
  r.l = static_cast<std::uint8_t>(set.hl);
  r.sp = set.sp;
  r.pc = set.pc;
}

GameBoyCoreBridge::CpuWait GameBoyCoreBridge::wait() const {
  return {core_.halted(), core_.stopped()};
}

void GameBoyCoreBridge::clearWait() {
  core_.setHalted(false);
  core_.setStopped(false);
}

// Only sets flags and never clears them, so a false field leaves the core's flag as it is;
// restoring a non-waiting state depends on the flag already being clear.
void GameBoyCoreBridge::setWait(CpuWait wait) {
  if (wait.halted) core_.setHalted(true);
  if (wait.stopped) core_.setStopped(true);
}

std::span<std::uint8_t> GameBoyCoreBridge::directAccess(Memory memory) {
  const gb::DirectAccess access = core_.directAccess(coreRegion(memory));
  // A null pointer and a zero size both give an empty span.
  if (access.data == nullptr || access.size == 0) return {};
  return {access.data, access.size};
}

std::uint32_t GameBoyCoreBridge::romBank() const {
  return core_.romBank();
}

void GameBoyCoreBridge::writeUnwatched(std::uint16_t address, std::uint8_t value) {
  // While the guard is up, `onRead` and `onWrite` pass every access straight through.
  AccessGuard guard(*this);
  core_.busWrite(address, value);
}

void GameBoyCoreBridge::setSampleRate(std::uint32_t rate) {
  core_.setSampleRate(rate);
  core_.setAudioOutputSetting(1);
  // The sink is checked on each sample, so it can be set or cleared later without installing the
  // callback again.
  core_.setSampleCallback([this](std::int16_t left, std::int16_t right) {
    if (audioSink_) audioSink_(left, right);
  });
}

void GameBoyCoreBridge::setKeys(std::uint8_t mask) {
  core_.setKeys(mask);
}

void GameBoyCoreBridge::setVideo(bool on) {
  // Turning video off leaves the buffer and the vblank callback in place; with `videoOn_` false,
  // the next enable zeroes the buffer and hands it to the core again.
  if (!on) {
    core_.setRenderingDisabled(true);
    videoOn_ = false;
    return;
  }
  // Repeated enables do nothing, so the buffer the core writes into is not reallocated.
  if (videoOn_) return;
  core_.setRgbEncoder(encodeRgb);
  pixels_.assign(static_cast<std::size_t>(core_.screenWidth()) *
                     static_cast<std::size_t>(core_.screenHeight()),
                 0);
  core_.setPixelBuffer(pixels_.data());
  core_.setVblankCallback([this](int type) { onVblank(type); });
  core_.setRenderingDisabled(false);
  videoOn_ = true;
}

void GameBoyCoreBridge::setAudioSink(AudioSink sink) {
  audioSink_ = std::move(sink);
}

void GameBoyCoreBridge::setFrameSink(FrameSink sink) {
  frameSink_ = std::move(sink);
}

void GameBoyCoreBridge::setEscapeSink(EscapeSink sink) {
  escapeSink_ = std::move(sink);
  // A new or empty sink can change whether the execution callback is needed.
  updateExecutionHook();
}

void GameBoyCoreBridge::setWatchHooks(ReadHook read, WriteHook write) {
  readHook_ = std::move(read);
  writeHook_ = std::move(write);
  updateMemoryCallbacks();
}

void GameBoyCoreBridge::addExecHook(std::uint16_t pc) {
  // Keeps `escapePcs_` sorted and without duplicates, which the `binary_search` in `onExecute`
  // relies on; adding a pc twice stores it once, so one remove clears it.
  const auto at = std::lower_bound(escapePcs_.begin(), escapePcs_.end(), pc);
  if (at == escapePcs_.end() || *at != pc) escapePcs_.insert(at, pc);
  updateExecutionHook();
}

void GameBoyCoreBridge::removeExecHook(std::uint16_t pc) {
  const auto at = std::lower_bound(escapePcs_.begin(), escapePcs_.end(), pc);
  if (at != escapePcs_.end() && *at == pc) escapePcs_.erase(at);
  updateExecutionHook();
}

// Bitmaps are allocated on first arm. The count goes up only when the bit was clear, so it counts
// distinct addresses. For example, 0xC123 sets bit 3 of byte 0x1824.
void GameBoyCoreBridge::armWatch(VmBackend::AccessKind kind, std::uint16_t address) {
  const bool read = kind == VmBackend::AccessKind::Read;
  std::vector<std::uint8_t>& bits = read ? readBits_ : writeBits_;
  std::uint64_t& armed = read ? readArmed_ : writeArmed_;
  if (bits.empty()) bits.assign(kWatchBitBytes, 0);
  const auto mask = static_cast<std::uint8_t>(1u << (address & 7));
  if ((bits[address / 8] & mask) == 0) {
    bits[address / 8] |= mask;
    ++armed;
  }
  updateMemoryCallbacks();
}

void GameBoyCoreBridge::disarmWatch(VmBackend::AccessKind kind, std::uint16_t address) {
  const bool read = kind == VmBackend::AccessKind::Read;
  std::vector<std::uint8_t>& bits = read ? readBits_ : writeBits_;
  std::uint64_t& armed = read ? readArmed_ : writeArmed_;
  const auto mask = static_cast<std::uint8_t>(1u << (address & 7));
  // Disarming an address that was never armed changes neither the bits nor the count.
  if (!bits.empty() && (bits[address / 8] & mask) != 0) {
    bits[address / 8] = static_cast<std::uint8_t>(bits[address / 8] & ~mask);
    --armed;
  }
  updateMemoryCallbacks();
}

// ---- Run loops ---------------------------------------------------------------

std::uint32_t GameBoyCoreBridge::step(std::uint64_t& nestedTicks) {
  // `finishedRunTicks_` grows only when a run started from a callback or sink inside this step
  // ends, so the difference is the time those runs took.
  const std::uint64_t before = finishedRunTicks_;
  const std::uint32_t ticks = core_.step();
  nestedTicks = finishedRunTicks_ - before;
  return ticks;
}

std::uint64_t GameBoyCoreBridge::runCounting(Run::Kind kind, std::uint16_t landing,
                                             std::uint64_t max) {
  // Returns before a scope exists, so the callbacks stay as they are.
  if (max == 0) return 0;
  Run run;
  run.kind = kind;
  run.landing = landing;
  RunScope scope(*this, run);
  // For example, `max` 10 gives 480 ticks of this run's own time.
  const std::uint64_t tickLimit = saturatingProduct(max, kTicksPerInstructionBound);
  std::uint64_t ownTicks = 0;
  // Ends at the instruction count, at the own-tick limit, or at the landing.
  while (run.count < max && ownTicks < tickLimit) {
    std::uint64_t nested = 0;
    const std::uint32_t ticks = step(nested);
    scope.ticks += ticks;
    // Leaves out nested runs' ticks so they don't eat this run's bound. `min` keeps the unsigned
    // subtraction from going below zero: a 200-tick step with 180 nested ticks adds 20.
    ownTicks += ticks - std::min<std::uint64_t>(ticks, nested);
    if (run.landed) break;
  }
  return run.count;
}

std::uint64_t GameBoyCoreBridge::runUntilLanding(std::uint16_t landing, std::uint64_t max) {
  return runCounting(Run::Kind::LandAfter, landing, max);
}

std::uint64_t GameBoyCoreBridge::runCallFrame(std::uint16_t landing, std::uint64_t budget) {
  return runCounting(Run::Kind::StopBefore, landing, budget);
}

// Unlike `runCounting`, the budget counts nested runs' ticks too, and the last step may overshoot
// it; the instruction count kept by `onExecute` is not returned.
std::uint64_t GameBoyCoreBridge::runResident(std::uint16_t landing, std::uint64_t budgetTicks) {
  if (budgetTicks == 0) return 0;
  Run run;
  run.kind = Run::Kind::LandAfter;
  run.landing = landing;
  RunScope scope(*this, run);
  while (scope.ticks < budgetTicks) {
    std::uint64_t nested = 0;
    scope.ticks += step(nested);
    if (run.landed) break;
  }
  return scope.ticks;
}

// A `Plain` run needs no execution callback of its own; escapes still fire if configured.
std::uint64_t GameBoyCoreBridge::runCycles(std::uint64_t ticks) {
  if (ticks == 0) return 0;
  Run run;
  RunScope scope(*this, run);
  while (scope.ticks < ticks) {
    std::uint64_t nested = 0;
    scope.ticks += step(nested);
  }
  return scope.ticks;
}

// Has no zero check: when the CPU is already between instructions, it pushes and pops a scope and
// returns 0.
std::uint64_t GameBoyCoreBridge::finishInstruction() {
  Run run;
  RunScope scope(*this, run);
  while (core_.midInstruction() && scope.ticks < kFinishInstructionTickLimit) {
    std::uint64_t nested = 0;
    scope.ticks += step(nested);
  }
  return scope.ticks;
}

bool GameBoyCoreBridge::midInstruction() const {
  return core_.midInstruction();
}

void GameBoyCoreBridge::postStateFixup() {
  core_.postLoadFixup();
}

// ---- Callbacks -------------------------------------------------------------

bool GameBoyCoreBridge::onExecute(std::uint16_t pc) {
  // Only the innermost run counts or lands, so instructions executed inside a nested run never
  // count toward the runs around it.
  if (Run* run = run_; run != nullptr && run->kind != Run::Kind::Plain) {
    if (run->kind == Run::Kind::StopBefore) {
      if (pc == run->landing) {
        // The frame ends here: the core runs nothing of this step.
        run->landed = true;
        return true;
      }
      ++run->count;
    } else {
      ++run->count;
      if (pc == run->landing) run->landed = true;
    }
  }
  // At a `StopBefore` landing the return above comes first, so no escape fires for that pc.
  if (!escapePcs_.empty() && escapeSink_ &&
      std::binary_search(escapePcs_.begin(), escapePcs_.end(), pc)) {
    escapeSink_(pc);
  }
  // False lets the core execute the instruction.
  return false;
}

// An empty bitmap means nothing of that kind was ever armed.
bool GameBoyCoreBridge::bitSet(const std::vector<std::uint8_t>& bits, std::uint16_t address) {
  return !bits.empty() && (bits[address / 8] & (1u << (address & 7))) != 0;
}

std::uint8_t GameBoyCoreBridge::onRead(std::uint16_t address, std::uint8_t value) {
  if (!accessGuard_ && readHook_ && bitSet(readBits_, address)) return readHook_(address, value);
  return value;
}

// Returning true lets the core complete the write, and false drops it. A verdict other than
// `Block` or `Replace` lets the write through.
bool GameBoyCoreBridge::onWrite(std::uint16_t address, std::uint8_t value) {
  if (accessGuard_ || !writeHook_ || !bitSet(writeBits_, address)) return true;
  std::uint8_t replacement = value;
  const std::uint8_t action = writeHook_(address, value, replacement);
  if (action == AccessVerdict::Block) return false;
  if (action == AccessVerdict::Replace) {
    // The replacement goes through the bus under the guard, so the write hook does not fire again
    // for it, and the original write is dropped.
    AccessGuard guard(*this);
    core_.busWrite(address, replacement);
    return false;
  }
  return true;
}

void GameBoyCoreBridge::onVblank(int type) {
  if (type == gb::kVblankSkipped || !frameSink_) return;
  const int width = core_.screenWidth();
  const int height = core_.screenHeight();
  const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The buffer is empty until video is first enabled, so no frame is sent before then.
  if (pixels_.size() < count) return;
  // Passes the 32-bit pixels as bytes, four per pixel.
  frameSink_(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(pixels_.data()),
                                           count * sizeof(std::uint32_t)),
             width, height);
}

void GameBoyCoreBridge::updateExecutionHook() {
  const bool needed = (run_ != nullptr && run_->kind != Run::Kind::Plain) ||
                      (!escapePcs_.empty() && static_cast<bool>(escapeSink_));
  // The core's callback is replaced only when the needed state flips, not on every update.
  if (needed == execInstalled_) return;
  if (needed) {
    core_.setExecutionCallback([this](std::uint16_t pc) { return onExecute(pc); });
  } else {
    core_.setExecutionCallback(nullptr);
  }
  execInstalled_ = needed;
}

void GameBoyCoreBridge::updateMemoryCallbacks() {
  // Needs both an armed bit and a hook; either alone leaves the callback off.
  const bool read = readArmed_ > 0 && static_cast<bool>(readHook_);
  if (read != readInstalled_) {
    if (read) {
      core_.setReadCallback(
          [this](std::uint16_t address, std::uint8_t value) { return onRead(address, value); });
    } else {
      core_.setReadCallback(nullptr);
    }
    readInstalled_ = read;
  }
  const bool write = writeArmed_ > 0 && static_cast<bool>(writeHook_);
  if (write != writeInstalled_) {
    if (write) {
      core_.setWriteCallback(
          [this](std::uint16_t address, std::uint8_t value) { return onWrite(address, value); });
    } else {
      core_.setWriteCallback(nullptr);
    }
    writeInstalled_ = write;
  }
}

// ---- Battery and states --------------------------------------------------------

std::uint64_t GameBoyCoreBridge::batterySize() const {
  return core_.batterySize();
}

// With no battery, the core's `readBattery` is not called at all.
std::vector<std::uint8_t> GameBoyCoreBridge::readBattery() {
  if (core_.batterySize() == 0) return {};
  return core_.readBattery();
}

void GameBoyCoreBridge::writeBattery(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = core_.batterySize();
  // Any length mismatch throws, including bytes sent for a cartridge without a battery; an empty
  // span for a size of 0 returns without writing.
  if (bytes.size() != size) {
    throw std::invalid_argument("writeSaveData: " + std::to_string(bytes.size()) +
                                " bytes is not what this cartridge keeps (" + std::to_string(size) +
                                ")");
  }
  if (size == 0) return;
  core_.writeBattery(bytes);
}

// Reading clears the flag, so a second call returns false until the core sets it again.
bool GameBoyCoreBridge::takeBatteryChanged() {
  if (!core_.batteryChanged()) return false;
  core_.clearBatteryChanged();
  return true;
}

std::vector<std::uint8_t> GameBoyCoreBridge::saveState() {
  // The first `kExtraBlockSize` bytes hold the extra block; the machine state follows them.
  std::vector<std::uint8_t> out(gb::Core::kExtraBlockSize);
  core_.saveExtraBlock(std::span<std::uint8_t, gb::Core::kExtraBlockSize>(out.data(), out.size()));
  const std::vector<std::uint8_t> machine = core_.saveState();
  out.insert(out.end(), machine.begin(), machine.end());
  return out;
}

bool GameBoyCoreBridge::loadState(std::span<const std::uint8_t> bytes) {
  // Checks the total length first, and only an `invalid_argument` from the core counts as a
  // refusal.
  if (bytes.size() != gb::Core::kExtraBlockSize + core_.stateSize()) return false;
  try {
    core_.loadState(bytes.subspan(gb::Core::kExtraBlockSize));
  } catch (const std::invalid_argument&) {
    return false;
  }
  // The extra block is loaded only after the core accepts the machine state, and the fixup runs
  // after both are in place.
  core_.loadExtraBlock(std::span<const std::uint8_t, gb::Core::kExtraBlockSize>(
      bytes.data(), gb::Core::kExtraBlockSize));
  core_.postLoadFixup();
  return true;
}

}  // namespace travune::vm
