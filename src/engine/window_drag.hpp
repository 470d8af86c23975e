#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/input_state.hpp"
#include "engine/render/region.hpp"

namespace travune {

class Platform;

// Where a window point falls on the game picture, which is drawn centred at the largest whole
// scale of at least 2 that fits (else at scale 1, even when the window is smaller).
struct PicturePoint {
  std::int32_t x = 0;  // game pixel, clamped into the picture
  std::int32_t y = 0;
  bool inside = false;  // the point lies on the picture rather than on the bars around it
};

// `windowPixels` and `logical` are sizes in pixels; the point is in window units, which
// `density` turns into pixels. Empty when any size is zero or negative.
std::optional<PicturePoint> windowPointToGamePixel(std::int32_t windowPixelWidth,
                                                   std::int32_t windowPixelHeight,
                                                   std::int32_t logicalWidth,
                                                   std::int32_t logicalHeight, float density,
                                                   float pointX, float pointY);

// Whether a region's area holds a point given in target pixels. A region without points or
// curves holds everything.
bool regionContains(const Region& region, Vec2 point);

// What moves the window while the move action is held.
enum class MoveSource : std::uint8_t {
  mouseMotion = 0,  // unscaled, in screen units as reported
  leftStick = 1,
  rightStick = 2,
  dpad = 3,
};

struct WindowMove {
  std::uint8_t action = 0;  // 0-63, read from player 0's held mask
  std::vector<MoveSource> sources;
};

// Lets designated areas of the picture drag the window (which a borderless window needs),
// moves the window while an action is held, and pushes window size and fullscreen to the
// platform only when they differ from what was pushed last. Every platform embeds one.
class WindowDragController {
 public:
  // Installs itself as the platform's hit-test hook for its own lifetime.
  explicit WindowDragController(Platform& platform);
  ~WindowDragController();

  WindowDragController(const WindowDragController&) = delete;
  WindowDragController& operator=(const WindowDragController&) = delete;

  void setDragRegions(std::vector<Region> regions);
  const std::vector<Region>& dragRegions() const { return dragRegions_; }
  void setWindowMove(std::optional<WindowMove> move);

  // Whether the game pixel (x, y) lies in a drag region; sampled at the pixel's centre.
  bool hitTest(std::int32_t x, std::int32_t y) const;

  // One host-loop turn: moves the window by the held move sources. The refresh period is the
  // length of the turn, which scales the analog sources to 240 screen units a second.
  void update(const InputSnapshot& snapshot, std::int64_t refreshPeriodNs);

  void setWindowSize(std::int32_t width, std::int32_t height);
  void setFullscreen(bool on);

 private:
  Platform* platform_;
  std::vector<Region> dragRegions_;
  std::optional<WindowMove> windowMove_;
  std::optional<std::pair<std::int32_t, std::int32_t>> lastWindowSize_;
  std::optional<bool> lastFullscreen_;
  AxisPair moveRemainder_;
};

}  // namespace travune
