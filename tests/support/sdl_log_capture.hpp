#pragma once

// Header-only: the support library is built without SDL's headers, while
// every test program that includes this links the engine, which brings them.

#include <SDL3/SDL_log.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace vastrel::test {

// Collects what SDL's log receives while the object lives, at every priority
// of every built-in category, instead of printing it. Restores SDL's output
// function and each category's priority on destruction. (SDL's own
// SDL_ResetLogPriorities is avoided: it takes SDL's log and hint locks in
// the opposite order from a hint change.)
class SdlLogCapture {
 public:
  struct Entry {
    int category;
    SDL_LogPriority priority;
    std::string message;
  };

  SdlLogCapture() {
    SDL_GetLogOutputFunction(&previousFunction_, &previousUserdata_);
    for (int category = 0; category < SDL_LOG_CATEGORY_CUSTOM; ++category) {
      previousPriorities_[category] = SDL_GetLogPriority(category);
      SDL_SetLogPriority(category, SDL_LOG_PRIORITY_VERBOSE);
    }
    SDL_SetLogOutputFunction(&SdlLogCapture::record, this);
  }

  ~SdlLogCapture() {
    SDL_SetLogOutputFunction(previousFunction_, previousUserdata_);
    for (int category = 0; category < SDL_LOG_CATEGORY_CUSTOM; ++category) {
      SDL_SetLogPriority(category, previousPriorities_[category]);
    }
  }

  SdlLogCapture(const SdlLogCapture&) = delete;
  SdlLogCapture& operator=(const SdlLogCapture&) = delete;

  std::vector<Entry> entries() const {
    const std::lock_guard guard(lock_);
    return entries_;
  }

  void clear() {
    const std::lock_guard guard(lock_);
    entries_.clear();
  }

 private:
  static void SDLCALL record(void* userdata, int category, SDL_LogPriority priority,
                             const char* message) {
    auto* self = static_cast<SdlLogCapture*>(userdata);
    const std::lock_guard guard(self->lock_);
    self->entries_.push_back({category, priority, message});
  }

  SDL_LogOutputFunction previousFunction_ = nullptr;
  void* previousUserdata_ = nullptr;
  std::array<SDL_LogPriority, SDL_LOG_CATEGORY_CUSTOM> previousPriorities_{};
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace vastrel::test
