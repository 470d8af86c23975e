#pragma once

#include <SDL3/SDL_events.h>

#include <cstdint>

namespace vastrel {

// What the window's own fullscreen changes leave for the next game step:
// whether the window is fullscreen now, and whether that changed since the
// step last looked.
struct FullscreenEventPair {
  std::uint8_t fullscreen = 0;
  std::uint8_t changed = 0;
};

// SDL's event watch: a window entering fullscreen makes the pair {1, 1},
// leaving it {0, 1}; other events are ignored. `userdata` is the pair.
// Always true: the event stays in the queue.
bool SDLCALL fullscreenEventWatch(void* userdata, SDL_Event* event);

// The watch installed on the pair for as long as the object lives. It must
// go before the pair does: SDL calls the watch for the events that
// destroying a fullscreen window sends, long after the game has stopped.
class FullscreenWatch {
 public:
  // Throws std::runtime_error when SDL refuses the watch.
  explicit FullscreenWatch(FullscreenEventPair& pair);
  ~FullscreenWatch();
  FullscreenWatch(const FullscreenWatch&) = delete;
  FullscreenWatch& operator=(const FullscreenWatch&) = delete;

 private:
  FullscreenEventPair& pair_;
};

}  // namespace vastrel
