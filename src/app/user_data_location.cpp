/*
 * Resolves where user data lives. It falls back on the program's directory when the per-user one
 * cannot be resolved, and both callers log the same message.
 */
#include "app/user_data_location.hpp"

#include <SDL3/SDL_filesystem.h>
#include <spdlog/spdlog.h>

#include "engine/asset_root.hpp"
#include "engine/save_store_error.hpp"
#include "engine/user_data_directory.hpp"

namespace vastrel {

namespace {

void logFallback(const travune::SaveStoreError& error) {
  spdlog::error(
      "Could not resolve the per-user data directory ({}). Falling back to the program's own "
      "directory, which works but is not where your files belong.",
      error.what());
}

}  // namespace

std::filesystem::path userDataDirectoryOrProgramDirectory(const travune::EngineIdentity& identity) {
  // Only SaveStoreError is caught; any other exception passes to the caller.
  try {
    return travune::userDataDirectory(identity);
  } catch (const travune::SaveStoreError& error) {
    logFallback(error);
    return programDirectory();
  }
}

void useUserDataDirectoryAsAssetRoot() {
  try {
    travune::setAssetRoot(travune::userDataDirectory());
  } catch (const travune::SaveStoreError& error) {
    // Nothing is set here on failure, so the asset root keeps its earlier value.
    logFallback(error);
  }
}

std::filesystem::path programDirectory() {
  const char* base = SDL_GetBasePath();
  return base != nullptr ? std::filesystem::path(base) : std::filesystem::path();
}

}  // namespace vastrel
