// The Game Boy backend's cartridges (the resident image a driver runs in and
// a game's own cartridge), its time accounting, sound, video and joypad, its
// battery save data and its machine states.

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/byte_order.hpp"
#include "engine/vm/game_boy_backend.hpp"
#include "engine/vm/game_boy_backend_parking.hpp"

namespace travune::vm {

namespace {

// The flat cartridge with no mapper, 32 KiB or two 16 KiB banks; the resident image starts at this
// size and doubles from it, and it is the unit behind the header's ROM-size code.
constexpr std::uint64_t kBlankImageSize = 0x8000;
// The largest cartridge any mapper reaches (MBC5: 512 banks of 16 KiB).
constexpr std::uint64_t kLargestImageSize = 0x800000;
// Machine cycles one parking jump takes, so advanceClock turns a remainder into a count of whole
// jumps.
constexpr std::uint64_t kParkingJumpCycles = 12;
// saveState runs at most 308 rounds of 38 jumps each, 11704 jumps in all, and banks 2 * 38 * 12 =
// 912 ticks per round.
constexpr int kFinishRounds = 308;
constexpr std::uint64_t kFinishRoundInstructions = 38;
// The state header holds two little-endian u64 values: timeCarry_ at byte 0, then timeBank_ at
// byte 8.
constexpr std::size_t kStateHeaderSize = 16;

// Two ticks per machine cycle; a request beyond what a u64 of ticks holds is
// as good as forever.
std::uint64_t ticksOf(std::uint64_t cycles) {
  // For example, 1000 cycles become 2000 ticks; anything above max/2 saturates instead of
  // wrapping.
  return cycles > std::numeric_limits<std::uint64_t>::max() / 2
             ? std::numeric_limits<std::uint64_t>::max()
             : cycles * 2;
}

}  // namespace

// Only the banked ticks are dropped here; timeCarry_ keeps its value.
void GameBoyBackend::reset() {
  bridge_->reset();
  timeBank_ = 0;
}

void GameBoyBackend::becomeAudioUnit() {
  throw std::logic_error("this core's audio is not a unit of its own");
}

std::uint16_t GameBoyBackend::sampleAt(std::uint8_t) {
  throw std::logic_error("this core's sound chip plays no samples from audio RAM");
}

// The same figures are returned for both models; the model is not consulted.
std::optional<BackendTiming> GameBoyBackend::timing() const {
  return BackendTiming{4194304, 1, 70224};
}

// ---- Time ----------------------------------------------------------------------

void GameBoyBackend::runParked(std::uint64_t jumps) {
  RestoredCpu restore(*bridge_);
  // The parked run starts from the guest's current registers, so only PC moves, to the landing.
  RegisterSet parked = restore.registers();
  parked.pc = kLanding;
  bridge_->setRegisters(parked);
  bridge_->clearWait();
  // While this object lives, the landing holds jr -2, so each step from PC 0xFFFD is one 12-cycle
  // jump back to itself.
  ParkingBytes parking(*bridge_);
  // Address 0 is never reached while parked, so exactly `jumps` jumps run.
  bridge_->runUntilLanding(0, jumps);
}

void GameBoyBackend::advanceClock(std::uint64_t cycles) {
  // Ticks the machine has already run ahead of earlier requests are spent before anything runs.
  const std::uint64_t want = ticksOf(cycles);
  if (timeBank_ >= want) {
    timeBank_ -= want;
    return;
  }
  // For example, 100 cycles are 200 ticks; with 50 banked, 150 ticks remain, 75 machine cycles, so
  // 6 jumps run (72 cycles) and the last 3 are dropped, not banked.
  const std::uint64_t rest = want - timeBank_;
  timeBank_ = 0;
  const std::uint64_t machineCycles = rest / 2;
  // Less than one jump's worth runs nothing at all.
  if (machineCycles < kParkingJumpCycles) return;
  runParked(machineCycles / kParkingJumpCycles);
}

std::uint64_t GameBoyBackend::runFor(std::uint64_t cycles) {
  const std::uint64_t want = ticksOf(cycles);
  // Fully covered by the bank, the whole request counts as run without touching the core.
  if (timeBank_ >= want) {
    timeBank_ -= want;
    return cycles;
  }
  const std::uint64_t used = timeBank_;
  timeBank_ = 0;
  const std::uint64_t rest = want - used;
  // The last call's overrun was already counted in that call's result, so ticks it covers add only
  // the banked part here. For example, 100 cycles run as 212 ticks return 106 and leave a carry of
  // 12; a following request for 5 cycles (10 ticks) then returns 0 and leaves 2.
  if (timeCarry_ >= rest) {
    timeCarry_ -= rest;
    return used / 2;
  }
  const std::uint64_t needed = rest - timeCarry_;
  const std::uint64_t ran = bridge_->runCycles(needed);
  // The core may overrun its request; the excess is kept for the next call.
  timeCarry_ = ran - needed;
  return (used + ran) / 2;
}

// ---- The resident image ----------------------------------------------------------

void GameBoyBackend::configureResidentImage(std::span<const ResidentImagePart> parts,
                                            std::uint16_t mapper, std::uint32_t stackTop) {
  // A resident image and a hosted game cartridge exclude each other; hostCartridge refuses the
  // converse.
  if (hosted_) {
    throw std::logic_error(
        "this VM hosts a game's own cartridge; the resident-driver path synthesizes an image of "
        "its own — writing its header and placing engine content into the gaps — and cannot "
        "share the game's");
  }
  // A stack top of 0 selects kCallStackTop.
  if (stackTop != 0 && (stackTop < 0xC000 || stackTop > 0xDFFF)) {
    throw std::invalid_argument("resident driver stack top " + std::to_string(stackTop) +
                                " is not in work RAM (0xC000-0xDFFF)");
  }
  // Model 1 keeps flat bank-0 parts at or above 0x0900, the other model at or above 0x0200.
  const std::uint64_t lowLimit = bridge_->model() == 1 ? 0x0900 : 0x0200;
  std::uint64_t imageEnd = kBlankImageSize;
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
  };
  std::vector<Span> placed;
  placed.reserve(parts.size());
  for (const ResidentImagePart& part : parts) {
    const std::uint32_t a = guestAddress16(part.address);
    const std::uint32_t b = guestBank(part.address);
    if (part.bytes.empty()) throw std::invalid_argument("resident driver image has no bytes");
    std::uint64_t start = 0;
    // Only an address with a bank in bits 16-31 is banked; bank 0 written without bank bits counts
    // as flat.
    if (part.address > 0xFFFF) {
      if (mapper == 0) {
        throw std::invalid_argument(
            "banked driver placement requires a mapper (DriverBinding.mapper); the none mapper "
            "is a flat 32 KiB image");
      }
      if (a < 0x4000 || a > 0x7FFF) {
        throw std::invalid_argument(
            "banked driver image address must be in the switchable window 0x4000-0x7FFF");
      }
      // A bank's window bytes map into the image at bank * 16 KiB; for example, bank 3 at 0x4100
      // starts at byte 0xC100.
      start = std::uint64_t{b} * 0x4000 + (a - 0x4000);
    } else {
      if (a >= 0x8000) {
        throw std::invalid_argument("flat driver image base " + std::to_string(part.address) +
                                    " is outside the low 32 KiB (0x0000-0x7FFF); use gb::banked "
                                    "for a higher bank");
      }
      if (a < 0x4000 && a < lowLimit) {
        throw std::invalid_argument(
            "driver image base " + std::to_string(part.address) +
            " falls in the boot-ROM / engine-reserved low window (first free bank-0 byte is " +
            std::to_string(lowLimit) + ")");
      }
      start = a;
    }
    const std::uint64_t end = start + part.bytes.size();
    // The intervals are half-open, so a part that ends exactly where a routine starts does not
    // overlap it.
    for (const RoutinePlacement& routine : placements_) {
      if (start < std::uint64_t{routine.start} + routine.length && routine.start < end) {
        throw std::invalid_argument(
            "driver image overlaps a routine placed in the arena on this VM");
      }
    }
    for (const Span& other : placed) {
      if (start < other.end && other.start < end) {
        throw std::invalid_argument("driver images overlap in the cartridge image");
      }
    }
    // placed keeps the same order as parts, so the copy loop below can index both together.
    placed.push_back({start, end});
    imageEnd = std::max(imageEnd, end);
  }
  // Nothing beyond what a cartridge can hold is allocated.
  if (imageEnd > kLargestImageSize) {
    throw std::invalid_argument("configureResidentImage: the driver image would end at byte " +
                                std::to_string(imageEnd) + ", beyond the " +
                                std::to_string(kLargestImageSize) +
                                " bytes the largest Game Boy cartridge holds.");
  }
  // The image size is the smallest power-of-two multiple of 32 KiB reaching the end; for example,
  // an end of 0x9000 gives 0x10000.
  std::uint64_t size = kBlankImageSize;
  while (size < imageEnd) size *= 2;
  if (size > kBlankImageSize && mapper == 0) {
    throw std::invalid_argument(
        "driver placement exceeds 32 KiB but no mapper is declared (use gb::Mbc3)");
  }

