/*
 * Keeps the rumble and hit-test bookkeeping that every Platform implementation shares.
 * requestRumble fills a per-player request during a step. pushRumbleRequests compares each request
 * with what was last pushed, sends only the changes through the virtual setRumble, then clears the
 * requests.
 */
#include "engine/platform.hpp"

#include <stdexcept>
#include <string>

namespace travune {
namespace {

std::size_t playerIndex(const char* operation, std::int32_t player) {
  // The read accessors throw for a bad player, while requestRumble ignores one.
  if (player < 0 || player >= kPlayerCount) {
    throw std::out_of_range(std::string(operation) + ": player " + std::to_string(player) +
                            " is not one of the players 0 to 3.");
  }
  return static_cast<std::size_t>(player);
}

}  // namespace

Platform::Platform() : drag_(*this) {}

Platform::~Platform() = default;

void Platform::setRumble(std::int32_t, const Rumble&) {}

void Platform::requestRumble(std::int32_t player, const Rumble& rumble) {
  if (player < 0 || player >= kPlayerCount) {
    return;
  }
  rumbleRequested_[static_cast<std::size_t>(player)] = rumble;
}

const Rumble& Platform::requestedRumble(std::int32_t player) const {
  return rumbleRequested_[playerIndex("Platform::requestedRumble", player)];
}

const Rumble& Platform::pushedRumble(std::int32_t player) const {
  return rumblePushed_[playerIndex("Platform::pushedRumble", player)];
}

void Platform::pushRumbleRequests() {
  for (std::int32_t player = 0; player < kPlayerCount; ++player) {
    const auto i = static_cast<std::size_t>(player);
    // A rumble requested unchanged every step is sent once, not on every push.
    if (rumbleRequested_[i] != rumblePushed_[i]) {
      setRumble(player, rumbleRequested_[i]);
      rumblePushed_[i] = rumbleRequested_[i];
    }
    // Clearing means a step that stops asking leaves zeros, and the next push sends them to stop
    // the rumble.
    rumbleRequested_[i] = Rumble{};
  }
}

bool Platform::isDragPixel(std::int32_t x, std::int32_t y) const {
  return hitTestHook_.function != nullptr && hitTestHook_.function(hitTestHook_.context, x, y);
}

}  // namespace travune
