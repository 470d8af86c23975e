/*
 * Sets up and drives the SDL side of the platform. The constructor initialises SDL through the
 * session member, sizes a window from the logical size and the display, creates a GPU device,
 * claims the window for it, and installs the hit test that lets drag areas of the picture move the
 * window. The window, cursor and fullscreen setters forward to SDL and change their cached flags
 * only when the call succeeds, so the getters report the last state SDL accepted. Timing reads
 * SDL's nanosecond clock and the display's refresh rate, and rumble goes to every pad assigned to
 * the player. Destruction stops rumble, unhooks the window and releases it from the device before
 * destroying both; the session member then quits SDL.
 */
#include "engine/sdl_platform.hpp"

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_main.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <mutex>

#include "engine/sdl_error.hpp"

namespace travune {
namespace {

// Fallback that refreshPeriodForRate and refreshPeriodNs return when no rate or display is
// available.
constexpr std::int64_t kDefaultRefreshPeriodNs = 16666667;

// Rumble strengths are bytes; SDL takes 16-bit strengths (255 becomes 65535).
constexpr Uint16 kRumbleScale = 257;
// Passed as the rumble duration, so the strengths stay until the next setRumble call or the
// destructor's zeroing replaces them.
constexpr Uint32 kRumbleUntilChanged = 0xFFFFFFFFu;

}  // namespace

std::int32_t chooseWindowScale(std::int32_t configuredScale, IntSize logical,
                               std::optional<IntSize> usableArea) {
  // A configured scale of zero or less becomes 1.
  const std::int32_t scale = std::max(configuredScale, 1);
  if (!usableArea || usableArea->width <= 0 || usableArea->height <= 0 || logical.width <= 0 ||
      logical.height <= 0) {
    return scale;
  }
  // This is the largest whole scale that fits both dimensions. For example, a 320x180 picture on a
  // 1920x1040 usable area gives min(6, 5) = 5, so a configured 8 drops to 5 and a configured 3
  // stays 3.
  const std::int32_t fit =
      std::min(usableArea->width / logical.width, usableArea->height / logical.height);
  // A fit of 0 or 1 forces scale 1, because no smaller whole scale exists even when scale 1 does
  // not fit.
  return fit >= 2 ? std::min(scale, fit) : 1;
}

std::int64_t refreshPeriodForRate(float rate) {
  // Written as a negated greater-than so that NaN, zero and negative rates all take the default.
  if (!(rate > 0.0f)) {
    return kDefaultRefreshPeriodNs;
  }
  // Adding 0.5 rounds to the nearest value before truncation: 60 Hz gives 16666666.67 + 0.5, which
  // becomes 16666667, and 144 Hz gives 6944444.
  return static_cast<std::int64_t>(1000000000.0 / static_cast<double>(rate) + 0.5);
}

SDL_HitTestResult windowHitTest(SDL_Window* window, const SDL_Point* point, void* data) {
  const auto* platform = static_cast<const SdlPlatform*>(data);
  if (platform == nullptr || point == nullptr) {
    return SDL_HITTEST_NORMAL;
  }
  // The point is mapped into the game picture using the current pixel size and pixel density, so
  // the hit test follows resizes and high-density displays. Points outside the picture stay
  // normal.
  const IntSize pixels = platform->windowPixelSize();
  const std::optional<PicturePoint> pixel =
      windowPointToGamePixel(pixels.width, pixels.height, platform->logicalWidth(),
                             platform->logicalHeight(), SDL_GetWindowPixelDensity(window),
                             static_cast<float>(point->x), static_cast<float>(point->y));
  if (pixel && pixel->inside && platform->isDragPixel(pixel->x, pixel->y)) {
    return SDL_HITTEST_DRAGGABLE;
  }
  return SDL_HITTEST_NORMAL;
}

SdlPlatform::SdlSession::SdlSession() {
  static std::once_flag mainReady;
  // SDL_SetMainReady runs only once per process, however many sessions are constructed.
  std::call_once(mainReady, [] { SDL_SetMainReady(); });
  // All three subsystems are initialised together, and a failure throws before any window exists.
  if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    throwSdlError("SDL_Init failed");
  }
}