  std::vector<std::uint8_t> image(size, 0);
  // The Game Boy header's cartridge-type byte takes the mapper's low byte, and its ROM-size byte
  // takes log2(size / 32 KiB), e.g. 1 for 64 KiB; the RAM-size byte is 0.
  image[0x0147] = static_cast<std::uint8_t>(mapper & 0xFF);
  image[0x0148] = static_cast<std::uint8_t>(std::countr_zero(size / kBlankImageSize));
  image[0x0149] = 0;
  const std::span<const std::uint8_t> current =
      bridge_->directAccess(GameBoyCoreBridge::Memory::Rom);
  // Routines already placed in the arena are copied from the current ROM so the reload keeps them;
  // the overlap checks above mean the parts cannot overwrite them.
  for (const RoutinePlacement& routine : placements_) {
    std::copy_n(current.begin() + routine.start, routine.length, image.begin() + routine.start);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::copy(parts[i].bytes.begin(), parts[i].bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(placed[i].start));
  }

  bridge_->loadRom(image);
  bridge_->reset();
  // The size is read back from the core's view of the loaded ROM rather than taken from the image.
  romSize_ = bridge_->directAccess(GameBoyCoreBridge::Memory::Rom).size();
  residentStackTop_ = stackTop == 0 ? kCallStackTop : static_cast<std::uint16_t>(stackTop);
  engineBuilt_ = true;
  // Both time counters start from zero on the new machine.
  timeCarry_ = 0;
  timeBank_ = 0;
}

