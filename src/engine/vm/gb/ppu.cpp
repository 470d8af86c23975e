#include "engine/vm/gb/ppu.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/vm/gb/ppu_scanline.hpp"

namespace travune::vm::gb {
namespace {

// Twenty OAM rows at four cycles each, so corruptOam() finds the scanned row as lineCycle_ / 4.
constexpr std::uint32_t kOamScanCycles = 80;
// Switching the LCD on puts the unit this far into line 0: the M-cycle of the
// write counts as the line's first, so that line is one M-cycle short and LY
// turns 1 452 cycles after the write.
constexpr std::uint32_t kSwitchOnLineCycle = 4;
constexpr std::uint8_t kFirstVblankLine = 144;
constexpr std::uint8_t kLastLine = 153;
// On the last line LY reads 153 only briefly before it already reads 0.
constexpr std::uint32_t kLastLineLyCycles = 4;
// The most pixelTransferCycles() can return: 7 for SCX % 8, 6 for the window, and ten objects at 6
// stall cycles plus at most 5 of waiting each.
constexpr std::uint32_t kMaxPixelTransferCycles = kMinPixelTransferCycles + 7 + 6 + 10 * 11;

constexpr std::uint8_t kInterruptVblank = 0x01;
constexpr std::uint8_t kInterruptStat = 0x02;

constexpr std::uint8_t kStatHblankSource = 0x08;
constexpr std::uint8_t kStatVblankSource = 0x10;
constexpr std::uint8_t kStatOamSource = 0x20;
constexpr std::uint8_t kStatLycSource = 0x40;
constexpr std::uint8_t kStatWritable = 0x78;

constexpr std::uint8_t kLcdcObjEnable = 0x02;
constexpr std::uint8_t kLcdcTallObjects = 0x04;
constexpr std::uint8_t kLcdcOn = 0x80;

// The four DMG shades, lightest first, as the same value in R, G and B.
constexpr std::array<std::uint8_t, 4> kShadeLevels = {0xFF, 0xAA, 0x55, 0x00};

// For example, shade 0x55 becomes 0xFF555555.
std::uint32_t defaultEncoding(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xFF000000u | std::uint32_t{b} << 16 | std::uint32_t{g} << 8 | r;
}

}  // namespace

Ppu::Ppu() {
  // Fills shadeColours_ with the default encoding, so lines can be rendered before any encoder is
  // set.
  setRgbEncoder(nullptr);
}

std::span<std::uint8_t> Ppu::vram() {
  return vram_;
}
std::span<std::uint8_t> Ppu::oam() {
  return oam_;
}

std::uint8_t Ppu::readVram(std::uint16_t address) const {
  // Masking with 0x1FFF maps 0x8000-0x9FFF onto indices 0-0x1FFF.
  if (lcdOn() && mode_ == 3) return 0xFF;
  return vram_[address & 0x1FFFu];
}

void Ppu::writeVram(std::uint16_t address, std::uint8_t value) {
  if (lcdOn() && mode_ == 3) return;
  vram_[address & 0x1FFFu] = value;
}

std::uint8_t Ppu::readOam(std::uint16_t address) const {
  // The unsigned subtraction wraps an address below 0xFE00 to a huge index, so one bound check
  // rejects both sides; 0xFEA0-0xFEFF gives 160-255 and reads 0xFF.
  const unsigned index = address - 0xFE00u;
  if (index >= oam_.size() || (lcdOn() && mode_ >= 2)) return 0xFF;
  return oam_[index];
}

void Ppu::writeOam(std::uint16_t address, std::uint8_t value) {
  const unsigned index = address - 0xFE00u;
  if (index >= oam_.size() || (lcdOn() && mode_ >= 2)) return;
  oam_[index] = value;
}

// Ignores the mode, so DMA writes land even during OAM scan and pixel transfer.
void Ppu::dmaWriteOam(std::uint8_t index, std::uint8_t value) {
  if (index < oam_.size()) oam_[index] = value;
}

void Ppu::corruptOam(OamCorruption kind) {
  // In mode 2, lineCycle_ is 0-79, so the row is 0-19; at cycle 40 it is row 10. The startup line
  // reads mode 0, so it is never corrupted.
  if (!lcdOn() || mode_ != 2) return;
  corruptOamRow(oam_, static_cast<int>(lineCycle_ / 4), kind);
}

bool Ppu::dmaBlocksOam() const {
  return false;
}

std::uint8_t Ppu::ly() const {
  if (line_ == kLastLine && lineCycle_ >= kLastLineLyCycles) return 0;
  return line_;
}

std::uint8_t Ppu::readRegister(std::uint16_t address) const {
  switch (address) {
    case 0xFF40:
      return lcdc_;
    case 0xFF41:
      // Bit 7 always reads 1, and the coincidence bit is computed live from LY and LYC.
      return static_cast<std::uint8_t>(0x80 | statEnables_ | (coincidence() ? 0x04 : 0) | mode_);
    case 0xFF42:
      return scy_;
    case 0xFF43:
      return scx_;
    case 0xFF44:
      return ly();
    case 0xFF45:
      return lyc_;
    case 0xFF47:
      return bgp_;
    case 0xFF48:
      return obp0_;
    case 0xFF49:
      return obp1_;
    case 0xFF4A:
      return wy_;
    case 0xFF4B:
      return wx_;
    default:
      return 0xFF;
  }
}

void Ppu::writeRegister(std::uint16_t address, std::uint8_t value) {
  switch (address) {
    case 0xFF40: {
      const bool wasOn = lcdOn();
      lcdc_ = value;
      // Only a change of bit 7 resets the timing; rewriting LCDC with the same on/off state keeps
      // the line and cycle.
      if (wasOn != lcdOn()) switchLcd(lcdOn());
      break;
    }
    case 0xFF41: {
      // On DMG a STAT write briefly enables every source, so it raises an
      // interrupt during HBlank, VBlank or LY == LYC.
      const bool before = statLine_;
      const bool glitch = lcdOn() && (mode_ <= 1 || coincidence());
      statEnables_ = value & kStatWritable;
      // The interrupt fires only if the line was low before the write, so neither the glitch nor a
      // new source raises anything while another source holds the line high.
      statLine_ = statSignal(false);
      if (!before && (glitch || statLine_)) pendingInterrupts_ |= kInterruptStat;
      break;
    }
    case 0xFF42:
      scy_ = value;
      break;
    case 0xFF43:
      scx_ = value;
      break;
    case 0xFF45:
      lyc_ = value;
      // The match is re-evaluated at once, so an LYC write equal to the current LY raises STAT
      // when the LYC source is enabled and the line was low.
      pendingInterrupts_ |= updateStatLine();
      break;
    case 0xFF47:
      bgp_ = value;
      break;
    case 0xFF48:
      obp0_ = value;
      break;
    case 0xFF49:
      obp1_ = value;
      break;
    case 0xFF4A:
      wy_ = value;
      break;
    case 0xFF4B:
      wx_ = value;
      break;
    default:  // LY is read-only
      break;
  }
}

std::uint8_t Ppu::advance(std::uint32_t cycles) {
  // Interrupts raised by writes since the last call are always returned first, even by advance(0).
  std::uint8_t raised = std::exchange(pendingInterrupts_, 0);
  if (!lcdOn()) {
    advanceWhileOff(cycles);
    return raised;
  }
  // Nothing observable changes between two mode or line boundaries, so time
  // moves from one boundary to the next.
  while (cycles > 0) {
    const std::uint32_t boundary = nextBoundary();
    // nextBoundary() always lies beyond lineCycle_, so the step is positive. With a transfer of
    // 172 cycles, advancing 100 from cycle 0 stops at 80 to start the transfer and then moves 20
    // more.
    const std::uint32_t step = std::min(cycles, boundary - lineCycle_);
    lineCycle_ += step;
    cycles -= step;
    // If the cycles run out before the boundary, the loop ends in the middle of the mode and the
    // boundary is handled by a later call.
    if (lineCycle_ == boundary) raised |= reachBoundary();
  }
  return raised;
}

std::uint32_t Ppu::cyclesUntilNextEvent() const {
  if (pendingInterrupts_ != 0) return 0;
  // Counts down to the next blank-frame delivery; offCycles_ stays below a frame, so this is never
  // 0.
  if (!lcdOn()) return kCyclesPerFrame - offCycles_;
  return nextBoundary() - lineCycle_;
}

std::uint32_t Ppu::nextBoundary() const {
  if (line_ < kFirstVblankLine) {
    // The startup line also uses the boundary at 80, although mode_ reads 0 there, so its transfer
    // starts at the usual point.
    if (lineCycle_ < kOamScanCycles) return kOamScanCycles;
    if (lineCycle_ < kOamScanCycles + transferCycles_) return kOamScanCycles + transferCycles_;
  } else if (line_ == kLastLine && lineCycle_ < kLastLineLyCycles) {
    return kLastLineLyCycles;
  }
  return kCyclesPerLine;
}

std::uint8_t Ppu::reachBoundary() {
  if (lineCycle_ == kCyclesPerLine) {
    lineCycle_ = 0;
    // The short startup line ends at the first line wrap.
    startupLine_ = false;
    line_ = static_cast<std::uint8_t>((line_ + 1) % kLinesPerFrame);
    return startLine();
  }
  if (line_ < kFirstVblankLine && lineCycle_ == kOamScanCycles) {
    startPixelTransfer();
  } else if (line_ < kFirstVblankLine) {
    mode_ = 0;
  }
  // Otherwise LY just dropped to 0 on the last line.
  return updateStatLine();
}

std::uint8_t Ppu::startLine() {
  if (line_ == 0) {
    windowLine_ = 0;
    windowTriggered_ = false;
    // Assumed complete if rendering is possible now; any line that cannot be rendered clears it
    // before VBlank.
    frameComplete_ = canRender();
  }
  if (line_ == kFirstVblankLine) return startVblank();
  if (line_ < kFirstVblankLine) {
    mode_ = 2;
    // Checked again when pixel transfer starts, so a WY write during the OAM scan still triggers
    // the window.
    if (wy_ == line_) windowTriggered_ = true;
  }
  return updateStatLine();
}

void Ppu::startPixelTransfer() {
  mode_ = 3;
  LineObjects objects;
  if (lcdc_ & kLcdcObjEnable) {
    // Without object enable the list stays empty, so objects add no transfer time.
    objects = selectLineObjects(oam_, line_, (lcdc_ & kLcdcTallObjects) != 0);
  }
  if (wy_ == line_) windowTriggered_ = true;
  const bool windowShown = windowTriggered_ && windowCoversLine(lcdc_, wx_);
  // Must be set here, since nextBoundary() uses it for the HBlank boundary of this line.
  transferCycles_ = pixelTransferCycles(oam_, objects, scx_, windowShown);

  if (!blankFrame_) {
    if (canRender()) {
      ScanlineInputs in;
      in.lcdc = lcdc_;
      in.scy = scy_;
      in.scx = scx_;
      in.bgp = bgp_;
      in.obp0 = obp0_;
      in.obp1 = obp1_;
      in.wx = wx_;
      in.ly = line_;
      in.windowLine = windowLine_;
      in.windowShown = windowShown;
      std::array<std::uint8_t, kScanlineWidth> shades;
      renderScanline(vram_, oam_, objects, in, shades);
      // line_ is below 144 here, so the row lies inside the kWidth x kHeight buffer.
      std::uint32_t* row = pixels_ + static_cast<std::size_t>(line_) * kWidth;
      for (int x = 0; x < kWidth; ++x) row[x] = shadeColours_[shades[static_cast<std::size_t>(x)]];
    } else {
      frameComplete_ = false;
    }
  }
  // The window keeps its own count of the lines it was drawn on, so a window hidden for some lines
  // resumes at its next row.
  if (windowShown) ++windowLine_;
}

std::uint8_t Ppu::startVblank() {
  mode_ = 1;
  // Entering VBlank also counts as the OAM-scan source for a moment.
  std::uint8_t raised = kInterruptVblank | updateStatLine(true);
  // Dropping the extra source straight away lets the line fall again when no other source holds
  // it; doing this first would lose the extra edge.
  raised |= updateStatLine(false);
  int type = kFrameNotRendered;
  // A blank frame takes precedence; kFrameRendered needs every line of the frame to have been
  // rendered.
  if (canRender() && blankFrame_) {
    fillBlank();
    type = kFrameBlank;
  } else if (canRender() && frameComplete_) {
    type = kFrameRendered;
  }
  blankFrame_ = false;
  deliverFrame(type);
  return raised;
}

void Ppu::advanceWhileOff(std::uint32_t cycles) {
  // The screen shows nothing while the LCD is off; hand out a blank frame per
  // frame time so the picture keeps moving.
  std::uint64_t total = std::uint64_t{offCycles_} + cycles;
  while (total >= kCyclesPerFrame) {
    total -= kCyclesPerFrame;
    if (canRender()) {
      fillBlank();
      deliverFrame(kFrameBlank);
    } else {
      deliverFrame(kFrameNotRendered);
    }
  }
  offCycles_ = static_cast<std::uint32_t>(total);
}

void Ppu::switchLcd(bool on) {
  line_ = 0;
  lineCycle_ = on ? kSwitchOnLineCycle : 0;
  mode_ = 0;
  offCycles_ = 0;
  startupLine_ = on;
  if (!on) {
    // Forced low so the first source after switching back on can raise STAT; mode 0 also leaves
    // VRAM and OAM open.
    statLine_ = false;
    return;
  }
  // The first line after switching on has no OAM scan (STAT reads mode 0
  // until its pixel transfer, which starts where a scan would end), and the
  // first frame is not shown.
  windowLine_ = 0;
  windowTriggered_ = false;
  blankFrame_ = true;
  frameComplete_ = false;
  // With mode 0 and LY 0, this raises STAT if the HBlank source is enabled, or the LYC source with
  // LYC 0.
  pendingInterrupts_ |= updateStatLine();
}

bool Ppu::statSignal(bool extraOamSource) const {
  if (!lcdOn()) return false;
  // The LYC source is tested before the mode, so in mode 3 only a coincidence drives the line.
  if ((statEnables_ & kStatLycSource) && coincidence()) return true;
  if (extraOamSource && (statEnables_ & kStatOamSource)) return true;
  switch (mode_) {
    case 0:
      return (statEnables_ & kStatHblankSource) != 0;
    case 1:
      return (statEnables_ & kStatVblankSource) != 0;
    case 2:
      return (statEnables_ & kStatOamSource) != 0;
    default:
      return false;
  }
}

// The STAT interrupt fires only when the ORed sources go from low to high,
// so a source that rises while another holds the line raises nothing.
std::uint8_t Ppu::updateStatLine(bool extraOamSource) {
  const bool now = statSignal(extraOamSource);
  const bool rose = now && !statLine_;
  statLine_ = now;
  return rose ? kInterruptStat : 0;
}

void Ppu::deliverFrame(int type) {
  if (vblankCallback_) vblankCallback_(type);
}

void Ppu::fillBlank() {
  std::fill_n(pixels_, static_cast<std::size_t>(kWidth) * kHeight, shadeColours_[0]);
}

void Ppu::setRenderingEnabled(bool on) {
  // The current frame is then only partly drawn by the new setting, so it cannot be reported as
  // rendered.
  if (on != renderingEnabled_) frameComplete_ = false;
  renderingEnabled_ = on;
}

void Ppu::setPixelBuffer(std::uint32_t* pixels) {
  // Lines drawn so far went to the old buffer.
  if (pixels != pixels_) frameComplete_ = false;
  pixels_ = pixels;
}

void Ppu::setRgbEncoder(
    std::function<std::uint32_t(std::uint8_t, std::uint8_t, std::uint8_t)> encoder) {
  // The colours are worked out only here, so a new encoder recolours only pixels drawn afterwards.
  for (std::size_t i = 0; i < kShadeLevels.size(); ++i) {
    const std::uint8_t level = kShadeLevels[i];
    shadeColours_[i] =
        encoder ? encoder(level, level, level) : defaultEncoding(level, level, level);
  }
}

void Ppu::setVblankCallback(std::function<void(int)> callback) {
  vblankCallback_ = std::move(callback);
}

// statLine_ and the output fields are left out; load() derives statLine_ from the registers.
void Ppu::save(StateWriter& out) const {
  out.bytes(vram_.data(), vram_.size());
  out.bytes(oam_.data(), oam_.size());
  for (std::uint8_t reg : {lcdc_, statEnables_, scy_, scx_, lyc_, bgp_, obp0_, obp1_, wy_, wx_}) {
    out.value(reg);
  }
  out.value(line_);
  out.value(lineCycle_);
  out.value(mode_);
  out.value(transferCycles_);
  out.value(static_cast<std::uint8_t>(windowTriggered_));
  out.value(windowLine_);
  out.value(static_cast<std::uint8_t>(blankFrame_));
  out.value(offCycles_);
  out.value(pendingInterrupts_);
  out.value(static_cast<std::uint8_t>(startupLine_));
}

void Ppu::load(StateReader& in) {
  // Working on a copy keeps *this unchanged when a check throws; the output fields carry over from
  // the current unit.
  Ppu next = *this;
  in.bytes(next.vram_.data(), next.vram_.size());
  in.bytes(next.oam_.data(), next.oam_.size());
  for (std::uint8_t* reg : {&next.lcdc_, &next.statEnables_, &next.scy_, &next.scx_, &next.lyc_,
                            &next.bgp_, &next.obp0_, &next.obp1_, &next.wy_, &next.wx_}) {
    *reg = in.value<std::uint8_t>();
  }
  next.line_ = in.value<std::uint8_t>();
  next.lineCycle_ = in.value<std::uint32_t>();
  next.mode_ = in.value<std::uint8_t>();
  next.transferCycles_ = in.value<std::uint32_t>();
  const auto windowTriggered = in.value<std::uint8_t>();
  next.windowLine_ = in.value<std::uint8_t>();
  const auto blankFrame = in.value<std::uint8_t>();
  next.offCycles_ = in.value<std::uint32_t>();
  next.pendingInterrupts_ = in.value<std::uint8_t>();
  const auto startupLine = in.value<std::uint8_t>();
  // Read as bytes and checked before being turned into bools, so any value other than 0 or 1 is
  // rejected.
  if (windowTriggered > 1 || blankFrame > 1 || startupLine > 1) {
    throw std::invalid_argument("loadState: a video flag holds a value other than 0 or 1.");
  }
  next.windowTriggered_ = windowTriggered != 0;
  next.blankFrame_ = blankFrame != 0;
  next.startupLine_ = startupLine != 0;
  if ((next.statEnables_ & ~kStatWritable) != 0 || (next.pendingInterrupts_ & ~0x03) != 0) {
    throw std::invalid_argument("loadState: the video registers hold bits that cannot be set.");
  }
  if (!next.validTiming()) {
    throw std::invalid_argument("loadState: the video timing state is inconsistent.");
  }
  // Derived rather than loaded, so a source already high after loading raises nothing until it
  // falls and rises again.
  next.statLine_ = next.statSignal(false);
  // The buffer does not hold this frame's earlier lines, so the frame is reported as not rendered.
  next.frameComplete_ = false;
  *this = std::move(next);
}

bool Ppu::validTiming() const {
  if (transferCycles_ < kMinPixelTransferCycles || transferCycles_ > kMaxPixelTransferCycles ||
      windowLine_ > kHeight || offCycles_ >= kCyclesPerFrame) {
    return false;
  }
  // With the LCD off, the state must be exactly what switchLcd(false) leaves.
  if (!lcdOn()) return line_ == 0 && lineCycle_ == 0 && mode_ == 0 && !startupLine_;
  if (offCycles_ != 0 || line_ > kLastLine || lineCycle_ >= kCyclesPerLine) return false;
  if (startupLine_ && (line_ != 0 || lineCycle_ < kSwitchOnLineCycle)) return false;
  if (line_ >= kFirstVblankLine) return mode_ == 1;
  // The first 80 cycles read mode 0 on the startup line and mode 2 otherwise.
  if (lineCycle_ < kOamScanCycles) return mode_ == (startupLine_ ? 0 : 2);
  if (lineCycle_ < kOamScanCycles + transferCycles_) return mode_ == 3;
  return mode_ == 0;
}

}  // namespace travune::vm::gb
