/*
 * Keeps SampleMemory's resident samples as an unordered vector of entries with directory indices
 * tracked in a bitset. allocate returns an existing entry, or places a new one by first fit below
 * the top. When nothing fits, it evicts the idle entries of one gap between in-use entries.
 * takeIndex hands out indices from 8 and evicts when they run out. acquire and release count
 * channel users, and only entries with a use count of zero are ever evicted, here or by lowerTop.
 */
#include "engine/audio/sample_memory.hpp"

#include <algorithm>

#include "engine/audio/snes_sound_map.hpp"

namespace travune {

namespace {

constexpr std::uint32_t kStart = snes::kResidentStart;
constexpr std::size_t kFirstResidentIndex = 8;

// Summed in 32 bits, so an entry reaching past 0xFFFF does not wrap to a low end.
std::uint32_t endOf(const SampleEntry& entry) {
  return std::uint32_t{entry.address} + entry.length;
}

}  // namespace

SampleMemory::SampleMemory() : top_(snes::kInitialTop) {
  // 0-7 are the stream areas' entries.
  for (std::size_t i = 0; i < kFirstResidentIndex; ++i) indices_.set(i);
}

SampleEntry* SampleMemory::entryOf(AudioId id) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [id](const SampleEntry& entry) { return entry.id == id; });
  return found == entries_.end() ? nullptr : &*found;
}

bool SampleMemory::find(AudioId id) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [id](const SampleEntry& entry) { return entry.id == id; });
}

// A hit refreshes lastUse and returns the stored place, whatever length is passed. A failure
// returns the default placement, with ok false.
SamplePlacement SampleMemory::allocate(AudioId id, std::uint16_t length, std::uint64_t now) {
  if (SampleEntry* entry = entryOf(id)) {
    entry->lastUse = now;
    return {entry->address, entry->directoryIndex, true};
  }
  std::optional<std::uint16_t> room = firstFit(length);
  if (!room) room = evict(length);
  if (!room) return {};
  const std::optional<std::uint8_t> index = takeIndex();
  if (!index) return {};
  entries_.push_back({id, *room, length, *index, 0, false, now, 0});
  return {*room, *index, true};
}

std::vector<const SampleEntry*> SampleMemory::placedEntries(bool inUseOnly) const {
  std::vector<const SampleEntry*> placed;
  for (const SampleEntry& entry : entries_) {
    // Skips entries lying wholly below the region's start or at or above the top.
    if (entry.address < top_ && endOf(entry) > kStart && (!inUseOnly || entry.useCount != 0)) {
      placed.push_back(&entry);
    }
  }
  std::sort(placed.begin(), placed.end(),
            [](const SampleEntry* a, const SampleEntry* b) { return a->address < b->address; });
  return placed;
}

// Walks placed entries by address, with d the end of the occupied prefix. With an entry at
// [0x8700, 0x8800), a length of 8 fits at 0x86F8, since 0x8700 − 0x86F8 = 8. max keeps d from
// moving back over overlapping entries.
std::optional<std::uint16_t> SampleMemory::firstFit(std::uint32_t length) const {
  std::uint32_t d = kStart;
  for (const SampleEntry* entry : placedEntries(false)) {
    const std::uint32_t start = std::max<std::uint32_t>(entry->address, kStart);
    if (start >= d && start - d >= length) return static_cast<std::uint16_t>(d);
    d = std::max(d, std::min<std::uint32_t>(top_, endOf(*entry)));
  }
  if (top_ >= d && top_ - d >= length) return static_cast<std::uint16_t>(d);
  return std::nullopt;
}

