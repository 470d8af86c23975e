#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace travune {

// One BRR block to store in sound RAM.
struct BlockWrite {
  std::uint16_t address = 0;
  std::uint8_t header = 0;
  std::array<std::uint8_t, 8> data{};

  friend bool operator==(const BlockWrite&, const BlockWrite&) = default;
};

// Feeds a long BRR sample, block by block, into its channel's stream area
// of sound RAM: a head of 176 blocks written once per start, then a ring of
// 279 blocks that the DSP loops over and that is kept up to 277 blocks ahead
// of the DSP's read position. Made on the production thread, then used only
// on the sound-chip voice's runner thread.
class SampleStream {
 public:
  static constexpr std::size_t kMostBlocks = 176 + 279;

  // `onePass`: play the sample once (the last block ends it); otherwise it
  // repeats without end.
  SampleStream(std::shared_ptr<const std::vector<std::uint8_t>> sample, std::uint16_t base,
               bool onePass);

  // The head and the whole ring, from the sample's start.
  std::vector<BlockWrite> initialFill();
  // The blocks that keep the ring ahead of the DSP, given the sound-RAM
  // address the DSP reads for the channel; none for an address outside the
  // stream area.
  std::vector<BlockWrite> refill(std::uint16_t readAddress);

  std::uint64_t consumed() const { return consumed_; }
  std::uint64_t written() const { return written_; }
  bool finished() const { return finished_; }
  std::uint16_t base() const { return base_; }
  bool onePass() const { return onePass_; }

 private:
  // Writes source block `next_` at `address` unless the sample is used up;
  // false when nothing was written.
  bool writeNext(std::vector<BlockWrite>& out, std::uint32_t address, bool lastRingSlot);
  // Ring blocks from slot `written_` on while `written_` < `limit`.
  void fillRing(std::vector<BlockWrite>& out, std::uint64_t limit);

  std::shared_ptr<const std::vector<std::uint8_t>> sample_;
  std::uint64_t blockCount_;
  std::uint16_t base_;
  bool onePass_;
  std::uint64_t next_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint16_t lastSlot_ = 0;
  bool seen_ = false;
  bool finished_ = false;
};

}  // namespace travune
