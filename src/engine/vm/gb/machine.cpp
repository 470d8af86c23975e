/*
 * Routes each CPU access to memory or a unit and keeps time for the whole machine. ROM, work RAM
 * and a mapped cartridge RAM window are read through readMap_, and only work RAM is written
 * through writeMap_; every other access takes readMemory or writeMemory, which first bring the
 * touched unit up to now_. Each M-cycle, tick adds 4 cycles, and once now_ reaches nextEvent_,
 * runEvents catches up the video unit, OAM DMA and the divider group. A change that can move a
 * unit's due time must refresh it and call scheduleNextEvent, and replacing the state requires
 * rebuildDerived.
 */
#include "engine/vm/gb/machine.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/vm/gb/cpu_execute.hpp"

namespace travune::vm::gb {

// Explicitly instantiates the CPU core for this bus, whose read, write, idle, incDec and interrupt
// members it calls.
template struct Sm83<Machine>;

namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// Bytes one OAM DMA copies, and so the largest index a loaded state may hold.
constexpr std::uint32_t kDmaLength = 160;
// Longest stretch the video unit is left behind, so that frames keep coming
// (and their callbacks with them) even when no interrupt is due.
constexpr std::uint32_t kMaxPpuLag = 4560;
// How far the sound unit may run behind while samples are wanted.
constexpr std::uint32_t kSampleFlushPeriod = 1024;

}  // namespace

// Counts callbacks under way, and frees retired callbacks once none is.
class CallbackScope {
 public:
  // Every call into a host execution, read or write callback is wrapped in one of these, so a
  // setter called from inside that callback parks the running function object instead of
  // destroying it.
  explicit CallbackScope(Machine& machine) : machine_(machine) { ++machine_.callbackDepth_; }
  // Only the outermost scope frees the retired objects; a nested callback (a step run from inside
  // a read callback, say) leaves them alive for the outer one still executing.
  ~CallbackScope() {
    if (--machine_.callbackDepth_ == 0) {
      machine_.retiredExecution_.clear();
      machine_.retiredRead_.clear();
      machine_.retiredWrite_.clear();
    }
  }
  // A copy would decrement the depth twice.
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  Machine& machine_;
};

// Field order must match load; the two bools go out as single bytes 0 or 1.
void OamDma::save(StateWriter& out) const {
  out.value(source);
  out.value(startDelay);
  out.value(index);
  out.value(static_cast<std::uint8_t>(active));
  out.value(static_cast<std::uint8_t>(onBus));
}

void OamDma::load(StateReader& in) {
  source = in.value<std::uint8_t>();
  startDelay = in.value<std::uint8_t>();
  index = in.value<std::uint8_t>();
  const auto on = in.value<std::uint8_t>();
  const auto bus = in.value<std::uint8_t>();
  // Rejects values save cannot produce: a delay above the 2 that startDma sets, an index past 160,
  // or a flag byte other than 0 or 1. The throw comes after source, startDelay and index are
  // already overwritten.
  if (startDelay > 2 || index > kDmaLength || on > 1 || bus > 1) {
    throw std::invalid_argument("loadState: the OAM DMA state is out of range.");
  }
  active = on == 1;
  onBus = bus == 1;
}

Machine::Machine(bool colour) : colour_(colour) {
  // An empty image is padded to two 0xFF banks, so a new machine has ROM and a full state before
  // any game is loaded.
  loadRom({});
}

void Machine::loadRom(std::span<const std::uint8_t> image) {
  // The image is padded with 0xFF to whole 16 KiB banks, at least two.
  std::size_t size = std::max<std::size_t>(image.size(), 0x8000);
  // Rounds up to whole 16 KiB banks: a 0x9000-byte image becomes 0xC000 (three banks), and a
  // 0x100-byte image becomes 0x8000.
  size = (size + 0x3FFF) & ~std::size_t{0x3FFF};
  std::vector<std::uint8_t> padded(size, 0xFF);
  std::copy(image.begin(), image.end(), padded.begin());
  rom_ = std::move(padded);
  // The header is read from the unpadded image, with the padded size passed alongside. Replacing
  // the cartridge before reset means reset carries over this fresh cartridge's RAM and clock, not
  // the previous game's.
  state_.cartridge = Cartridge(CartridgeKind::fromHeader(image, rom_.size()));
  reset();
}