// Pairs with the constructor's SDL_Init. The session is the first member, so it is destroyed last,
// after the window and the device.
SdlPlatform::SdlSession::~SdlSession() {
  SDL_Quit();
}

SdlPlatform::SdlPlatform(const EngineConfig& config)
    : logicalWidth_(config.logicalWidth), logicalHeight_(config.logicalHeight) {
  // When SDL can report the primary display's usable bounds, they limit the initial scale;
  // otherwise the configured scale stands.
  std::optional<IntSize> usable;
  if (const SDL_DisplayID display = SDL_GetPrimaryDisplay(); display != 0) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayUsableBounds(display, &bounds)) {
      usable = IntSize{bounds.w, bounds.h};
    }
  }
  const std::int32_t scale =
      chooseWindowScale(config.windowScale, {config.logicalWidth, config.logicalHeight}, usable);

  SDL_WindowFlags flags = SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (config.borderless) {
    flags |= SDL_WINDOW_BORDERLESS;
    borderlessOn_ = true;
  }
  // The size is the logical size times the chosen scale, in window units. With high pixel density
  // the pixel size can exceed it.
  window_.reset(SDL_CreateWindow(config.title.c_str(), config.logicalWidth * scale,
                                 config.logicalHeight * scale, flags));
  if (!window_) {
    throwSdlError("SDL_CreateWindow failed");
  }
  // Any of the three shader formats is accepted, debug mode is off and no driver is named, so SDL
  // picks the backend.
  gpuDevice_.reset(SDL_CreateGPUDevice(
      SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_DXIL | SDL_GPU_SHADERFORMAT_METALLIB, false,
      nullptr));
  if (!gpuDevice_) {
    throwSdlError("SDL_CreateGPUDevice failed");
  }
  if (!SDL_ClaimWindowForGPUDevice(gpuDevice_.get(), window_.get())) {
    throwSdlError("SDL_ClaimWindowForGPUDevice failed");
  }
  // Recorded so the destructor releases the window from the device only when this claim succeeded.
  windowClaimed_ = true;
  // Requests SDR composition with vsync. The result is not checked, so construction continues
  // either way.
  SDL_SetGPUSwapchainParameters(gpuDevice_.get(), window_.get(), SDL_GPU_SWAPCHAINCOMPOSITION_SDR,
                                SDL_GPU_PRESENTMODE_VSYNC);
  // Passes this object as the callback data, so the hit test reads this platform's size and drag
  // pixels. The destructor removes the hook before the object goes away.
  SDL_SetWindowHitTest(window_.get(), &windowHitTest, this);
  // A failed fullscreen request at start leaves the window windowed with fullscreenOn_ false, and
  // nothing is thrown.
  if (config.startFullscreen && SDL_SetWindowFullscreen(window_.get(), true)) {
    fullscreenOn_ = true;
  }
}

SdlPlatform::~SdlPlatform() {
  // Stops both the body and trigger motors before the pads close, since setRumble leaves strengths
  // running until they are changed.
  for (PadEntry& entry : pads_) {
    SDL_RumbleGamepad(entry.pad.get(), 0, 0, 0);
    SDL_RumbleGamepadTriggers(entry.pad.get(), 0, 0, 0);
  }
  pads_.clear();
  if (window_) {
    SDL_SetWindowHitTest(window_.get(), nullptr, nullptr);
  }
  // The window must be released from the device before either is destroyed. The device is then
  // reset before the window.
  if (gpuDevice_ && window_ && windowClaimed_) {
    SDL_ReleaseWindowFromGPUDevice(gpuDevice_.get(), window_.get());
  }
  gpuDevice_.reset();
  window_.reset();
  // The session member quits SDL after this body.
}

bool SdlPlatform::setRelativeMouseMode(bool on) {
  const bool ok = SDL_SetWindowRelativeMouseMode(window_.get(), on);
  // The cached flag changes only on success, so relativeMouseMode() reports what SDL last
  // accepted. The other setters follow the same pattern.
  if (ok) {
    relativeMouseModeOn_ = on;
  }
  return ok;
}

bool SdlPlatform::setCursorVisible(bool visible) {
  const bool ok = visible ? SDL_ShowCursor() : SDL_HideCursor();
  if (ok) {
    cursorShown_ = visible;
  }
  return ok;
}