std::uint64_t GameBoyBackend::callResident(std::uint16_t entry,
                                           std::span<const RegisterValue> values,
                                           std::uint64_t cycleBudget) {
  if (!engineBuilt_) {
    throw std::logic_error("callResident: configureResidentImage has not run on this backend");
  }
  // Every register starts at zero except SP at the resident stack top and PC at the entry; the
  // given values then override any of them.
  RegisterSet registers{0, 0, 0, 0, residentStackTop_, entry};
  for (const RegisterValue& value : values) setRegisterInSet(registers, value.id, value.value);
  bridge_->setRegisters(registers);
  bridge_->clearWait();
  // The return address is stored low byte first at SP, so a RET from the entry's top level pops
  // 0xFFFD and ends the call at the landing.
  bridge_->writeUnwatched(residentStackTop_, 0xFD);
  bridge_->writeUnwatched(static_cast<std::uint16_t>(residentStackTop_ + 1), 0xFF);
  EngineCallScope call(engineCallDepth_);
  ParkingBytes parking(*bridge_);
  // The budget goes to the core in ticks, and the ticks it reports are halved back into cycles.
  return bridge_->runResident(kLanding, ticksOf(cycleBudget)) / 2;
}

// ---- A game's own cartridge ---------------------------------------------------------

std::span<const std::uint8_t> GameBoyBackend::hostCartridge(std::span<const std::uint8_t> image) {
  if (image.empty()) throw std::invalid_argument("the cartridge image has no bytes");
  if (engineBuilt_) {
    throw std::logic_error(
        "this VM already hosts an engine-built cartridge; the engine writes that image's header "
        "and places its own content into the gaps, so a game's cartridge cannot share it");
  }
  // Loading resets the core and drops banked time, as a fresh machine has run nothing ahead.
  bridge_->loadRom(image);
  bridge_->reset();
  timeBank_ = 0;
  hosted_ = true;
  hostedImageLength_ = image.size();
  const std::span<std::uint8_t> rom = bridge_->directAccess(GameBoyCoreBridge::Memory::Rom);
  romSize_ = rom.size();
  // The returned view is the core's ROM, which may be longer than the image; hostedImageLength_
  // keeps the image's own length.
  return rom;
}