// Builds a whole new MachineState and moves it in, then re-derives every cached time and map from
// it. Because now_ restarts at 0, rebuildDerived puts every catch-up mark back at 0 too.
void Machine::reset() {
  MachineState fresh;
  // Cartridge RAM survives a reset as it survives a power cycle.
  fresh.cartridge = Cartridge(state_.cartridge.kind());
  fresh.cartridge.ram() = state_.cartridge.ram();
  fresh.cartridge.clock() = state_.cartridge.clock();
  Registers& r = fresh.cpu.regs;
  // Registers start as the boot sequence leaves them for each model, without that sequence being
  // run, and PC is the cartridge entry point 0x0100.
  if (colour_) {
    r.a = 0x11, r.f = 0x80, r.b = 0x00, r.c = 0x00, r.d = 0xFF, r.e = 0x56, r.h = 0x00, r.l = 0x0D;
  } else {
    r.a = 0x01, r.f = 0xB0, r.b = 0x00, r.c = 0x13, r.d = 0x00, r.e = 0xD8, r.h = 0x01, r.l = 0x4D;
  }
  r.sp = 0xFFFE;
  r.pc = 0x0100;
  state_ = std::move(fresh);
  now_ = 0;
  midInstruction_ = false;
  ioExposed_ = false;
  // The fresh video and sound units know nothing of the host's buffer, callbacks or sample rate,
  // so these are handed over before any event is derived from them.
  applyOutputSettings();
  rebuildDerived();
}

void Machine::applyOutputSettings() {
  state_.ppu.setPixelBuffer(pixelBuffer_);
  state_.ppu.setRgbEncoder(rgbEncoder_);
  state_.ppu.setVblankCallback(vblankCallback_);
  state_.ppu.setRenderingEnabled(renderingEnabled_);
  state_.apu.setSampleRate(sampleRate_);
  state_.apu.setSampleCallback(sampleCallback_);
}

void Machine::rebuildDerived() {
  ioExposed_ = false;  // a view taken before is stale now
  // Every unit counts as caught up to now_; time between a unit's old mark and now_ is not
  // replayed.
  dividerSyncedAt_ = ppuSyncedAt_ = clockSyncedAt_ = dmaSyncedAt_ = now_;
  updateReadMap();
  // Writes have fast pages only for work RAM and its echo at 0xE000-0xEFFF; every other region has
  // side effects and takes writeMemory's slow path.
  writeMap_.fill(nullptr);
  writeMap_[0xC] = state_.wram.data();
  writeMap_[0xD] = state_.wram.data() + 0x1000;
  writeMap_[0xE] = state_.wram.data();
  refreshDividerEvent();
  refreshPpuEvent();
  scheduleNextEvent();
}

// Must run after anything that switches a ROM or RAM bank or starts or ends DMA's hold of the bus;
// otherwise the fast read path keeps returning bytes from the old bank.
void Machine::updateReadMap() {
  readMap_.fill(nullptr);
  // While OAM DMA holds a bus every read takes the slow path, which sees it.
  if (state_.dma.onBus) return;
  readMap_[0xC] = state_.wram.data();
  readMap_[0xD] = state_.wram.data() + 0x1000;
  readMap_[0xE] = state_.wram.data();  // echo of 0xC000-0xCFFF
  // Each ROM page points straight into rom_: with high bank 3, address 0x5123 is page 5, or high +
  // 0x1000, and reads rom_[0xD123].
  const std::uint8_t* low = rom_.data() + std::size_t{state_.cartridge.lowBank()} * 0x4000;
  const std::uint8_t* high = rom_.data() + std::size_t{state_.cartridge.highBank()} * 0x4000;
  for (int page = 0; page < 4; ++page) {
    readMap_[page] = low + page * 0x1000;
    readMap_[4 + page] = high + page * 0x1000;
  }
  // Without a RAM window from the cartridge both pages stay null, and 0xA000-0xBFFF reads go
  // through readMemory and readRam; pages 0x8, 0x9 and 0xF are always null.
  const std::uint8_t* ram = state_.cartridge.ramWindow();
  readMap_[0xA] = ram;
  readMap_[0xB] = ram ? ram + 0x1000 : nullptr;
}

