#pragma once

// Header-only, like sdl_log_capture.hpp: every test program that includes
// this links the engine.

#include <string>
#include <vector>

#include "engine/render/frame.hpp"
#include "engine/render/frame_validation.hpp"
#include "support/sdl_log_capture.hpp"

namespace vastrel::test {

// What the renderer's checks of a frame's layers (their draw order and
// their sprites' keys) write to SDL's log: nothing for a sound frame.
inline std::vector<std::string> validationWarnings(travune::Frame const& frame) {
  SdlLogCapture log;
  travune::layerDrawOrder(frame.layers);
  travune::validateSpriteKeys(frame.layers);
  std::vector<std::string> messages;
  for (auto const& entry : log.entries()) messages.push_back(entry.message);
  return messages;
}

}  // namespace vastrel::test