// Gaps are bounded only by in-use entries, so idle entries inside a gap count as reclaimable
// space. Only gaps with at least one idle entry starting in them can be chosen. All of that gap's
// idle entries are removed, and its start is returned.
std::optional<std::uint16_t> SampleMemory::evict(std::uint32_t length) {
  if (entries_.empty() || top_ <= kStart) return std::nullopt;

  struct Gap {
    std::uint32_t start;
    std::uint32_t end;
  };
  std::vector<Gap> gaps;
  std::uint32_t start = kStart;
  for (const SampleEntry* used : placedEntries(true)) {
    gaps.push_back({start, used->address});
    start = std::min<std::uint32_t>(top_, endOf(*used));
  }
  gaps.push_back({start, top_});

  std::optional<std::size_t> chosen;
  std::uint64_t chosenNewest = 0;
  for (std::size_t g = 0; g < gaps.size(); ++g) {
    const Gap& gap = gaps[g];
    // Zero when an in-use entry overlaps the previous one's end.
    const std::uint32_t size = gap.end > gap.start ? gap.end - gap.start : 0;
    if (length != 0 && size < length) continue;
    std::optional<std::uint64_t> newest;
    for (const SampleEntry& entry : entries_) {
      if (entry.useCount == 0 && entry.address >= gap.start && entry.address < gap.end) {
        newest = std::max(newest.value_or(0), entry.lastUse);
      }
    }
    // The gap whose newest idle sample is the oldest; the earlier on a tie.
    if (newest && (!chosen || *newest < chosenNewest)) {
      chosen = g;
      chosenNewest = *newest;
    }
  }
  if (!chosen) return std::nullopt;

  const Gap gap = gaps[*chosen];
  std::vector<AudioId> evicted;
  for (const SampleEntry& entry : entries_) {
    if (entry.useCount == 0 && entry.address >= gap.start && entry.address < gap.end) {
      evicted.push_back(entry.id);
    }
  }
  for (const AudioId id : evicted) remove(id);
  return static_cast<std::uint16_t>(gap.start);
}

std::optional<std::uint8_t> SampleMemory::takeIndex() {
  for (;;) {
    for (std::size_t i = kFirstResidentIndex; i < indices_.size(); ++i) {
      if (!indices_.test(i)) {
        indices_.set(i);
        return static_cast<std::uint8_t>(i);
      }
    }
    // Every index is taken: free some by evicting idle samples. With at
    // most eight samples in use that always succeeds; should it not, the
    // caller is told instead of looping.
    const std::size_t before = entries_.size();
    if (!evict(0) || entries_.size() == before) return std::nullopt;
  }
}

// Both directory indices are freed before the entry is erased, so takeIndex can hand them out
// again.
void SampleMemory::remove(AudioId id) {
  for (const SampleEntry& entry : entries_) {
    if (entry.id != id) continue;
    indices_.reset(entry.directoryIndex);
    if (entry.hasLoopIndex) indices_.reset(entry.loopIndex);
  }
  std::erase_if(entries_, [id](const SampleEntry& entry) { return entry.id == id; });
}

void SampleMemory::acquire(AudioId id) {
  if (SampleEntry* entry = entryOf(id)) ++entry->useCount;
}

void SampleMemory::release(AudioId id) {
  if (SampleEntry* entry = entryOf(id); entry != nullptr && entry->useCount != 0) {
    --entry->useCount;
  }
}

// The entry is looked up again after takeIndex, since an eviction erases from entries_ and can
// move the element the old pointer named.
std::uint8_t SampleMemory::loopIndex(AudioId id) {
  SampleEntry* entry = entryOf(id);
  if (entry == nullptr) return 0;
  if (entry->hasLoopIndex) return entry->loopIndex;
  // Held while an index is taken, so an eviction cannot take the entry
  // itself.
  ++entry->useCount;
  const std::optional<std::uint8_t> index = takeIndex();
  entry = entryOf(id);
  --entry->useCount;
  if (!index) return 0;
  entry->loopIndex = *index;
  entry->hasLoopIndex = true;
  return *index;
}

// An entry at 0x9000 of length 0x100 ends at 0x9100; lowerTop(0x9080) removes it if idle,
// otherwise keeps it and returns true. The top moves either way.
bool SampleMemory::lowerTop(std::uint16_t address) {
  bool inUseAbove = false;
  std::vector<AudioId> evicted;
  for (const SampleEntry& entry : entries_) {
    if (endOf(entry) <= address) continue;
    if (entry.useCount != 0) {
      inUseAbove = true;
    } else {
      evicted.push_back(entry.id);
    }
  }
  for (const AudioId id : evicted) remove(id);
  top_ = address;
  return inUseAbove;
}

bool SampleMemory::anyInUseAbove(std::uint16_t address) const {
  return std::any_of(entries_.begin(), entries_.end(), [address](const SampleEntry& entry) {
    return entry.useCount != 0 && endOf(entry) > address;
  });
}

}  // namespace travune