// ---- Time ----------------------------------------------------------------

void Machine::refreshDividerEvent() {
  // The divider event is the nearest of three: the timer's next interrupt, the next serial bit
  // edge while a transfer runs, and the next sample flush while a sample rate is set. All are
  // measured from dividerSyncedAt_, so this must follow syncDivider or run while the divider is
  // unchanged.
  const std::uint16_t counter = state_.timer.divider();
  std::uint64_t due = state_.timer.cyclesUntilInterrupt();
  // Example: counter 0x1234 gives 0x200 - 0x034 = 0x1CC cycles to the next multiple of 0x200.
  if (state_.serial.transferring()) due = std::min<std::uint64_t>(due, 0x200 - (counter & 0x1FF));
  if (sampleRate_ != 0) {
    due = std::min<std::uint64_t>(due, kSampleFlushPeriod - (counter & (kSampleFlushPeriod - 1)));
  }
  dividerEventAt_ = dividerSyncedAt_ + due;
}

void Machine::refreshPpuEvent() {
  // The clamp keeps the video event at least 1 cycle past its mark and no more than kMaxPpuLag
  // cycles behind.
  const std::uint32_t due =
      std::clamp<std::uint32_t>(state_.ppu.cyclesUntilNextEvent(), 1, kMaxPpuLag);
  ppuEventAt_ = ppuSyncedAt_ + due;
}

void Machine::scheduleNextEvent() {
  std::uint64_t next = std::min(dividerEventAt_, ppuEventAt_);
  // While DMA runs, the next event comes no later than one M-cycle after DMA's last step, so each
  // byte is copied in its own M-cycle.
  if (state_.dma.active) next = std::min(next, dmaSyncedAt_ + 4);
  nextEvent_ = next;
}

void Machine::runEvents() {
  // The video unit goes first, so DMA writes OAM only after the video unit has run up to now_.
  if (now_ >= ppuEventAt_) syncPpu();
  if (state_.dma.active) runDma();
  if (now_ >= dividerEventAt_) syncDivider();
  scheduleNextEvent();
}

// Advances the timer and sound unit in chunks that end on each falling edge of divider bit 12
// (multiples of 0x2000) and, during a serial transfer, of bit 8 (multiples of 0x200), so the edge
// checks below see every edge. Example: counter 0x1F80 with 0x200 remaining and no transfer runs
// 0x80 cycles, lands on 0x2000 and clocks the frame sequencer, then runs the other 0x180 cycles.
void Machine::syncDivider() {
  std::uint64_t remaining = now_ - dividerSyncedAt_;
  while (remaining > 0) {
    const std::uint16_t counter = state_.timer.divider();
    std::uint64_t chunk = std::min<std::uint64_t>(remaining, 0x2000 - (counter & 0x1FFF));
    const bool serial = state_.serial.transferring();
    if (serial) chunk = std::min<std::uint64_t>(chunk, 0x200 - (counter & 0x1FF));
    const auto n = static_cast<std::uint32_t>(chunk);
    // The timer's interrupt request is ORed into IF, never replacing requests already pending.
    state_.interruptFlags |= state_.timer.advance(n);
    state_.apu.advance(n);
    remaining -= chunk;
    const std::uint16_t after = state_.timer.divider();
    // The frame sequencer steps on each falling edge of divider bit 12.
    if ((after & 0x1FFF) == 0) state_.apu.frameSequencerClock();
    // The serial bit clock is the falling edge of divider bit 8.
    if (serial && (after & 0x1FF) == 0 && state_.serial.clock()) {
      state_.interruptFlags |= Serial::kInterrupt;
      if (serialCallback_) serialCallback_(state_.serial.sentByte());
    }
  }
  dividerSyncedAt_ = now_;
  refreshDividerEvent();
}

