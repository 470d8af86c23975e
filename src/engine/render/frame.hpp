#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/render/effect.hpp"
#include "engine/render/geometry.hpp"
#include "engine/render/region.hpp"

namespace travune {

// One cell of a tile map. A cell beyond the cells a grid supplies counts as a
// value-initialised one.
struct TileCell {
  std::uint16_t sheet = 0;        // atlas sheet id
  std::uint16_t tile = 0;         // cell index within the sheet
  std::uint16_t palette = 0;      // palette id
  std::uint8_t flipX = 0;         // non-zero mirrors left to right
  std::uint8_t flipY = 0;         // non-zero mirrors top to bottom
  std::uint8_t quarterTurns = 0;  // clockwise, 0 to 3
};

// A tile map shown by a layer. Cells are a view into the builder's storage,
// row-major, top row first.
struct TileGrid {
  std::int32_t cols = 0;
  std::int32_t rows = 0;
  std::span<const TileCell> cells{};
  std::uint8_t wrapMode = 0;  // 0 repeat the map, 1 repeat its edge, 2 nothing outside
  // Empty: the renderer detects changes itself. 0: unchanged since the last
  // frame with this layer key. Other: changed.
  std::optional<std::uint8_t> cellsChanged{};
};

// An extra value a builder attaches to a sprite; hashed and carried along,
// never drawn.
struct NamedValue {
  std::string_view name{};
  std::array<std::uint8_t, 8> value{};
};

// A keyed sprite. Its position places its anchor in the layer's content space.
struct Sprite {
  std::string key;  // non-empty, unique among all sprites of the frame
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;  // order within the layer; ties keep span order
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t sheet = 0;
  std::uint16_t tile = 0;
  std::uint16_t palette = 0;
  float alpha = 1.0f;
  std::uint8_t blendMode = 0;
  std::uint8_t flipX = 0;
  std::uint8_t flipY = 0;
  std::uint8_t quarterTurns = 0;
  Mat3 transform = kIdentityMat3;  // applied about pivot
  Vec2 pivot{};                    // sprite-local point the transform turns about
  Vec2 anchor{};                   // sprite-local point that (x, y) places
  std::span<const NamedValue> namedValues{};
  std::vector<Effect> effects;
  std::vector<Region> regions;
};

// The sprites of a sprite layer, a view into the builder's storage.
struct SpriteSpan {
  std::span<const Sprite> sprites{};
};

// A picture of 4-byte RGBA pixels, row-major, a view into the builder's storage.
struct RasterImage {
  std::span<const std::uint8_t> pixels{};
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t textureTag = 0;  // a change asks for a new texture
  std::int32_t fitWidth = 0;    // 0 or less: the picture's own width
  std::int32_t fitHeight = 0;   // 0 or less: the picture's own height
  std::uint64_t version = 0;    // 0: upload every frame; same non-zero value: unchanged
  std::int32_t format = 0;      // only 0, the layout above, is drawn
};

// What a layer shows, by index: 0 tile map, 1 sprites, 2 picture.
using LayerContent = std::variant<TileGrid, SpriteSpan, RasterImage>;

// A keyed layer of the frame.
struct Layer {
  std::string key;     // non-empty, unique within the frame
  std::int32_t z = 0;  // lower is drawn first; unique within the frame
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t x = 0;  // scroll: content point (x, y) lands at the target's top-left
  std::int32_t y = 0;
  float alpha = 1.0f;
  std::uint8_t blendMode = 0;
  LayerContent content{};
  std::vector<Effect> effects;
  std::vector<Region> regions;
  Mat3 transform = kIdentityMat3;  // scrolled content to target pixels
  std::uint8_t edgeMode = 0;       // outside the target: 0 transparent, else the nearest edge
  std::optional<std::int32_t> interpolationSteps{};  // empty: the frame's value
};

// One displayed frame: keyed layers plus frame-wide effects and regions.
struct Frame {
  std::vector<Layer> layers;
  std::uint8_t blendMode = 0;  // how unconfined frame effects combine with the picture
  std::vector<Effect> effects;
  std::vector<Region> regions;
  std::int32_t interpolationSteps = 1;  // default duration in steps; 0 counts as 1
};

}  // namespace travune
