/*
 * Computes a 64-bit FNV-1a hash over every field of a frame that affects its picture. A private
 * accumulator folds integers byte by byte from the lowest byte, floats by their bit pattern, and
 * strings and lists as their contents followed by their length. Per-type fold helpers walk layers,
 * their content, sprites, effects and regions in a fixed order. hashEffect and hashRegion take and
 * return a running state, so the accumulator chains into them, and they can also start from any
 * state on their own.
 */
#include "engine/render/frame_hash.hpp"

#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/render/frame_validation.hpp"

namespace travune {
namespace {

// Folds numbers as their bytes from the lowest to the highest, counts and
// lengths as 8-byte unsigned numbers, strings as their bytes then length.
class Fnv1a {
 public:
  // Starts from a given state, so a fold can continue a hash begun elsewhere; frameHash begins at
  // kFnvOffsetBasis.
  explicit Fnv1a(std::uint64_t state) : state_(state) {}

  std::uint64_t state() const { return state_; }

  // One FNV-1a step: xor the byte in, then multiply by the prime, wrapping modulo 2^64.
  void byte(std::uint8_t value) { state_ = (state_ ^ value) * kFnvPrime; }

  template <typename T>
  requires std::is_integral_v<T>
  void number(T value) {
    using Unsigned = std::make_unsigned_t<T>;
    // Going through the unsigned type makes the right shifts logical for negative values, so an
    // int32 of -1 folds as four bytes of all ones.
    auto bits = static_cast<Unsigned>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      byte(static_cast<std::uint8_t>(bits & 0xFFu));
      bits = static_cast<Unsigned>(bits >> 8);
    }
  }

  // Floats fold by their bit pattern, so 0.0f and -0.0f hash differently, as do NaNs with
  // different bits.
  void number(float value) { number(std::bit_cast<std::uint32_t>(value)); }

  void count(std::uint64_t value) { number(value); }

  void string(std::string_view text) {
    for (char c : text) byte(static_cast<std::uint8_t>(c));
    // The length after the bytes keeps neighbouring strings apart: "ab" then "c" folds differently
    // from "a" then "bc".
    count(text.size());
  }

  // A whole 32-bit word in one step, for the bulk of tile cells.
  void word(std::uint32_t value) { state_ = (state_ ^ value) * kFnvPrime; }

  void matrix(const Mat3& m) {
    for (float value : m) number(value);
  }

  void point(const Vec2& p) {
    number(p.x);
    number(p.y);
  }

  // Delegates to the public functions, so an effect folded inside a frame hashes exactly as one
  // hashed alone from the same state.
  void effect(const Effect& effect) { state_ = hashEffect(state_, effect); }
  void region(const Region& region) { state_ = hashRegion(state_, region); }

  void effects(const std::vector<Effect>& list) {
    for (const Effect& e : list) effect(e);
    // As with strings, the count after the entries keeps the boundary between consecutive lists
    // visible in the hash.
    count(list.size());
  }

  void regions(const std::vector<Region>& list) {
    for (const Region& r : list) region(r);
    count(list.size());
  }

