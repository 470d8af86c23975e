#pragma once

#include <filesystem>

#include "engine/engine_config.hpp"

namespace travune {

// The per-user data directory of an application identity, as the platform
// names it (SDL_GetPrefPath). Throws SaveStoreError when the identity is
// incomplete (without asking the platform) or the platform has none.
std::filesystem::path userDataDirectory(const EngineIdentity& identity);

// The same for the identity published by EngineConfig::setActive.
std::filesystem::path userDataDirectory();

}  // namespace travune