void Machine::syncPpu() {
  std::uint64_t remaining = now_ - ppuSyncedAt_;
  while (remaining > 0) {
    // Pieces of at most 2^30 cycles let the 64-bit gap fit the 32-bit count; only bits 0-1 of the
    // result (VBlank and LCD STAT) are taken as interrupt requests.
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, 1u << 30));
    state_.interruptFlags |= state_.ppu.advance(n) & 0x03;
    remaining -= n;
  }
  ppuSyncedAt_ = now_;
  refreshPpuEvent();
}

void Machine::syncClock() {
  if (state_.cartridge.kind().rtc) state_.cartridge.clock().advance(now_ - clockSyncedAt_);
  clockSyncedAt_ = now_;
}

void Machine::syncAll() {
  // Host edits to an exposed I/O view are applied first, because they can change unit state before
  // the catch-up.
  if (ioExposed_) reconcileIo();
  // The video unit is synced whenever it is behind, even if its event is not yet due, because a
  // save or host read needs its state at exactly now_.
  if (now_ >= ppuEventAt_ || ppuSyncedAt_ != now_) syncPpu();
  if (state_.dma.active) runDma();
  syncDivider();
  syncClock();
  scheduleNextEvent();
}

// ---- OAM DMA -------------------------------------------------------------

void Machine::startDma(std::uint8_t source) {
  // A copy already running is first brought up to now_, so bytes due before this write still come
  // from the old source.
  if (state_.dma.active) runDma();
  // A restart keeps OAM closed: the running copy goes on through the new one's start-up.
  state_.dma.source = source;
  // Two M-cycles of start-up (this write's and one more) pass before runDma takes the bus; onBus
  // is left as it is, so a restarted copy keeps OAM closed.
  state_.dma.startDelay = 2;
  state_.dma.index = 0;
  state_.dma.active = true;
  // DMA's own clock starts at this write, and runDma steps it in 4-cycle M-cycles from here.
  dmaSyncedAt_ = now_;
}

// Uses the same bank mapping as the ROM pages of readMap_, for the DMA paths that run while that
// map is cleared.
std::uint8_t Machine::romByte(std::uint16_t address) const {
  const std::uint32_t bank =
      address < 0x4000 ? state_.cartridge.lowBank() : state_.cartridge.highBank();
  return rom_[std::size_t{bank} * 0x4000 + (address & 0x3FFF)];
}

// Fetches a source byte with no timing or side effects: VRAM straight from the array rather than
// through readVram, and 0xE000 and above folded onto work RAM. For example, source 0xFE with index
// 5 reads wram[0x1E05].
std::uint8_t Machine::dmaSourceByte(std::uint16_t address) {
  if (address < 0x8000) return romByte(address);
  if (address < 0xA000) return state_.ppu.vram()[address - 0x8000];
  if (address < 0xC000) return state_.cartridge.readRam(address);
  // 0xE000 and above read the work RAM echo.
  return state_.wram[(address - 0xC000) & 0x1FFF];
}

void Machine::runDma() {
  OamDma& dma = state_.dma;
  if (ppuSyncedAt_ != now_) syncPpu();
  // Replays each whole M-cycle since dmaSyncedAt_; a part of an M-cycle waits for a later call.
  while (dma.active && dmaSyncedAt_ + 4 <= now_) {
    dmaSyncedAt_ += 4;
    if (dma.startDelay > 0) {
      // The bus is taken when start-up ends; after a restart it is already taken, and the map
      // stays as it is.
      if (--dma.startDelay == 0 && !dma.onBus) {
        dma.onBus = true;
        updateReadMap();
      }
      continue;
    }
    const auto address = static_cast<std::uint16_t>(dma.source << 8 | dma.index);
    state_.ppu.dmaWriteOam(dma.index, dmaSourceByte(address));
    // Once index reaches 160, the bus and OAM are released and updateReadMap brings back the fast
    // read pages.
    if (++dma.index == kDmaLength) {
      dma.active = false;
      dma.onBus = false;
      updateReadMap();
    }
  }
}