 private:
  std::uint64_t state_;
};

// Folds the grid's shape and wrap mode, then either its change hint or every cell of its cols x
// rows map. Cells the span lacks fold as default cells through tileGridCell.
void foldTileGrid(Fnv1a& h, const TileGrid& grid) {
  h.number(grid.cols);
  h.number(grid.rows);
  h.number(grid.wrapMode);
  if (grid.cellsChanged.has_value()) {
    // A declared hint stands for the cells, which are left out.
    h.byte(static_cast<std::uint8_t>(*grid.cellsChanged + 1));
    return;
  }
  h.byte(0);
  const std::uint64_t cells = tileGridCellCount(grid);
  for (std::uint64_t p = 0; p < cells; ++p) {
    const TileCell cell = tileGridCell(grid, p);
    // Each cell folds as two words. The first holds the tile in the low 16 bits, flipX at bit 16,
    // flipY at bit 17 and quarterTurns from bit 18; the second holds sheet and palette. Example:
    // tile 5, flipX 1 and quarterTurns 2 give 5 + 65536 + 524288 = 589829.
    h.word(std::uint32_t{cell.tile} | std::uint32_t{cell.flipX} << 16 |
           std::uint32_t{cell.flipY} << 17 | std::uint32_t{cell.quarterTurns} << 18);
    h.word(std::uint32_t{cell.sheet} | std::uint32_t{cell.palette} << 16);
  }
}

void foldSprite(Fnv1a& h, const Sprite& sprite) {
  h.string(sprite.key);
  h.number(sprite.x);
  h.number(sprite.y);
  h.number(sprite.z);
  h.number(sprite.width);
  h.number(sprite.height);
  h.number(sprite.sheet);
  h.number(sprite.tile);
  h.number(sprite.palette);
  h.number(sprite.alpha);
  h.number(sprite.blendMode);
  h.number(sprite.flipX);
  h.number(sprite.flipY);
  h.number(sprite.quarterTurns);
  h.matrix(sprite.transform);
  h.point(sprite.pivot);
  h.point(sprite.anchor);
  // Each named value folds its name, then all 8 value bytes; the count follows the whole list.
  for (const NamedValue& named : sprite.namedValues) {
    h.string(named.name);
    for (std::uint8_t b : named.value) h.byte(b);
  }
  h.count(sprite.namedValues.size());
  h.effects(sprite.effects);
  h.regions(sprite.regions);
}

void foldRaster(Fnv1a& h, const RasterImage& image) {
  h.number(image.width);
  h.number(image.height);
  h.number(image.fitWidth);
  h.number(image.fitHeight);
  h.number(image.textureTag);
  h.number(image.version);
  h.number(image.format);
}

void foldLayer(Fnv1a& h, const Layer& layer) {
  h.string(layer.key);
  h.number(layer.z);
  h.number(layer.width);
  h.number(layer.height);
  h.number(layer.x);
  h.number(layer.y);
  h.number(layer.alpha);
  h.number(layer.blendMode);
  h.matrix(layer.transform);
  h.number(layer.edgeMode);
  h.number(layer.interpolationSteps.value_or(0));
  // The variant index is folded before the content, so layers of different content kinds never
  // share a fold sequence.
  h.byte(static_cast<std::uint8_t>(layer.content.index()));
  if (const auto* grid = std::get_if<TileGrid>(&layer.content)) {
    foldTileGrid(h, *grid);
  } else if (const auto* span = std::get_if<SpriteSpan>(&layer.content)) {
    // Sprites fold in span order, so reordering the same sprites changes the hash.
    for (const Sprite& sprite : span->sprites) foldSprite(h, sprite);
    h.count(span->sprites.size());
  } else if (const auto* image = std::get_if<RasterImage>(&layer.content)) {
    foldRaster(h, *image);
  }
  h.effects(layer.effects);
  h.regions(layer.regions);
}

}  // namespace

// Every field is folded in turn from the given state. Custom params fold as raw bytes, followed by
// their count.
std::uint64_t hashEffect(std::uint64_t state, const Effect& effect) {
  Fnv1a h(state);
  h.number(effect.kind);
  h.number(effect.shader);
  h.number(effect.amplitude);
  h.number(effect.frequency);
  h.number(effect.phase);
  h.number(effect.axis);
  h.number(effect.edgeClamp);
  h.number(effect.scope);
  h.number(effect.centerX);
  h.number(effect.centerY);
  h.number(effect.decay);
  h.number(effect.stencilMode);
  h.number(effect.feather);
  h.number(effect.color.r);
  h.number(effect.color.g);
  h.number(effect.color.b);
  h.number(effect.color.a);
  h.number(effect.strength);
  h.number(effect.gleam.sweep);
  h.number(effect.gleam.width);
  h.number(effect.gleam.gain);
  h.number(effect.gleam.slant);
  h.number(effect.saturation);
  h.number(effect.radius);
  h.number(effect.threshold);
  h.number(effect.intensity);
  for (const CustomParam& param : effect.params) {
    // The entry's bytes as stored.
    std::uint8_t bytes[sizeof(CustomParam)];
    std::memcpy(bytes, &param, sizeof bytes);
    for (std::uint8_t b : bytes) h.byte(b);
  }
  h.count(effect.params.size());
  return h.state();
}

std::uint64_t hashRegion(std::uint64_t state, const Region& region) {
  Fnv1a h(state);
  h.string(region.name);
  const RegionShape& shape = region.shape;
  for (const Vec2& p : shape.points) h.point(p);
  h.count(shape.points.size());
  h.number(shape.grow);
  h.matrix(shape.transform);
  for (const CurveSegment& segment : shape.segments) {
    h.point(segment.p0);
    h.point(segment.p1);
    h.point(segment.p2);
    h.point(segment.p3);
    // Each segment folds its four points, its kind and then three zero bytes, so every segment
    // adds the same number of bytes.
    h.byte(segment.kind);
    h.byte(0);
    h.byte(0);
    h.byte(0);
  }
  h.count(shape.segments.size());
  h.number(shape.invert);
  h.number(shape.outlineWidth);
  h.number(shape.maskHandle);
  h.effects(region.effects);
  h.number(region.amount);
  h.number(region.blendMode);
  return h.state();
}

// Layers fold in span order, not in draw order, so listing the same layers in another order
// changes the hash.
std::uint64_t frameHash(const Frame& frame) {
  Fnv1a h(kFnvOffsetBasis);
  for (const Layer& layer : frame.layers) foldLayer(h, layer);
  h.count(frame.layers.size());
  h.number(frame.blendMode);
  h.number(frame.interpolationSteps);
  h.effects(frame.effects);
  h.regions(frame.regions);
  return h.state();
}

}  // namespace travune