void GameBoyBackend::bootHostedRom() {
  if (!hosted_) {
    throw std::logic_error(
        "bootHostedRom: no game cartridge is hosted on this machine (host the image first)");
  }
  bridge_->reset();
  timeBank_ = 0;
  const std::span<const std::uint8_t> rom = bridge_->directAccess(GameBoyCoreBridge::Memory::Rom);
  // Bytes beyond the game's own image read as 0, so the core's padding is never taken for header
  // data.
  const auto header = [&](std::size_t at) -> std::uint8_t {
    return at < hostedImageLength_ && at < rom.size() ? rom[at] : 0;
  };
  RegisterSet registers;
  if (bridge_->model() == 0) {
    registers = {0x01B0, 0x0013, 0x00D8, 0x014D, 0xFFFE, 0x0100};
  } else if (hostedImageLength_ > 0x143 && (header(0x143) & 0x80) != 0) {
    bridge_->writeUnwatched(0xFF4C, 0x80);
    registers = {0x1180, 0x0000, 0xFF56, 0x000D, 0xFFFE, 0x0100};
  } else {
    std::uint8_t b = 0;
    // The licensee is 0x01 in the old licensee byte, or 0x33 there with the new licensee code "01"
    // at 0x144-0x145.
    const bool licensed = header(0x14B) == 0x01 ||
                          (header(0x14B) == 0x33 && header(0x144) == 0x30 && header(0x145) == 0x31);
    if (hostedImageLength_ > 0x14F && licensed) {
      // B holds the title bytes' sum, wrapped to 8 bits; for example, a sum of 0x1234 gives B =
      // 0x34, so BC = 0x3400.
      for (std::size_t i = 0x134; i <= 0x143; ++i) b = static_cast<std::uint8_t>(b + header(i));
    }
    bridge_->writeUnwatched(0xFF6C, 0x01);
    bridge_->writeUnwatched(0xFF4C, 0x04);
    registers = {0x1180, static_cast<std::uint16_t>(b << 8), 0x0008, 0x007C, 0xFFFE, 0x0100};
  }
  constexpr std::pair<std::uint16_t, std::uint8_t> kCommonWrites[] = {
      {0xFF50, 0x01}, {0xFF40, 0x91}, {0xFF47, 0xFC}, {0xFF26, 0x80}, {0xFF11, 0x80},
      {0xFF12, 0xF3}, {0xFF25, 0xF3}, {0xFF24, 0x77}, {0xFF0F, 0xE1},
  };
  // These I/O writes follow the model-specific ones on every model, and the registers are set
  // last.
  for (const auto& [address, value] : kCommonWrites) bridge_->writeUnwatched(address, value);
  bridge_->setRegisters(registers);
}

// ---- Sound, video and joypad ------------------------------------------------------

void GameBoyBackend::setAudioOutput(std::uint32_t sampleRate, AudioSampleSink sink) {
  bridge_->setSampleRate(sampleRate);
  bridge_->setAudioSink(std::move(sink));
  // A new audio output discards the overrun carried from the last runFor.
  timeCarry_ = 0;
}

bool GameBoyBackend::hasButtons() const {
  return true;
}

void GameBoyBackend::setButtons(std::uint8_t mask) {
  bridge_->setKeys(mask);
}

void GameBoyBackend::setFrameSink(FrameSink sink) {
  frameSink_ = std::move(sink);
  if (!frameSink_) {
    bridge_->setFrameSink({});
    return;
  }
  // The adapter reads frameSink_ at call time, so a later setFrameSink takes effect without
  // reinstalling it.
  bridge_->setFrameSink([this](std::span<const std::uint8_t> pixels, int width, int height) {
    // A copy, so a sink that replaces itself finishes safely.
    const FrameSink sinkNow = frameSink_;
    if (sinkNow) sinkNow(pixels, width, height, RasterPixelFormat::Rgba8, FrameField::Whole);
  });
}

void GameBoyBackend::setVideoEnabled(bool on) {
  bridge_->setVideo(on);
}

// ---- Battery save data ------------------------------------------------------------