// ---- The bus ---------------------------------------------------------------

std::uint8_t Machine::callRead(std::uint16_t address, std::uint8_t value) {
  // The scope keeps the function object alive even if the callback replaces itself.
  CallbackScope scope(*this);
  return (*readCallback_)(address, value);
}

bool Machine::callWrite(std::uint16_t address, std::uint8_t value) {
  CallbackScope scope(*this);
  return (*writeCallback_)(address, value);
}

std::uint8_t Machine::readMemory(std::uint16_t address) {
  // High RAM, IE and the I/O registers are checked first because the CPU still reaches them while
  // DMA holds the bus.
  if (address >= 0xFF80) {
    return address == 0xFFFF ? state_.interruptEnable : state_.hram[address - 0xFF80];
  }
  if (address >= 0xFF00) return readIo(address);
  if (state_.dma.onBus && address < 0xFE00) {
    const bool dmaOnVram = state_.dma.source >= 0x80 && state_.dma.source < 0xA0;
    const bool cpuOnVram = address >= 0x8000 && address < 0xA000;
    // The CPU gets DMA's byte when it reads the same bus as the source: both on VRAM, or both on
    // the external bus. Example: with source 0xC1 at index 0x10, a read of 0x0150 returns
    // wram[0x0110].
    if (dmaOnVram == cpuOnVram) {
      // The clamp keeps the conflict address inside the 160-byte source block.
      const auto index = std::min<std::uint32_t>(state_.dma.index, kDmaLength - 1);
      return dmaSourceByte(static_cast<std::uint16_t>(state_.dma.source << 8 | index));
    }
  }
  if (address < 0x8000) return romByte(address);
  if (address < 0xA000) {
    // The video unit is caught up first, so readVram sees its state at now_.
    syncPpu();
    return state_.ppu.readVram(address);
  }
  if (address < 0xC000) {
    // A selected clock register is brought up to now_ before it is read.
    if (state_.cartridge.clockSelected()) syncClock();
    return state_.cartridge.readRam(address);
  }
  // Echo reads fold 0xE000-0xFDFF onto 0xC000-0xDDFF.
  if (address < 0xFE00) return state_.wram[(address - 0xC000) & 0x1FFF];
  return readOamBus(address);
}

std::uint8_t Machine::readOamBus(std::uint16_t address) {
  const bool oam = address < 0xFEA0;
  // During DMA, OAM reads 0xFF and the unusable area reads 0x00, with no corruption.
  if (state_.dma.onBus) return oam ? 0xFF : 0x00;
  corruptOam(OamCorruption::Read);
  if (!oam) return 0x00;  // the unusable area 0xFEA0-0xFEFF
  return state_.ppu.readOam(address);
}

// Kept out of line, as writeOamBus is: inlined, these rare paths cost the
// instructions that check for them, and the write path's common case, code
// size and saved registers.
[[gnu::noinline]] void Machine::corruptOam(OamCorruption kind) {
  // The video unit is caught up first, because the corruption depends on where the OAM scan stands
  // at now_.
  syncPpu();
  // The colour model has no such fault, and while OAM DMA holds OAM the CPU does not reach it.
  if (!colour_ && !state_.dma.onBus) state_.ppu.corruptOam(kind);
}

void Machine::writeMemory(std::uint16_t address, std::uint8_t value) {
  // Only work RAM pages are in writeMap_, so this branch covers exactly 0xC000-0xEFFF.
  if (std::uint8_t* page = writeMap_[address >> 12]) {
    page[address & 0xFFF] = value;
    return;
  }
  if (address >= 0xFF80) {
    if (address == 0xFFFF) {
      state_.interruptEnable = value;
    } else {
      state_.hram[address - 0xFF80] = value;
    }
    return;
  }
  if (address >= 0xFF00) {
    writeIo(address, value);
    return;
  }
  if (address < 0x8000) {
    if (state_.cartridge.kind().rtc && address >= 0x6000) syncClock();  // latching reads the clock
    state_.cartridge.writeControl(address, value);
    // A control write can switch ROM or RAM banks, so the read map is rebuilt after every one.
    updateReadMap();
    return;
  }
  if (address < 0xA000) {
    syncPpu();
    state_.ppu.writeVram(address, value);
    // The video unit's due time is recomputed after the write, and the schedule with it.
    refreshPpuEvent();
    scheduleNextEvent();
    return;
  }
  if (address < 0xC000) {
    if (state_.cartridge.clockSelected()) syncClock();
    state_.cartridge.writeRam(address, value);
    return;
  }
  if (address < 0xFE00) {
    // Only 0xF000-0xFDFF reaches this point, because lower work RAM pages go through the write
    // map; subtracting 0xE000 folds it onto wram[0x1000-0x1DFF].
    state_.wram[(address - 0xE000) & 0x1FFF] = value;
    return;
  }
  writeOamBus(address, value);
}

