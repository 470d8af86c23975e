/*
 * Builds the exception text from the caller's message, a colon and space, then SDL's current error
 * string.
 */
#include "engine/sdl_error.hpp"

#include <SDL3/SDL_error.h>

#include <stdexcept>
#include <string>

namespace travune {

void throwSdlError(std::string_view message) {
  std::string text(message);
  text += ": ";
  text += SDL_GetError();
  throw std::runtime_error(text);
}

}  // namespace travune
