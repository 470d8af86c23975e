/*
 * Keeps one motion slot per layer key and per sprite key, and blends drawn frames between a slot's
 * start state and the frame's own state. reconcile runs after each game turn: it advances the step
 * counter by the turn's steps, then starts, retargets or settles each keyed slot through
 * reconcileKey, and drops slots whose keys were absent. blendFrame copies the frame and replaces
 * each keyed item's position, alpha, transform and, for sprites, pivot and anchor, by a blend
 * weighted by progress. Sprite copies live in per-layer buffers owned by the store, and the
 * blended frame's sprite spans view them.
 */
#include "engine/render/interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <variant>

#include "engine/host_loop.hpp"

namespace travune {
namespace {

LayerState stateOf(const Layer& layer) {
  return LayerState{layer.x, layer.y, layer.alpha, layer.transform};
}

SpriteState stateOf(const Sprite& sprite) {
  return SpriteState{sprite.x,         sprite.y,     sprite.alpha,
                     sprite.transform, sprite.pivot, sprite.anchor};
}

// Floats compare as floats, so a NaN never equals anything and keeps its
// slot in motion.
bool sameMatrix(const Mat3& a, const Mat3& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

bool samePoint(const Vec2& a, const Vec2& b) {
  return a.x == b.x && a.y == b.y;
}

bool sameState(const LayerState& a, const LayerState& b) {
  return a.x == b.x && a.y == b.y && a.alpha == b.alpha && sameMatrix(a.transform, b.transform);
}

bool sameState(const SpriteState& a, const SpriteState& b) {
  return a.x == b.x && a.y == b.y && a.alpha == b.alpha && sameMatrix(a.transform, b.transform) &&
         samePoint(a.pivot, b.pivot) && samePoint(a.anchor, b.anchor);
}

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

float lerpInt(std::int32_t a, std::int32_t b, float t) {
  return lerp(static_cast<float>(a), static_cast<float>(b), t);
}

// Nearest integer, halves away from zero. Kept within the 32-bit range (the
// float of the largest int32 lies just above it); a NaN keeps the target.
std::int32_t roundAwayFromZero(float value, std::int32_t fallback) {
  if (std::isnan(value)) return fallback;
  // Example: 2.5 becomes 3.0 and truncates to 3, -2.5 becomes -3, and 2.4 becomes 2. The clamp
  // matters because converting a double outside the int32 range is undefined behaviour.
  const double shifted =
      value >= 0.0f ? static_cast<double>(value) + 0.5 : static_cast<double>(value) - 0.5;
  const double clamped =
      std::clamp(std::trunc(shifted), double{std::numeric_limits<std::int32_t>::min()},
                 double{std::numeric_limits<std::int32_t>::max()});
  return static_cast<std::int32_t>(clamped);
}

void lerpMatrix(Mat3& out, const Mat3& from, float t) {
  // out starts as the target and is overwritten in place: t 0 yields from, and t 1 leaves the
  // target.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = lerp(from[i], out[i], t);
}

void lerpPoint(Vec2& out, const Vec2& from, float t) {
  out.x = lerp(from.x, out.x, t);
  out.y = lerp(from.y, out.y, t);
}

template <typename State, typename Map, typename Set>
void reconcileKey(Map& slots, Set& seen, const std::string& key, const State& target,
                  std::uint32_t duration, std::uint64_t stepCounter, std::uint32_t steps) {
  // The transparent hash finds a std::string key from a view without building a string.
  auto it = slots.find(std::string_view(key));
  if (it == slots.end()) {
    // A new key is drawn at once at its target, without motion.
    slots.emplace(key, InterpolationSlot<State>{target, target, stepCounter, steps, duration});
  } else {
    auto& slot = it->second;
    // The duration is refreshed even mid-motion, so a changed duration rescales a motion already
    // under way.
    slot.durationSteps = duration;
    if (sameState(target, slot.to)) {
      // An unchanged target settles the slot only once the duration has passed since its motion
      // began; until then from stays put and blending continues. The counter already includes this
      // turn's steps.
      if (stepCounter - slot.startStep >= duration) slot.from = slot.to;
    } else {
      // A new motion starts at the previous target, not where it was drawn.
      slot.from = slot.to;
      slot.to = target;
      // The start step and the turn's length feed progress, which catches up when a turn spans
      // more steps than the duration.
      slot.startStep = stepCounter;
      slot.catchUpSteps = steps;
    }
  }
  // The view points into the frame's key, so reconcile clears the set before returning.
  seen.insert(std::string_view(key));
}

bool overlaps(std::span<const Sprite> view, const std::vector<Sprite>& storage) {
  if (view.empty() || storage.empty()) return false;
  // std::less orders any two pointers, even ones into unrelated arrays, where the built-in < need
  // not. The ranges overlap when each begins before the other ends.
  const std::less<const Sprite*> before;
  return before(view.data(), storage.data() + storage.size()) &&
         before(storage.data(), view.data() + view.size());
}

template <typename Map, typename Set>
void dropUnseen(Map& slots, const Set& seen) {
  std::erase_if(slots, [&](const auto& entry) { return !seen.contains(entry.first); });
}

template <typename Slot>
bool slotSettled(const Slot& slot) {
  // A slot is settled only once reconcile has copied to into from. A motion whose progress has
  // reached 1 stays unsettled until a later reconcile, after its duration, sees the same target.
  return sameState(slot.from, slot.to);
}

}  // namespace

template <typename Slot>
float InterpolationStore::progress(const Slot& slot, float fraction) const {
  const std::uint32_t duration = slot.durationSteps == 0 ? 1u : slot.durationSteps;
  // A change that arrived in a turn of k > d steps is measured over k steps
  // and starts (k - d) / k of the way along, so it still ends d steps later.
  const std::uint32_t span = std::max(duration, slot.catchUpSteps);
  const std::uint64_t elapsed = stepCounter_ - slot.startStep;
  // Example: duration 4 after a one-step turn, with elapsed 0 and fraction 0.5, gives 0.5 / 4 =
  // 0.125. Duration 4 after a six-step turn starts at (0 + 0 + 2) / 6 ≈ 0.33 and reaches (4 + 2) /
  // 6 = 1 four steps later.
  const float t = (static_cast<float>(elapsed) + fraction + static_cast<float>(span - duration)) /
                  static_cast<float>(span);
  // Clamping holds a finished motion at its target.
  if (t < 0.0f) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return t;
}

void InterpolationStore::reconcile(const Frame& frame, std::uint32_t steps) {
  layerKeysSeen_.clear();
  spriteKeysSeen_.clear();
  // The counter is advanced before the keys are processed, so a motion started now has startStep
  // equal to the counter and zero elapsed steps.
  stepCounter_ += steps;

  for (const Layer& layer : frame.layers) {
    // The layer's own setting wins over the frame's, and its sprites share the layer's duration.
    const std::int32_t steps32 = layer.interpolationSteps.value_or(frame.interpolationSteps);
    // 0 means one step; a negative duration is not meaningful either.
    const std::uint32_t duration = steps32 <= 0 ? 1u : static_cast<std::uint32_t>(steps32);
    if (!layer.key.empty()) {
      reconcileKey(layerSlots_, layerKeysSeen_, layer.key, stateOf(layer), duration, stepCounter_,
                   steps);
    }
    // Only sprite-span layers carry sprite keys; other contents get no sprite slots.
    if (const auto* span = std::get_if<SpriteSpan>(&layer.content)) {
      for (const Sprite& sprite : span->sprites) {
        if (sprite.key.empty()) continue;
        reconcileKey(spriteSlots_, spriteKeysSeen_, sprite.key, stateOf(sprite), duration,
                     stepCounter_, steps);
      }
    }
  }

  // A key missing from a reconciled frame starts afresh when it returns.
  dropUnseen(layerSlots_, layerKeysSeen_);
  dropUnseen(spriteSlots_, spriteKeysSeen_);
  layerKeysSeen_.clear();
  spriteKeysSeen_.clear();
}

bool InterpolationStore::settled() const {
  for (const auto& [key, slot] : layerSlots_) {
    if (!slotSettled(slot)) return false;
  }
  for (const auto& [key, slot] : spriteSlots_) {
    if (!slotSettled(slot)) return false;
  }
  return true;
}

const Frame& InterpolationStore::blendFrame(const Frame& frame, float fraction) {
  // Copying blended_ onto itself while its sprite buffers are rewritten would read the data being
  // replaced.
  if (&frame == &blended_) {
    throw std::invalid_argument(
        "InterpolationStore::blendFrame: the frame is the store's own blended frame; pass the "
        "frame the builder made");
  }
  blended_ = frame;
  // There is one sprite buffer per layer, reused across calls so that its capacity carries over.
  blendedSprites_.resize(frame.layers.size());

  for (std::size_t i = 0; i < frame.layers.size(); ++i) {
    Layer& layer = blended_.layers[i];
    if (!layer.key.empty()) {
      if (auto it = layerSlots_.find(std::string_view(layer.key)); it != layerSlots_.end()) {
        const LayerState& from = it->second.from;
        const float t = progress(it->second, fraction);
        // The target is the frame's own value, not the slot's to; a NaN blend keeps the frame's
        // value.
        layer.x = roundAwayFromZero(lerpInt(from.x, layer.x, t), layer.x);
        layer.y = roundAwayFromZero(lerpInt(from.y, layer.y, t), layer.y);
        layer.alpha = lerp(from.alpha, layer.alpha, t);
        lerpMatrix(layer.transform, from.transform, t);
      }
    }

    std::vector<Sprite>& copies = blendedSprites_[i];
    const auto* span = std::get_if<SpriteSpan>(&frame.layers[i].content);
    // A layer without sprites empties its buffer so that no stale copies linger.
    if (span == nullptr) {
      copies.clear();
      continue;
    }
    if (overlaps(span->sprites, copies)) {
      // A copy of an earlier blended frame points into this very storage.
      std::vector<Sprite> source(span->sprites.begin(), span->sprites.end());
      copies.swap(source);
    } else {
      copies.assign(span->sprites.begin(), span->sprites.end());
    }
    for (Sprite& sprite : copies) {
      if (sprite.key.empty()) continue;
      auto it = spriteSlots_.find(std::string_view(sprite.key));
      if (it == spriteSlots_.end()) continue;
      const SpriteState& from = it->second.from;
      const float t = progress(it->second, fraction);
      sprite.x = roundAwayFromZero(lerpInt(from.x, sprite.x, t), sprite.x);
      sprite.y = roundAwayFromZero(lerpInt(from.y, sprite.y, t), sprite.y);
      sprite.alpha = lerp(from.alpha, sprite.alpha, t);
      lerpMatrix(sprite.transform, from.transform, t);
      lerpPoint(sprite.pivot, from.pivot, t);
      lerpPoint(sprite.anchor, from.anchor, t);
    }
    // The blended layer now views the store's buffer, which the next blendFrame overwrites.
    layer.content = SpriteSpan{copies};
  }
  return blended_;
}

std::optional<Vec2> InterpolationStore::layerPosition(std::string_view key, float fraction) const {
  auto it = layerSlots_.find(key);
  if (it == layerSlots_.end()) return std::nullopt;
  const float t = progress(it->second, fraction);
  const LayerSlot& slot = it->second;
  // Unlike blendFrame, this takes the slot's to as the target and does not round the result.
  return Vec2{lerpInt(slot.from.x, slot.to.x, t), lerpInt(slot.from.y, slot.to.y, t)};
}

std::optional<Vec2> InterpolationStore::spritePosition(std::string_view key, float fraction) const {
  auto it = spriteSlots_.find(key);
  if (it == spriteSlots_.end()) return std::nullopt;
  const float t = progress(it->second, fraction);
  const SpriteSlot& slot = it->second;
  return Vec2{lerpInt(slot.from.x, slot.to.x, t), lerpInt(slot.from.y, slot.to.y, t)};
}

void InterpolationStore::reconcile(const Frame& frame, const FrameTiming& timing) {
  reconcile(frame, timing.steps);
}

const Frame& InterpolationStore::blendFrame(const Frame& frame, const FrameTiming& timing) {
  return blendFrame(frame, timing.fraction);
}

std::optional<Vec2> InterpolationStore::layerPosition(std::string_view key,
                                                      const FrameTiming& timing) const {
  return layerPosition(key, timing.fraction);
}

std::optional<Vec2> InterpolationStore::spritePosition(std::string_view key,
                                                       const FrameTiming& timing) const {
  return spritePosition(key, timing.fraction);
}

}  // namespace travune