[[gnu::noinline]] void Machine::writeOamBus(std::uint16_t address, std::uint8_t value) {
  // Writes during DMA are dropped, with no corruption.
  if (state_.dma.onBus) return;
  corruptOam(OamCorruption::Write);
  if (address < 0xFEA0) state_.ppu.writeOam(address, value);
}

std::uint8_t Machine::readIo(std::uint16_t address) {
  switch (address) {
    case 0xFF00:
      return state_.joypad.read();
    case 0xFF01:
    case 0xFF02:
      // Serial, timer and sound registers are read after syncDivider, and video registers after
      // syncPpu, so each value is the one at now_.
      syncDivider();
      scheduleNextEvent();
      return state_.serial.read(address);
    case 0xFF04:
    case 0xFF05:
    case 0xFF06:
    case 0xFF07:
      syncDivider();
      scheduleNextEvent();
      return state_.timer.read(address);
    case 0xFF0F:
      // Unused IF bits 5-7 read as 1.
      return static_cast<std::uint8_t>(state_.interruptFlags | 0xE0);
    case 0xFF46:
      return state_.dma.source;
    case 0xFF4C:
      return colour_ ? state_.colourRegister4C : 0xFF;
    case 0xFF6C:
      return colour_ ? state_.colourRegister6C : 0xFF;
    default:
      break;
  }
  if (address >= 0xFF10 && address <= 0xFF3F) {
    syncDivider();
    scheduleNextEvent();
    return state_.apu.read(address);
  }
  if (address >= 0xFF40 && address <= 0xFF4B) {
    syncPpu();
    scheduleNextEvent();
    return state_.ppu.readRegister(address);
  }
  // Unmapped I/O registers read 0xFF.
  return 0xFF;
}

void Machine::writeIo(std::uint16_t address, std::uint8_t value) {
  switch (address) {
    case 0xFF00:
      // Selecting a group whose keys are held can pull a line low and request the joypad
      // interrupt.
      state_.interruptFlags |= state_.joypad.write(value);
      return;
    case 0xFF01:
    case 0xFF02:
      syncDivider();
      state_.serial.write(address, value);
      // A serial write can start or end a transfer, which changes the divider event.
      refreshDividerEvent();
      scheduleNextEvent();
      return;
    case 0xFF04:
    case 0xFF05:
    case 0xFF06:
    case 0xFF07: {
      syncDivider();
      const std::uint16_t before = state_.timer.divider();
      // When the timer's write returns true, the frame sequencer is clocked here, outside
      // syncDivider's edge loop.
      if (state_.timer.write(address, value)) state_.apu.frameSequencerClock();
      // Resetting the divider is a falling edge of bit 8 too, when it was set.
      if (address == 0xFF04 && (before & 0x100) && state_.serial.clock()) {
        state_.interruptFlags |= Serial::kInterrupt;
        if (serialCallback_) serialCallback_(state_.serial.sentByte());
      }
      refreshDividerEvent();
      scheduleNextEvent();
      return;
    }
    case 0xFF0F:
      // IF keeps bits 5-7 set, matching what a read returns.
      state_.interruptFlags = static_cast<std::uint8_t>(value | 0xE0);
      return;
    case 0xFF46:
      // Starting DMA adds its M-cycle step to the schedule.
      startDma(value);
      scheduleNextEvent();
      return;
    case 0xFF4C:
      if (colour_) state_.colourRegister4C = value;
      return;
    case 0xFF6C:
      if (colour_) state_.colourRegister6C = value;
      return;
    default:
      break;
  }
  if (address >= 0xFF10 && address <= 0xFF3F) {
    syncDivider();
    state_.apu.write(address, value);
    scheduleNextEvent();
    return;
  }
  // A video register write can move the video unit's next event.
  if (address >= 0xFF40 && address <= 0xFF4B) {
    syncPpu();
    state_.ppu.writeRegister(address, value);
    refreshPpuEvent();
    scheduleNextEvent();
  }
}

