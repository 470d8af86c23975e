#pragma once

#include <cstdint>

namespace vastrel {

// One entry of the hardware sprite table. The tile's top-left pixel is at
// (x - 8, y - 16); y 0xFF puts it off screen.
struct OamEntry {
  std::uint8_t y = 0;
  std::uint8_t x = 0;
  std::uint8_t tile = 0;
  std::uint8_t attribute = 0;
  std::uint8_t yFlip = 0;
  std::uint8_t xFlip = 0;
  std::uint8_t extra = 0;

  friend bool operator==(OamEntry const&, OamEntry const&) = default;
};

// Where a hardware sprite came from, so the views can key it stably.
struct OamOrigin {
  std::uint8_t used = 0;  // 1 when written by composition
  std::uint8_t object = 0;
  std::uint8_t layout = 0;
  std::uint8_t cell = 0;

  friend bool operator==(OamOrigin const&, OamOrigin const&) = default;
};

// A logical sprite: a picture of the sprite layout table placed on screen.
struct SpriteObject {
  std::uint8_t hidden = 0;
  std::uint8_t y = 0;
  std::uint8_t x = 0;
  std::uint8_t layout = 0;
  std::uint8_t attribute = 0;
  std::uint8_t yFlip = 0;
  std::uint8_t xFlip = 0;
  std::uint8_t extra = 0;
  std::uint8_t sceneCountdown = 0;  // the type-B ending's performers
  std::uint8_t sceneReload = 0;

  friend bool operator==(SpriteObject const&, SpriteObject const&) = default;
};

}  // namespace vastrel