IntSize SdlPlatform::windowPixelSize() const {
  int width = 0;
  int height = 0;
  // On failure this returns a value-initialised IntSize instead of partial results.
  if (!SDL_GetWindowSizeInPixels(window_.get(), &width, &height)) {
    return {};
  }
  return {width, height};
}

IntSize SdlPlatform::windowSize() const {
  int width = 0;
  int height = 0;
  if (!SDL_GetWindowSize(window_.get(), &width, &height)) {
    return {};
  }
  return {width, height};
}

bool SdlPlatform::setWindowSize(std::int32_t width, std::int32_t height) {
  return SDL_SetWindowSize(window_.get(), width, height);
}

IntSize SdlPlatform::displayUsableSize() const {
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window_.get());
  SDL_Rect bounds{};
  if (display == 0 || !SDL_GetDisplayUsableBounds(display, &bounds)) {
    // Without a display or its bounds, the window's own pixel size is reported as the usable size.
    return windowPixelSize();
  }
  return {bounds.w, bounds.h};
}

bool SdlPlatform::setFullscreen(bool on) {
  const bool ok = SDL_SetWindowFullscreen(window_.get(), on);
  if (ok) {
    fullscreenOn_ = on;
  }
  return ok;
}

bool SdlPlatform::setBorderless(bool on) {
  // SDL takes a bordered flag, hence the negation: borderless on means bordered off.
  const bool ok = SDL_SetWindowBordered(window_.get(), !on);
  if (ok) {
    borderlessOn_ = on;
  }
  return ok;
}

IntPoint SdlPlatform::windowPosition() const {
  int x = 0;
  int y = 0;
  if (!SDL_GetWindowPosition(window_.get(), &x, &y)) {
    return {};
  }
  return {x, y};
}

bool SdlPlatform::setWindowPosition(std::int32_t x, std::int32_t y) {
  return SDL_SetWindowPosition(window_.get(), x, y);
}

std::int64_t SdlPlatform::nowNs() const {
  return static_cast<std::int64_t>(SDL_GetTicksNS());
}

std::int64_t SdlPlatform::refreshPeriodNs() const {
  // The period follows the display the window is on now, so moving the window to another display
  // can change it.
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window_.get());
  if (display == 0) {
    return kDefaultRefreshPeriodNs;
  }
  const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(display);
  // A missing mode reads as rate 0, which refreshPeriodForRate turns into the default period.
  return refreshPeriodForRate(mode != nullptr ? mode->refresh_rate : 0.0f);
}

void SdlPlatform::sleepNs(std::int64_t durationNs) {
  // Zero or negative durations return at once, so the unsigned cast never sees a negative value.
  if (durationNs > 0) {
    SDL_DelayPrecise(static_cast<Uint64>(durationNs));
  }
}

// Every pad assigned to the player gets the same strengths, and each motor pair is driven only
// when the pad reports that capability.
void SdlPlatform::setRumble(std::int32_t player, const Rumble& rumble) {
  for (const PadEntry& entry : pads_) {
    if (entry.player != player) {
      continue;
    }
    const SDL_PropertiesID properties = SDL_GetGamepadProperties(entry.pad.get());
    if (SDL_GetBooleanProperty(properties, SDL_PROP_GAMEPAD_CAP_RUMBLE_BOOLEAN, false)) {
      // For example, a strength of 128 becomes 128 * 257 = 32896.
      SDL_RumbleGamepad(entry.pad.get(), static_cast<Uint16>(rumble.lowFrequency * kRumbleScale),
                        static_cast<Uint16>(rumble.highFrequency * kRumbleScale),
                        kRumbleUntilChanged);
    }
    if (SDL_GetBooleanProperty(properties, SDL_PROP_GAMEPAD_CAP_TRIGGER_RUMBLE_BOOLEAN, false)) {
      SDL_RumbleGamepadTriggers(
          entry.pad.get(), static_cast<Uint16>(rumble.leftTrigger * kRumbleScale),
          static_cast<Uint16>(rumble.rightTrigger * kRumbleScale), kRumbleUntilChanged);
    }
  }
}

}  // namespace travune