void Machine::stop() {
  // STOP resets the divider as a write to DIV does.
  writeIo(0xFF04, 0);
}

// ---- Steps ---------------------------------------------------------------

std::uint32_t Machine::waitStep() {
  CpuState& cpu = state_.cpu;
  switch (cpu.mode) {
    case CpuMode::Halted:
      // The M-cycle in which a request is seen is the one spent leaving HALT.
      if (pendingInterrupts() != 0) cpu.mode = CpuMode::Running;
      tick();
      return 4;
    case CpuMode::Stopped:
      // The clock is stopped: nothing else runs until a joypad line goes low.
      if (state_.joypad.lines() != 0x0F) cpu.mode = CpuMode::Running;
      return 4;
    default:
      tick();
      return 4;
  }
}

// Each step runs in this order: host I/O edits, a wait check, interrupt dispatch, the execution
// callback, the EI delay, then the instruction. The result is now_ minus the start, so it includes
// every tick made inside, nested steps too.
std::uint32_t Machine::step() {
  if (ioExposed_) [[unlikely]]
    reconcileIo();
  CpuState& cpu = state_.cpu;
  const std::uint64_t start = now_;
  if (cpu.mode != CpuMode::Running) [[unlikely]] {
    // A host that loaded another PC has taken the CPU out of its wait.
    if (cpu.regs.pc == cpu.waitPc) return waitStep();
    cpu.mode = CpuMode::Running;
  }
  // A dispatched interrupt takes the whole step, and the execution callback does not see it.
  if (cpu.ime && pendingInterrupts() != 0) {
    Sm83<Machine>::dispatchInterrupt(cpu, *this);
    return static_cast<std::uint32_t>(now_ - start);
  }
  if (executionCallback_) [[unlikely]] {
    bool stopped = false;
    {
      CallbackScope scope(*this);
      // The callback may change PC or the CPU mode, and both are checked again below.
      stopped = (*executionCallback_)(cpu.regs.pc);
    }
    // A stopped step reports only the cycles the callback itself used.
    if (stopped) return static_cast<std::uint32_t>(now_ - start);
    if (cpu.mode != CpuMode::Running) {
      if (cpu.regs.pc == cpu.waitPc) return static_cast<std::uint32_t>(now_ - start) + waitStep();
      cpu.mode = CpuMode::Running;
    }
  }
  // EI takes effect one instruction late: IME is set here, and eiJustTookEffect marks the
  // instruction that follows for the core.
  cpu.eiJustTookEffect = cpu.eiPending;
  if (cpu.eiPending) {
    cpu.ime = true;
    cpu.eiPending = false;
  }
  // A step nested in a read or write callback runs inside the outer
  // instruction, which is still under way when this one ends.
  const bool outerMidInstruction = callbackDepth_ > 0 && midInstruction_;
  midInstruction_ = true;
  Sm83<Machine>::executeInstruction(cpu, *this);
  // The outer value is restored rather than cleared, so an outer instruction still under way keeps
  // reporting that it is mid-instruction.
  midInstruction_ = outerMidInstruction;
  cpu.eiJustTookEffect = false;
  return static_cast<std::uint32_t>(now_ - start);
}

void Machine::hostWrite(std::uint16_t address, std::uint8_t value) {
  if (ioExposed_) reconcileIo();
  if (!writeCallback_ || callWrite(address, value)) writeMemory(address, value);
}

