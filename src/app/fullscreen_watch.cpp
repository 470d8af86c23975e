/*
 * Keeps a FullscreenEventPair current from SDL's event stream. The watch function overwrites the
 * pair on fullscreen enter and leave. FullscreenWatch adds that function with the pair's address
 * and removes it with the same function and address.
 */
#include "app/fullscreen_watch.hpp"

#include <SDL3/SDL_error.h>

#include <stdexcept>
#include <string>

namespace vastrel {

bool SDLCALL fullscreenEventWatch(void* userdata, SDL_Event* event) {
  auto& pair = *static_cast<FullscreenEventPair*>(userdata);
  switch (event->type) {
    case SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
      // The changed flag is only ever set here; clearing it is left to whoever reads the pair.
      pair = {1, 1};
      break;
    case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
      pair = {0, 1};
      break;
    default:
      break;
  }
  return true;
}

FullscreenWatch::FullscreenWatch(FullscreenEventPair& pair) : pair_(pair) {
  if (!SDL_AddEventWatch(fullscreenEventWatch, &pair_)) {
    throw std::runtime_error(std::string("FullscreenWatch: SDL_AddEventWatch failed: ") +
                             SDL_GetError());
  }
}

FullscreenWatch::~FullscreenWatch() {
  SDL_RemoveEventWatch(fullscreenEventWatch, &pair_);
}

}  // namespace vastrel
