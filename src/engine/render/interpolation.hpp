#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/render/frame.hpp"
#include "engine/render/geometry.hpp"

namespace travune {

struct FrameTiming;  // the host loop's record of the current turn

// The interpolated part of a layer.
struct LayerState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  float alpha = 1.0f;
  Mat3 transform = kIdentityMat3;
};

// The interpolated part of a sprite.
struct SpriteState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  float alpha = 1.0f;
  Mat3 transform = kIdentityMat3;
  Vec2 pivot{};
  Vec2 anchor{};
};

// One keyed motion: from `from` towards `to`, started at step `startStep`.
template <typename State>
struct InterpolationSlot {
  State from{};
  State to{};
  std::uint64_t startStep = 0;      // step counter when the target last changed
  std::uint32_t catchUpSteps = 0;   // game steps of the turn that brought that change
  std::uint32_t durationSteps = 0;  // from the latest reconciled frame; 0 counts as 1
};

using LayerSlot = InterpolationSlot<LayerState>;
using SpriteSlot = InterpolationSlot<SpriteState>;

// Blends keyed layers and sprites between the states they had at consecutive
// game steps, so motion looks continuous at any refresh rate. One slot per
// layer key and one per sprite key; layers and sprites with an empty key are
// drawn exactly as given. Main thread only.
//
// Of the host loop's frame timing the store reads two values: `steps`, the
// game steps of the current turn (at least 1), and `fraction`, how far the
// time since the last step has come towards the next one (0 up to but not
// including 1). Each operation takes the whole record or just the value it reads.
class InterpolationStore {
 public:
  void reconcile(const Frame& frame, const FrameTiming& timing);
  const Frame& blendFrame(const Frame& frame, const FrameTiming& timing);
  std::optional<Vec2> layerPosition(std::string_view key, const FrameTiming& timing) const;
  std::optional<Vec2> spritePosition(std::string_view key, const FrameTiming& timing) const;

  // Takes in the targets of a frame built after one or more game steps.
  void reconcile(const Frame& frame, std::uint32_t steps);

  // True when no slot is in motion (also when there are no slots).
  bool settled() const;

  // A copy of the frame with every keyed layer and sprite blended between its
  // slot's start and its own state; x and y are rounded to whole pixels,
  // halves away from zero. Valid until the next call or the store's end; tile
  // and raster contents stay views of the builder's storage. The frame must
  // not be the store's own blended frame.
  const Frame& blendFrame(const Frame& frame, float fraction);

  // The unrounded interpolated position of a keyed layer or sprite; empty when
  // the store holds no slot for the key.
  std::optional<Vec2> layerPosition(std::string_view key, float fraction) const;
  std::optional<Vec2> spritePosition(std::string_view key, float fraction) const;

  // Game steps seen by reconcile since construction.
  std::uint64_t stepCounter() const { return stepCounter_; }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };
  template <typename Slot>
  using SlotMap = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

  template <typename Slot>
  float progress(const Slot& slot, float fraction) const;

  SlotMap<LayerSlot> layerSlots_;
  SlotMap<SpriteSlot> spriteSlots_;
  std::uint64_t stepCounter_ = 0;
  Frame blended_;
  std::vector<std::vector<Sprite>> blendedSprites_;
  // Scratch of one reconcile; the views point into the frame being reconciled.
  std::unordered_set<std::string_view> layerKeysSeen_;
  std::unordered_set<std::string_view> spriteKeysSeen_;
};

}  // namespace travune
