/*
 * Builds the engine configuration from fixed program values plus two player settings, the window
 * scale and the fullscreen flag.
 */
#include "app/engine_setup.hpp"

#include <string>

#include "app/program_identity.hpp"

namespace vastrel {

travune::EngineIdentity programIdentity() {
  return {std::string(kOrganisation), std::string(kApplication)};
}

travune::EngineConfig makeEngineConfig(Settings const& settings) {
  travune::EngineConfig config;
  config.identity = programIdentity();
  config.title = std::string(kWindowTitle);
  config.borderless = false;
  config.logicalWidth = 160;
  config.logicalHeight = 144;
  config.timing = travune::EngineTiming{16742706, 4194304, 70224, 140448, 1, true};
  config.windowScale = settings.windowScale;
  // The stored fullscreen field is a number, and any nonzero value starts the window fullscreen.
  config.startFullscreen = settings.fullscreen != 0;
  config.finalFilter = 0;
  config.interpolate = true;
  config.rendererVariant = 0;
  // Left empty here, so the asset directory is unset until something later fills it.
  config.assetDirectory.clear();
  return config;
}

}  // namespace vastrel
