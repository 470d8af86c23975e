#pragma once

#include <cstdint>
#include <optional>

#include "engine/platform.hpp"
#include "game/settings_record.hpp"

namespace vastrel {

// Hands the display settings to the platform's window, each value only when
// it differs from the one passed last (the first always goes), so that
// applying unchanged settings leaves the window alone.
class PlatformSettingSync {
 public:
  // The platform must outlive the sync.
  explicit PlatformSettingSync(travune::Platform& platform) : platform_(platform) {}

  void setFullscreen(bool on);
  void setWindowSize(std::int32_t width, std::int32_t height);

 private:
  travune::Platform& platform_;
  std::optional<bool> fullscreen_;
  std::optional<travune::IntSize> size_;
};

// Shows the settings' fullscreen flag, and when windowed the window size of
// the settings' scale (scale x 160 by scale x 144).
void applyDisplaySettings(PlatformSettingSync& sync, Settings const& settings);

// The window size of a windowed game at the settings' scale.
travune::IntSize windowSizeFor(Settings const& settings);

}  // namespace vastrel
