#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/engine_timing.hpp"

namespace travune {

// Who the application is; the pair names its per-user data directory.
struct EngineIdentity {
  std::string organization;
  std::string application;

  friend bool operator==(const EngineIdentity&, const EngineIdentity&) = default;
};

// Everything the application tells the engine at start-up. Build one, then
// publish it with EngineConfig::setActive before constructing the platform.
struct EngineConfig {
  EngineIdentity identity;
  std::string title = "Marrowline";
  bool borderless = false;
  std::int32_t logicalWidth = 160;
  std::int32_t logicalHeight = 144;
  EngineTiming timing;
  // Whole-number window scale; values below 1 count as 1.
  std::int32_t windowScale = 4;
  bool startFullscreen = false;
  // 1: the final upscaling blit samples linearly; anything else: nearest.
  std::int32_t finalFilter = 0;
  bool interpolate = true;
  // Handed to the renderer unchanged.
  std::int32_t rendererVariant = 0;
  // Where assets are read; a relative path is taken against the program's
  // own directory when the configuration is published.
  std::filesystem::path assetDirectory;

  friend bool operator==(const EngineConfig&, const EngineConfig&) = default;

  // Validates and publishes `config`: it becomes the active configuration,
  // its values reach engineGlobals() and its asset directory, resolved
  // against the program's directory, becomes the asset root. Throws
  // std::invalid_argument, changing nothing, when the identity is incomplete.
  // Call on the main thread before any engine thread exists.
  static void setActive(const EngineConfig& config);
};

// The values the rest of the engine reads without seeing the whole
// configuration; written only by EngineConfig::setActive.
struct EngineGlobals {
  EngineIdentity identity;
  EngineTiming timing;
  std::int32_t logicalWidth = 160;
  std::int32_t logicalHeight = 144;
  std::int32_t finalFilter = 0;
  bool interpolate = true;
  std::int32_t rendererVariant = 0;
};

// The configuration last published (the defaults before the first publish).
const EngineConfig& activeEngineConfig();

// The published values (an empty identity before the first publish).
const EngineGlobals& engineGlobals();

// The engine's version text, "0.1.0-dev".
std::string_view engineVersion();

}  // namespace travune
