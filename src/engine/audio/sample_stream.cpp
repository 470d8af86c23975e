/*
 * Implements SampleStream's block feeding. initialFill resets every counter, writes the head
 * blocks from base, then fills the whole ring. refill converts the DSP's read address into a ring
 * slot and counts the slots passed since the last call. It then writes ring blocks until written_
 * reaches consumed_ plus the lead. Source end and loop bits are always cleared; they are set again
 * only on a one-pass sample's last block or the ring's last slot.
 */
#include "engine/audio/sample_stream.hpp"

#include <algorithm>
#include <utility>

#include "engine/audio/snes_sound_map.hpp"

namespace travune {

namespace {

constexpr std::uint8_t kEndBit = 0x01;
constexpr std::uint8_t kLoopBit = 0x02;
constexpr std::uint32_t kRingStart = snes::kHeadBytes;
constexpr std::uint16_t kLastSlot = snes::kRingBlocks - 1;

}  // namespace

SampleStream::SampleStream(std::shared_ptr<const std::vector<std::uint8_t>> sample,
                           std::uint16_t base, bool onePass)
    : sample_(std::move(sample)),
      blockCount_(sample_ ? sample_->size() / snes::kBlockBytes : 0),
      base_(base),
      onePass_(onePass) {}

// A call that finds nothing left also sets finished_, which stops fillRing.
bool SampleStream::writeNext(std::vector<BlockWrite>& out, std::uint32_t address,
                             bool lastRingSlot) {
  // Nothing left: a one-pass sample past its end, or a sample without a
  // whole block.
  if (blockCount_ == 0 || (onePass_ && next_ >= blockCount_)) {
    finished_ = true;
    return false;
  }
  // A repeating sample wraps to its first block after its last.
  const std::uint64_t k = onePass_ ? next_ : next_ % blockCount_;
  const std::uint8_t* block = sample_->data() + k * snes::kBlockBytes;
  BlockWrite write;
  write.address = static_cast<std::uint16_t>(address);
  write.header = static_cast<std::uint8_t>(block[0] & ~(kEndBit | kLoopBit));
  std::copy(block + 1, block + snes::kBlockBytes, write.data.begin());
  if (onePass_ && k == blockCount_ - 1) {
    write.header |= kEndBit;
    finished_ = true;
  } else if (lastRingSlot) {
    // The DSP jumps back to the ring's start, the directory entry's loop.
    write.header |= kEndBit | kLoopBit;
  }
  out.push_back(write);
  ++next_;
  return true;
}

std::vector<BlockWrite> SampleStream::initialFill() {
  next_ = 0;
  written_ = 0;
  consumed_ = 0;
  lastSlot_ = 0;
  seen_ = false;
  finished_ = false;
  std::vector<BlockWrite> out;
  out.reserve(kMostBlocks);
  // A one-pass sample ending within the head sets finished_, so neither the head loop nor the ring
  // fill writes more.
  for (std::uint32_t i = 0; i < snes::kHeadBlocks && !finished_; ++i) {
    writeNext(out, base_ + i * snes::kBlockBytes, false);
  }
  fillRing(out, snes::kRingBlocks);
  return out;
}

void SampleStream::fillRing(std::vector<BlockWrite>& out, std::uint64_t limit) {
  while (!finished_ && written_ < limit) {
    const auto slot = static_cast<std::uint16_t>(written_ % snes::kRingBlocks);
    if (!writeNext(out, base_ + kRingStart + std::uint32_t{slot} * snes::kBlockBytes,
                   slot == kLastSlot)) {
      break;
    }
    ++written_;
  }
}

// An address in the head before the ring has been seen writes nothing.
std::vector<BlockWrite> SampleStream::refill(std::uint16_t readAddress) {
  std::vector<BlockWrite> out;
  if (readAddress < base_ || readAddress - base_ >= snes::kStreamAreaBytes) return out;
  const std::uint32_t offset = readAddress - base_;
  if (offset >= kRingStart) {
    // The slot is counted from the ring's first block.
    const auto slot = static_cast<std::uint16_t>(offset / snes::kBlockBytes - snes::kHeadBlocks);
    if (seen_) {
      // Slots passed wrap around the ring: with 279 slots, going from 277 to 2 adds (2 + 279 −
      // 277) % 279 = 4.
      consumed_ += (slot + snes::kRingBlocks - lastSlot_) % snes::kRingBlocks;
    } else {
      consumed_ = slot;
      seen_ = true;
    }
    lastSlot_ = slot;
    out.reserve(snes::kRingBlocks);
    fillRing(out, consumed_ + snes::kRingLead);
  } else if (seen_) {
    // Started again from the head: the head still holds the sample's first
    // blocks, so only the ring is written anew.
    consumed_ = 0;
    seen_ = false;
    finished_ = false;
    next_ = snes::kHeadBlocks;
    written_ = 0;
    out.reserve(snes::kRingBlocks);
    fillRing(out, snes::kRingBlocks);
  }
  return out;
}

}  // namespace travune
