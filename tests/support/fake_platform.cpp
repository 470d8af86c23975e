/*
 * Stands in for the platform without a window: each setter stores its value in the public field
 * the matching getter reads and returns true, while window-size, fullscreen, position, sleep and
 * rumble calls are also appended to lists a test reads in order.
 */
#include "support/fake_platform.hpp"

namespace vastrel::test {

// The test's hook runs before the count, so inside it pumpCount still holds the finished turns.
void FakePlatform::pumpEvents() {
  if (onPump) {
    onPump(*this);
  }
  ++pumpCount;
}

void FakePlatform::clearQuitRequest() {
  quitFlag = false;
  ++clearQuitCount;
}

bool FakePlatform::setRelativeMouseMode(bool on) {
  relativeMouse = on;
  return true;
}

bool FakePlatform::setCursorVisible(bool visible) {
  cursorShown = visible;
  return true;
}

bool FakePlatform::setWindowSize(std::int32_t width, std::int32_t height) {
  windowSizePushes.push_back({width, height});
  pixelSize = {width, height};
  return true;
}

bool FakePlatform::setFullscreen(bool on) {
  fullscreenPushes.push_back(on);
  fullscreenFlag = on;
  return true;
}

bool FakePlatform::setBorderless(bool on) {
  borderlessFlag = on;
  return true;
}

bool FakePlatform::setWindowPosition(std::int32_t x, std::int32_t y) {
  positionPushes.push_back({x, y});
  position = {x, y};
  return true;
}

void FakePlatform::sleepNs(std::int64_t durationNs) {
  sleeps.push_back(durationNs);
  // Zero and negative sleeps are recorded but leave the fake time where it is.
  if (durationNs > 0) {
    now += durationNs;
  }
}

void FakePlatform::setRumble(std::int32_t player, const travune::Rumble& rumble) {
  rumbles.emplace_back(player, rumble);
}

}  // namespace vastrel::test
