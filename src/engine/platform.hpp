#pragma once

#include <array>
#include <cstdint>

#include "engine/input_state.hpp"
#include "engine/window_drag.hpp"

namespace travune {

// Strengths of a player's rumble, 0-255 each.
struct Rumble {
  std::uint8_t lowFrequency = 0;
  std::uint8_t highFrequency = 0;
  std::uint8_t leftTrigger = 0;
  std::uint8_t rightTrigger = 0;

  friend bool operator==(const Rumble&, const Rumble&) = default;
};

struct IntSize {
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const IntSize&, const IntSize&) = default;
};

struct IntPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

// Asks whether a game pixel belongs to a drag area; installed by the drag controller.
struct HitTestHook {
  bool (*function)(void* context, std::int32_t x, std::int32_t y) = nullptr;
  void* context = nullptr;
};

// The engine's window onto the operating system: events, the window, the input snapshot,
// time, sleeping and rumble. The host loop and the application use only this interface.
// Window operations report failure through their result only and then keep their flags.
class Platform {
 public:
  Platform();
  virtual ~Platform();

  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Drains the event queue and rebuilds the snapshot.
  virtual void pumpEvents() = 0;
  // True once the window was asked to close or the application to quit, until cleared.
  virtual bool quitRequested() const = 0;
  virtual void clearQuitRequest() = 0;
  // The snapshot of the last `pumpEvents`.
  virtual const InputSnapshot& input() const = 0;

  virtual bool setRelativeMouseMode(bool on) = 0;
  virtual bool relativeMouseMode() const = 0;
  virtual bool setCursorVisible(bool visible) = 0;
  virtual bool cursorVisible() const = 0;
  // Sizes answer zeros when they cannot be read.
  virtual IntSize windowPixelSize() const = 0;
  virtual IntSize windowSize() const = 0;
  virtual bool setWindowSize(std::int32_t width, std::int32_t height) = 0;
  virtual IntSize displayUsableSize() const = 0;
  virtual bool setFullscreen(bool on) = 0;
  virtual bool fullscreen() const = 0;
  virtual bool setBorderless(bool on) = 0;
  virtual bool borderless() const = 0;
  virtual IntPoint windowPosition() const = 0;
  virtual bool setWindowPosition(std::int32_t x, std::int32_t y) = 0;

  // Monotonic nanoseconds from an arbitrary origin.
  virtual std::int64_t nowNs() const = 0;
  // The display's refresh period; 16666667 when the display does not say.
  virtual std::int64_t refreshPeriodNs() const = 0;
  // Sleeps only for positive durations.
  virtual void sleepNs(std::int64_t durationNs) = 0;
  // Sends a rumble to every pad of the player, lasting until changed. Does nothing by default.
  virtual void setRumble(std::int32_t player, const Rumble& rumble);

  // The game asks for a rumble during a step; it lasts only while it keeps asking every step.
  // Players outside 0-3 are ignored.
  void requestRumble(std::int32_t player, const Rumble& rumble);
  const Rumble& requestedRumble(std::int32_t player) const;
  const Rumble& pushedRumble(std::int32_t player) const;
  // After a turn that ran a step: sends each changed request to the pads and clears the
  // requests, so a rumble that the game stops asking for is stopped with a push of zeros.
  void pushRumbleRequests();

  void setHitTestHook(HitTestHook hook) { hitTestHook_ = hook; }
  const HitTestHook& hitTestHook() const { return hitTestHook_; }
  // Asks the hook; false when none is installed.
  bool isDragPixel(std::int32_t x, std::int32_t y) const;

  WindowDragController& drag() { return drag_; }
  const WindowDragController& drag() const { return drag_; }

 private:
  std::array<Rumble, kPlayerCount> rumbleRequested_{};
  std::array<Rumble, kPlayerCount> rumblePushed_{};
  HitTestHook hitTestHook_;
  WindowDragController drag_;  // after the hook, which its constructor sets
};

}  // namespace travune
