/*
 * Keeps the process-wide active configuration and the globals derived from it in function-local
 * statics, which setActive fills after checking the identity. Readers get const references to
 * these same objects, so a later publish changes what they see.
 */
#include "engine/engine_config.hpp"

#include <SDL3/SDL_filesystem.h>

#include <stdexcept>
#include <utility>

#include "engine/asset_root.hpp"

namespace travune {

namespace {

EngineConfig& mutableActiveConfig() {
  // A function-local static is built on first use, so it does not depend on the order in which
  // statics in other files are initialised.
  static EngineConfig config;
  return config;
}

EngineGlobals& mutableGlobals() {
  static EngineGlobals globals;
  return globals;
}

// An absolute asset directory is taken as it is; a relative one (or none)
// is placed under the program's own directory when the platform knows it.
std::filesystem::path resolveAssetDirectory(const std::filesystem::path& configured) {
  if (configured.has_root_directory()) {
    return configured;
  }
  const char* base = SDL_GetBasePath();
  if (base == nullptr) {
    return configured;
  }
  return std::filesystem::path(base) / configured;
}

}  // namespace

void EngineConfig::setActive(const EngineConfig& config) {
  if (config.identity.organization.empty() || config.identity.application.empty()) {
    throw std::invalid_argument(
        "EngineConfig::setActive: config.identity is required — set config.identity = "
        "{.organization = \"YourOrg\", .application = \"YourGame\"} before calling setActive");
  }

  EngineConfig& active = mutableActiveConfig();
  // Publishing the active configuration itself skips the self-assignment but still refreshes the
  // globals and the asset root.
  if (&config != &active) {
    active = config;
  }

  EngineGlobals& globals = mutableGlobals();
  // Only these fields are mirrored into the globals; the title, window scale, fullscreen and
  // borderless settings stay in the configuration alone.
  globals.logicalWidth = active.logicalWidth;
  globals.logicalHeight = active.logicalHeight;
  globals.timing = active.timing;
  globals.finalFilter = active.finalFilter;
  globals.interpolate = active.interpolate;
  globals.rendererVariant = active.rendererVariant;
  globals.identity = active.identity;

  setAssetRoot(resolveAssetDirectory(active.assetDirectory));
}

const EngineConfig& activeEngineConfig() {
  return mutableActiveConfig();
}

const EngineGlobals& engineGlobals() {
  return mutableGlobals();
}

std::string_view engineVersion() {
  return "0.1.0-dev";
}

}  // namespace travune
