/*
 * Resolves the platform's per-user data directory for an application identity. It refuses an empty
 * organisation or application name before the platform is asked, and the no-argument form uses the
 * identity in the engine globals.
 */
#include "engine/user_data_directory.hpp"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <memory>
#include <string>

#include "engine/save_store_error.hpp"

namespace travune {

std::filesystem::path userDataDirectory(const EngineIdentity& identity) {
  if (identity.organization.empty() || identity.application.empty()) {
    throw SaveStoreError(
        "travune: the application identity is not set — assign config.identity = "
        "{\"YourOrg\", \"YourGame\"} and call EngineConfig::setActive before asking for the user "
        "data directory (or root a store explicitly with atPath)");
  }
  // SDL_GetPrefPath returns a heap string that must be released with SDL_free. The unique_ptr
  // releases it on every exit, including the throws below, after the path has copied it.
  const std::unique_ptr<char, decltype(&SDL_free)> text(
      SDL_GetPrefPath(identity.organization.c_str(), identity.application.c_str()), &SDL_free);
  if (!text) {
    throw SaveStoreError("travune: the platform did not supply a user data directory for \"" +
                         identity.organization + "/" + identity.application + "\"");
  }
  return std::filesystem::path(text.get());
}

std::filesystem::path userDataDirectory() {
  return userDataDirectory(engineGlobals().identity);
}

}  // namespace travune