bool GameBoyBackend::keepsSaveData() const {
  return true;
}

std::uint64_t GameBoyBackend::saveDataSize() const {
  // Only a hosted game cartridge has battery data; the blank and resident images report 0 bytes.
  return hosted_ ? bridge_->batterySize() : 0;
}

std::vector<std::uint8_t> GameBoyBackend::readSaveData() {
  return hosted_ ? bridge_->readBattery() : std::vector<std::uint8_t>{};
}

void GameBoyBackend::writeSaveData(std::span<const std::uint8_t> bytes) {
  if (!hosted_) {
    throw std::invalid_argument(
        "writeSaveData: this machine hosts no cartridge of its own, so it keeps nothing");
  }
  bridge_->writeBattery(bytes);
}

std::string_view GameBoyBackend::saveExtension() const {
  return "sav";
}

bool GameBoyBackend::saveDataChanged() {
  // Without a hosted cartridge the core is not asked.
  return hosted_ && bridge_->takeBatteryChanged();
}

// ---- Machine states ------------------------------------------------------------------

template <class Visit>
void GameBoyBackend::forEachPatchedRamEscape(Visit&& visit) {
  for (EscapeEntry& escape : escapes_) {
    // Only unbanked escapes at 0x8000 or above qualify, so patches in ROM are never touched; visit
    // gets a reference to the guest byte at the escape's address.
    if (escape.patched && !escape.banked && escape.pc >= 0x8000) {
      visit(escape, entryBytes("saveState", Place{escape.address, 1, 1}, 0)[0]);
    }
  }
}

bool GameBoyBackend::hasSaveStates() const {
  return true;
}

std::vector<std::uint8_t> GameBoyBackend::saveState() {
  bridge_->postStateFixup();
  if (hosted_) {
    // The ticks run to finish the current instruction are banked, so later advanceClock and runFor
    // calls absorb them.
    timeBank_ += bridge_->finishInstruction();
  } else {
    // Without a hosted cartridge, parked rounds run until the CPU is between instructions or the
    // 308 rounds are spent, each round's ticks banked.
    for (int round = 0; round < kFinishRounds && bridge_->midInstruction(); ++round) {
      runParked(kFinishRoundInstructions);
      timeBank_ += 2 * kFinishRoundInstructions * kParkingJumpCycles;
    }
  }

  // A state holds the guest's own bytes, not the RETs patched over RAM.
  struct Unpatched {
    GameBoyBackend& backend;
    // The constructor writes each displaced guest byte back, and the destructor writes RET (0xC9)
    // again, even if the core's saveState throws.
    explicit Unpatched(GameBoyBackend& b) : backend(b) {
      backend.forEachPatchedRamEscape(
          [](const EscapeEntry& escape, std::uint8_t& byte) { byte = escape.displaced; });
    }
    ~Unpatched() {
      backend.forEachPatchedRamEscape([](const EscapeEntry&, std::uint8_t& byte) { byte = 0xC9; });
    }
  };
  std::vector<std::uint8_t> core;
  {
    Unpatched unpatched(*this);
    core = bridge_->saveState();
  }
  std::vector<std::uint8_t> out(kStateHeaderSize + core.size());
  storeLittleEndian(std::span(out).subspan<0, 8>(), timeCarry_);
  storeLittleEndian(std::span(out).subspan<8, 8>(), timeBank_);
  std::copy(core.begin(), core.end(), out.begin() + kStateHeaderSize);
  return out;
}

bool GameBoyBackend::loadState(std::span<const std::uint8_t> bytes) {
  // A failed load returns false before the counters are read, so they keep their values.
  if (bytes.size() < kStateHeaderSize) return false;
  if (!bridge_->loadState(bytes.subspan(kStateHeaderSize))) return false;
  timeCarry_ = loadLittleEndian<std::uint64_t>(bytes.subspan<0, 8>());
  timeBank_ = loadLittleEndian<std::uint64_t>(bytes.subspan<8, 8>());
  // The loaded RAM byte at each patched escape is the state's guest byte: it becomes the displaced
  // byte, and RET is written over it again.
  forEachPatchedRamEscape([](EscapeEntry& escape, std::uint8_t& byte) {
    escape.displaced = byte;
    byte = 0xC9;
  });
  return true;
}

}  // namespace travune::vm