// ---- Host access -----------------------------------------------------------

std::uint8_t* Machine::exposeIo() {
  // Any view already out is applied first, then every unit is caught up so readIo returns values
  // at now_.
  if (ioExposed_) reconcileIo();
  syncAll();
  for (std::uint16_t i = 0; i < 0x80; ++i)
    ioView_[i] = readIo(static_cast<std::uint16_t>(0xFF00 + i));
  // ioPublished_ keeps the snapshot, so reconcileIo can tell which bytes the host changed.
  ioPublished_ = ioView_;
  ioExposed_ = true;
  return ioView_.data();
}

void Machine::reconcileIo() {
  ioExposed_ = false;
  for (std::uint16_t i = 0; i < 0x80; ++i) {
    // Only changed bytes are written, in address order, so an untouched register gets no write
    // side effect; an unchanged DIV, for example, is not reset.
    if (ioView_[i] != ioPublished_[i]) writeIo(static_cast<std::uint16_t>(0xFF00 + i), ioView_[i]);
  }
}

void Machine::setKeys(std::uint8_t mask) {
  // Pressing a key in a selected group requests the joypad interrupt.
  state_.interruptFlags |= state_.joypad.setKeys(mask);
}

void Machine::setSampleRate(std::uint32_t rate) {
  // Sound is caught up at the old rate first, and the sample flush deadline in the divider event
  // then follows the new rate.
  syncDivider();
  sampleRate_ = rate;
  state_.apu.setSampleRate(rate);
  refreshDividerEvent();
  scheduleNextEvent();
}

void Machine::setSampleCallback(std::function<void(std::int16_t, std::int16_t)> callback) {
  // The callback is also kept here so applyOutputSettings can hand it to a fresh sound unit after
  // a reset or load.
  sampleCallback_ = std::move(callback);
  state_.apu.setSampleCallback(sampleCallback_);
}

void Machine::setRenderingEnabled(bool on) {
  renderingEnabled_ = on;
  state_.ppu.setRenderingEnabled(on);
}

void Machine::setPixelBuffer(std::uint32_t* pixels) {
  // The buffer is also kept here so applyOutputSettings can hand it to a fresh video unit.
  pixelBuffer_ = pixels;
  state_.ppu.setPixelBuffer(pixels);
}

void Machine::setRgbEncoder(
    std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> encoder) {
  rgbEncoder_ = std::move(encoder);
  state_.ppu.setRgbEncoder(rgbEncoder_);
}

void Machine::setVblankCallback(std::function<void(int)> callback) {
  vblankCallback_ = std::move(callback);
  state_.ppu.setVblankCallback(vblankCallback_);
}

void Machine::setExecutionCallback(std::function<bool(std::uint16_t)> callback) {
  // Called from inside a callback, the running function object is parked in retiredExecution_
  // instead of being destroyed, and CallbackScope frees it when the depth returns to 0. An empty
  // function clears the callback.
  if (callbackDepth_ > 0 && executionCallback_)
    retiredExecution_.push_back(std::move(executionCallback_));
  executionCallback_ =
      callback ? std::make_unique<ExecutionCallback>(std::move(callback)) : nullptr;
}

void Machine::setReadCallback(std::function<std::uint8_t(std::uint16_t, std::uint8_t)> callback) {
  // Retired in the same way as the execution callback.
  if (callbackDepth_ > 0 && readCallback_) retiredRead_.push_back(std::move(readCallback_));
  readCallback_ = callback ? std::make_unique<ReadCallback>(std::move(callback)) : nullptr;
}

void Machine::setWriteCallback(std::function<bool(std::uint16_t, std::uint8_t)> callback) {
  // Retired in the same way as the execution callback.
  if (callbackDepth_ > 0 && writeCallback_) retiredWrite_.push_back(std::move(writeCallback_));
  writeCallback_ = callback ? std::make_unique<WriteCallback>(std::move(callback)) : nullptr;
}

void Machine::setSerialCallback(std::function<void(std::uint8_t)> callback) {
  serialCallback_ = std::move(callback);
}

}  // namespace travune::vm::gb
