#pragma once

// Header-only: the support library is built without SDL's headers, while
// every test program that includes this links the engine, which brings them.

#include <SDL3/SDL_stdinc.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vastrel::test {

// Points the per-user data directory lookup away from the real home while
// the object lives: XDG_DATA_HOME and HOME are set (or unset, for nullopt)
// both in the process environment and in SDL's copy of it, and restored on
// destruction.
class ScopedUserDataHome {
 public:
  ScopedUserDataHome(std::optional<std::filesystem::path> xdgDataHome,
                     std::optional<std::filesystem::path> home)
      : savedXdg_(current("XDG_DATA_HOME")), savedHome_(current("HOME")) {
    assign("XDG_DATA_HOME", xdgDataHome ? std::optional(xdgDataHome->string()) : std::nullopt);
    assign("HOME", home ? std::optional(home->string()) : std::nullopt);
  }

  // Both variables at one directory: the lookup lands under it.
  explicit ScopedUserDataHome(const std::filesystem::path& directory)
      : ScopedUserDataHome(directory, directory) {}

  ~ScopedUserDataHome() {
    assign("XDG_DATA_HOME", savedXdg_);
    assign("HOME", savedHome_);
  }

  ScopedUserDataHome(const ScopedUserDataHome&) = delete;
  ScopedUserDataHome& operator=(const ScopedUserDataHome&) = delete;

 private:
  static std::optional<std::string> current(const char* name) {
    const char* value = SDL_getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  static void assign(const char* name, const std::optional<std::string>& value) {
    if (value) {
      SDL_setenv_unsafe(name, value->c_str(), 1);
    } else {
      SDL_unsetenv_unsafe(name);
    }
  }

  std::optional<std::string> savedXdg_;
  std::optional<std::string> savedHome_;
};

}  // namespace vastrel::test
