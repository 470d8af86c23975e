#pragma once

#include <functional>

#include "game/palette_records.hpp"
#include "game/shade_ramp.hpp"

namespace vastrel::systems {

// What the palette screens reach outside the game through: the live custom
// palettes and the application's callbacks. A callback that is not set is
// skipped.
struct CustomPaletteWiring {
  CustomPalettes* palettes = nullptr;
  // Shows the ramp as the custom palette (palette id 80).
  std::function<void(render::ShadeRamp const&)> applyRamp;
  std::function<void(CustomPalettes const&)> savePalettes;
};

}  // namespace vastrel::systems
