#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_gpu.h>
#include <SDL3/SDL_video.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/binding_capture.hpp"
#include "engine/engine_config.hpp"
#include "engine/input_state.hpp"
#include "engine/platform.hpp"

namespace travune {

// The window scale: the configured scale (at least 1), limited to the largest whole scale
// that fits the display's usable area; 1 when not even scale 2 fits. Without usable display
// information the configured scale stands.
std::int32_t chooseWindowScale(std::int32_t configuredScale, IntSize logical,
                               std::optional<IntSize> usableArea);

// The period of a display refreshing `rate` times a second, rounded to whole nanoseconds;
// 16666667 (60 Hz) when the rate is unknown (0 or less).
std::int64_t refreshPeriodForRate(float rate);

// SDL's hit-test callback: windows points over a drag area of the picture are draggable.
// `data` is the SdlPlatform that owns the window.
SDL_HitTestResult windowHitTest(SDL_Window* window, const SDL_Point* point, void* data);

// The platform on SDL 3: one window at a whole multiple of the logical size, claimed for a
// GPU device that the renderer uses, with keyboard, mouse and gamepads mapped into the input
// snapshot through the binding list. Construct it on the main thread after the configuration
// is published; every operation runs on the main thread.
class SdlPlatform final : public Platform {
 public:
  // Initialises SDL, opens the window and claims the GPU device. Throws std::runtime_error
  // naming the SDL call that failed, after releasing whatever it had created.
  explicit SdlPlatform(const EngineConfig& config);
  ~SdlPlatform() override;

  SDL_Window* window() const { return window_.get(); }
  SDL_GPUDevice* gpuDevice() const { return gpuDevice_.get(); }
  std::int32_t logicalWidth() const { return logicalWidth_; }
  std::int32_t logicalHeight() const { return logicalHeight_; }

  // The action bindings; the application replaces the whole list when the controls change.
  std::vector<Binding>& bindings() { return bindings_; }
  const std::vector<Binding>& bindings() const { return bindings_; }
  DeadZoneSettings& deadZones() { return deadZones_; }
  const DeadZoneSettings& deadZones() const { return deadZones_; }

  std::vector<ConnectedPad> connectedPads() const;
  // Opens a pad reported by SDL and lists it as player 0's; a pad SDL cannot open is skipped.
  void onGamepadAdded(SDL_JoystickID joystickId);

  // Starts capturing the next new press of the player (clamped to 0-3).
  void beginBindingCapture(std::int32_t player);
  std::optional<CapturedBinding> bindingCaptureResult(std::int32_t player) const;
  // Offers one event to the capture; pumpEvents does this while a player waits.
  void feedBindingCapture(const SDL_Event& event);

  // Rebuilds the snapshot from SDL's keyboard state and the pads.
  void mapInput();
  // The same with a given keyboard state, indexed by scancode (true while down); keys past its
  // end read as up. Lets the mapping be driven without a keyboard.
  void mapInput(std::span<const bool> keyboard);

  void pumpEvents() override;
  bool quitRequested() const override { return quitRequestedFlag_; }
  void clearQuitRequest() override { quitRequestedFlag_ = false; }
  const InputSnapshot& input() const override { return snapshot_; }

  bool setRelativeMouseMode(bool on) override;
  bool relativeMouseMode() const override { return relativeMouseModeOn_; }
  bool setCursorVisible(bool visible) override;
  bool cursorVisible() const override { return cursorShown_; }
  IntSize windowPixelSize() const override;
  IntSize windowSize() const override;
  bool setWindowSize(std::int32_t width, std::int32_t height) override;
  IntSize displayUsableSize() const override;
  bool setFullscreen(bool on) override;
  bool fullscreen() const override { return fullscreenOn_; }
  bool setBorderless(bool on) override;
  bool borderless() const override { return borderlessOn_; }
  IntPoint windowPosition() const override;
  bool setWindowPosition(std::int32_t x, std::int32_t y) override;

  std::int64_t nowNs() const override;
  std::int64_t refreshPeriodNs() const override;
  void sleepNs(std::int64_t durationNs) override;
  void setRumble(std::int32_t player, const Rumble& rumble) override;

 private:
  struct SdlSession {
    SdlSession();
    ~SdlSession();
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
  };
  struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  };
  struct DeviceDeleter {
    void operator()(SDL_GPUDevice* device) const { SDL_DestroyGPUDevice(device); }
  };
  struct GamepadCloser {
    void operator()(SDL_Gamepad* pad) const { SDL_CloseGamepad(pad); }
  };
  struct PadEntry {
    std::unique_ptr<SDL_Gamepad, GamepadCloser> pad;
    SDL_JoystickID joystickId = 0;
    PadFamily family = PadFamily::other;
    std::int32_t player = 0;
  };

  void handleEvent(const SDL_Event& event);
  void markPadActive(SDL_JoystickID joystickId);
  void mapPlayerInput(std::int32_t player, std::span<const bool> keyboard,
                      const std::array<std::uint8_t, kActionCount>& familyMasks);
  DeviceState readDevices(std::int32_t player) const;
  void evaluateBinding(const Binding& binding, std::int32_t player, std::span<const bool> keyboard,
                       std::uint8_t familyMask, PlayerInput& out) const;

  SdlSession session_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_GPUDevice, DeviceDeleter> gpuDevice_;
  bool windowClaimed_ = false;
  std::int32_t logicalWidth_;
  std::int32_t logicalHeight_;
  std::vector<Binding> bindings_;
  DeadZoneSettings deadZones_;
  std::vector<PadEntry> pads_;
  InputSnapshot snapshot_;
  BindingCapture capture_;

  // Reset at every poll.
  bool keyboardMouseActive_ = false;
  std::array<bool, kPlayerCount> padActive_{};
  std::array<PadFamily, kPlayerCount> activePadFamily_{};
  AxisPair mouseMotion_;
  float wheel_ = 0.0f;
  // Kept across polls.
  AxisPair mousePosition_;  // window units
  std::uint8_t mouseButtons_ = 0;

  bool relativeMouseModeOn_ = false;
  bool cursorShown_ = true;
  bool fullscreenOn_ = false;
  bool borderlessOn_ = false;
  bool quitRequestedFlag_ = false;
};

}  // namespace travune
