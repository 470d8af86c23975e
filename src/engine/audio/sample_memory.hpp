#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio/driver_registration.hpp"

namespace travune {

// One sample resident in sound RAM; idle while no channel holds it.
struct SampleEntry {
  AudioId id = 0;
  std::uint16_t address = 0;
  std::uint16_t length = 0;
  std::uint8_t directoryIndex = 0;
  // The play-once variant's directory entry, valid when hasLoopIndex is set.
  std::uint8_t loopIndex = 0;
  bool hasLoopIndex = false;
  // The chip request counter at the last allocation call for it.
  std::uint64_t lastUse = 0;
  // Channels holding it.
  std::uint32_t useCount = 0;
};

// Where a sample was placed; ok is false when no room could be found.
struct SamplePlacement {
  std::uint16_t address = 0;
  std::uint8_t directoryIndex = 0;
  bool ok = false;
};

// The resident region of a SNES sound unit's RAM, from 0x86F8 up to a top
// that the echo buffer moves, with the sample-directory indices 8-255.
// Samples stay resident after use and are found again by id; idle ones are
// evicted, oldest use first, when room or indices run out. Production
// thread only.
class SampleMemory {
 public:
  SampleMemory();

  // The entry of `id` (its lastUse becoming `now`), else a new one.
  SamplePlacement allocate(AudioId id, std::uint16_t length, std::uint64_t now);
  bool find(AudioId id) const;
  // Add 1 to, or take 1 from (not below 0), the use count of id's entry.
  void acquire(AudioId id);
  void release(AudioId id);
  // The entry's second directory index, taken on first use and kept; 0
  // when id is not resident.
  std::uint8_t loopIndex(AudioId id);
  // Evicts every idle entry reaching above `address`, sets the top to it,
  // and returns whether an entry in use still reaches above it.
  bool lowerTop(std::uint16_t address);
  bool anyInUseAbove(std::uint16_t address) const;
  void setTop(std::uint16_t address) { top_ = address; }

  std::uint16_t top() const { return top_; }
  const std::vector<SampleEntry>& entries() const { return entries_; }
  bool indexInUse(std::uint8_t index) const { return indices_.test(index); }

 private:
  std::optional<std::uint16_t> firstFit(std::uint32_t length) const;
  // n = 0: any size.
  std::optional<std::uint16_t> evict(std::uint32_t length);
  std::optional<std::uint8_t> takeIndex();
  void remove(AudioId id);
  SampleEntry* entryOf(AudioId id);
  // The entries that reach into [0x86F8, top), in order of address; only
  // those in use when `inUseOnly`.
  std::vector<const SampleEntry*> placedEntries(bool inUseOnly) const;

  std::vector<SampleEntry> entries_;
  std::uint16_t top_;
  std::bitset<256> indices_;
};

}  // namespace travune
