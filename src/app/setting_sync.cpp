/*
 * Forwards fullscreen and window size to the platform through a sync that remembers the last value
 * passed, and derives the windowed size from the settings' scale, so only a windowed game is
 * resized.
 */
#include "app/setting_sync.hpp"

namespace vastrel {

void PlatformSettingSync::setFullscreen(bool on) {
  if (fullscreen_ == on) return;
  fullscreen_ = on;
  platform_.setFullscreen(on);
}

void PlatformSettingSync::setWindowSize(std::int32_t width, std::int32_t height) {
  const travune::IntSize size{width, height};
  // Comparing against the optional also lets the first size through, since an empty optional never
  // equals a value.
  if (size_ == size) return;
  size_ = size;
  platform_.setWindowSize(width, height);
}

travune::IntSize windowSizeFor(Settings const& settings) {
  // For example, scale 3 gives 480 by 432.
  return {settings.windowScale * 160, settings.windowScale * 144};
}

void applyDisplaySettings(PlatformSettingSync& sync, Settings const& settings) {
  sync.setFullscreen(settings.fullscreen != 0);
  if (settings.fullscreen == 0) {
    const travune::IntSize size = windowSizeFor(settings);
    sync.setWindowSize(size.width, size.height);
  }
}

}  // namespace vastrel
