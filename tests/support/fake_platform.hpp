#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/platform.hpp"

namespace vastrel::test {

// Header-only, like every fake that touches the engine: the support library is built without
// the engine, and each test program that includes this links it.

// A platform without a window: its snapshot, time and window state are plain fields that a
// test sets, and every push it receives is recorded.
class FakePlatform final : public travune::Platform {
 public:
  // Runs at every pumpEvents, before the call is counted; lets a test script what each turn
  // sees (input, quit requests, time).
  std::function<void(FakePlatform&)> onPump;

  travune::InputSnapshot snapshot;
  bool quitFlag = false;
  std::int64_t now = 0;
  std::int64_t refreshPeriod = 16666667;
  travune::IntSize pixelSize{640, 576};
  travune::IntSize usableSize{1920, 1080};
  travune::IntPoint position{100, 100};
  bool fullscreenFlag = false;
  bool borderlessFlag = false;
  bool relativeMouse = false;
  bool cursorShown = true;

  int pumpCount = 0;
  int clearQuitCount = 0;
  std::vector<std::int64_t> sleeps;
  std::vector<std::pair<std::int32_t, travune::Rumble>> rumbles;
  std::vector<travune::IntSize> windowSizePushes;
  std::vector<bool> fullscreenPushes;
  std::vector<travune::IntPoint> positionPushes;

  void pumpEvents() override;
  bool quitRequested() const override { return quitFlag; }
  void clearQuitRequest() override;
  const travune::InputSnapshot& input() const override { return snapshot; }

  bool setRelativeMouseMode(bool on) override;
  bool relativeMouseMode() const override { return relativeMouse; }
  bool setCursorVisible(bool visible) override;
  bool cursorVisible() const override { return cursorShown; }
  travune::IntSize windowPixelSize() const override { return pixelSize; }
  travune::IntSize windowSize() const override { return pixelSize; }
  bool setWindowSize(std::int32_t width, std::int32_t height) override;
  travune::IntSize displayUsableSize() const override { return usableSize; }
  bool setFullscreen(bool on) override;
  bool fullscreen() const override { return fullscreenFlag; }
  bool setBorderless(bool on) override;
  bool borderless() const override { return borderlessFlag; }
  travune::IntPoint windowPosition() const override { return position; }
  bool setWindowPosition(std::int32_t x, std::int32_t y) override;

  std::int64_t nowNs() const override { return now; }
  std::int64_t refreshPeriodNs() const override { return refreshPeriod; }
  void sleepNs(std::int64_t durationNs) override;
  void setRumble(std::int32_t player, const travune::Rumble& rumble) override;
};

inline void FakePlatform::pumpEvents() {
  if (onPump) {
    onPump(*this);
  }
  ++pumpCount;
}

inline void FakePlatform::clearQuitRequest() {
  quitFlag = false;
  ++clearQuitCount;
}

inline bool FakePlatform::setRelativeMouseMode(bool on) {
  relativeMouse = on;
  return true;
}

inline bool FakePlatform::setCursorVisible(bool visible) {
  cursorShown = visible;
  return true;
}

inline bool FakePlatform::setWindowSize(std::int32_t width, std::int32_t height) {
  windowSizePushes.push_back({width, height});
  pixelSize = {width, height};
  return true;
}

inline bool FakePlatform::setFullscreen(bool on) {
  fullscreenPushes.push_back(on);
  fullscreenFlag = on;
  return true;
}

inline bool FakePlatform::setBorderless(bool on) {
  borderlessFlag = on;
  return true;
}

inline bool FakePlatform::setWindowPosition(std::int32_t x, std::int32_t y) {
  positionPushes.push_back({x, y});
  position = {x, y};
  return true;
}

inline void FakePlatform::sleepNs(std::int64_t durationNs) {
  sleeps.push_back(durationNs);
  if (durationNs > 0) {
    now += durationNs;
  }
}

inline void FakePlatform::setRumble(std::int32_t player, const travune::Rumble& rumble) {
  rumbles.emplace_back(player, rumble);
}

}  // namespace vastrel::test
