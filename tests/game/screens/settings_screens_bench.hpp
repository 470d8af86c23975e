/*
 * Builds the display, palette and controls screens on the headless game harness, each installed in
 * the constructor with wirings made fresh by settingsWiring, paletteWiring and controlsWiring.
 * Every wiring callback appends its name to calls and keeps what it was handed, and the save
 * callbacks also write that record into store, so a test can check both the order of calls and
 * what reached the store. Tests drive frames with step or press, and call forget to drop earlier
 * sounds and calls before the part they check. beginCapture empties captured, so a test fills
 * captured after the capture has begun for captureResult to return it.
 */
#pragma once

// The display, palette and controls screens on the headless game, with their
// wiring as the application builds it: the records are written into a real
// save store in a temporary directory, and every call through the wiring is
// logged in order. The capture is scripted: captureResult hands out what
// `captured` holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/binding_capture.hpp"
#include "engine/save_store.hpp"
#include "game/controls_model.hpp"
#include "game/controls_record.hpp"
#include "game/controls_table.hpp"
#include "game/controls_wiring.hpp"
#include "game/custom_palette_wiring.hpp"
#include "game/palette_records.hpp"
#include "game/screens/controls_screen.hpp"
#include "game/screens/display_settings_screen.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "game/settings_record.hpp"
#include "game/settings_wiring.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::test {

class SettingsScreensBench {
 public:
  // Each install call gets its own wiring object, but all of their lambdas capture this, so they
  // write into this bench's members and hold only while the bench lives.
  SettingsScreensBench() {
    auto& dispatcher = game.dispatcher();
    systems::installDisplaySettingsScreen(dispatcher, settingsWiring());
    systems::installPaletteSettingsScreen(dispatcher, settingsWiring(), paletteWiring());
    systems::installControlsScreen(dispatcher, settingsWiring(), controlsWiring());
  }

  systems::GameContext& ctx() { return game.ctx(); }
  Settings& settings() { return game.settings; }

  systems::SettingsWiring settingsWiring() {
    systems::SettingsWiring w;
    w.settings = &game.settings;
    w.applyDisplay = [this](Settings const& s) {
      calls.push_back("apply display");
      appliedDisplay.push_back(s);
    };
    w.saveSettings = [this](Settings const& s) {
      calls.push_back("save settings");
      saveSettings(s, store);
    };
    return w;
  }

  systems::CustomPaletteWiring paletteWiring() {
    systems::CustomPaletteWiring w;
    w.palettes = &palettes;
    w.applyRamp = [this](render::ShadeRamp const& ramp) {
      calls.push_back("apply ramp");
      appliedRamps.push_back(ramp);
    };
    w.savePalettes = [this](CustomPalettes const& p) {
      calls.push_back("save palettes");
      savePalettes(p, store);
    };
    return w;
  }

  systems::ControlsWiring controlsWiring() {
    systems::ControlsWiring w;
    w.controls = &controls;
    w.beginCapture = [this] {
      calls.push_back("begin capture");
      // Emptied here so a binding left over from an earlier capture is not handed out again;
      // captureResult then reports nothing until the test fills captured.
      captured.reset();
    };
    // Returns whatever captured holds at that moment; an empty optional means nothing has been
    // captured yet.
    w.captureResult = [this] { return captured; };
    w.applyControls = [this](Controls const& c) {
      calls.push_back("apply controls");
      appliedControls.push_back(c);
    };
    w.saveControls = [this](Controls const& c) {
      calls.push_back("save controls");
      saveControls(c, store);
    };
    return w;
  }

  void step(std::uint64_t keys = 0) { game.step(keys); }
  // One frame with the keys held, then one with nothing.
  void press(std::uint64_t keys) {
    step(keys);
    step(0);
  }

  std::vector<std::uint8_t> effects() const { return game.effects(); }
  // The effects and calls from here on only.
  void forget() {
    game.sounds.clear();
    calls.clear();
  }

  TempDirectory directory;
  // Built from directory.path(), so directory must stay declared above store: members are built in
  // declaration order and the folder has to exist first.
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
  GameHarness game;
  CustomPalettes palettes;
  // Controls start from the default table, so a screen that shows or changes bindings begins from
  // known values.
  Controls controls = defaultControls;
  std::optional<travune::CapturedBinding> captured;
  // Names of the wiring calls in the order they happened, such as "apply display" followed by
  // "save settings".
  std::vector<std::string> calls;
  std::vector<Settings> appliedDisplay;
  std::vector<render::ShadeRamp> appliedRamps;
  std::vector<Controls> appliedControls;
};

// Captures as the platform reports them.
inline travune::CapturedBinding capturedKey(std::int32_t scancode) {
  // A keyboard key capture: source key with the scancode, reported from the keyboard-and-mouse
  // device.
  travune::CapturedBinding c;
  c.binding.source = travune::BindingSource::key;
  c.binding.scancode = scancode;
  c.device = travune::InputDevice::keyboardMouse;
  return c;
}

// A gamepad capture: the code byte is cast to PadCode, and the device family is set because pad
// captures carry one while key and mouse captures leave it unset.
inline travune::CapturedBinding capturedPadCode(std::uint8_t code, travune::PadFamily family) {
  travune::CapturedBinding c;
  c.binding.source = travune::BindingSource::padCode;
  c.binding.padCode = static_cast<travune::PadCode>(code);
  c.device = travune::InputDevice::gamepad;
  c.deviceFamily = family;
  return c;
}

// A mouse button capture, given by its button bit, from the keyboard-and-mouse device like a key.
inline travune::CapturedBinding capturedMouseButton(std::uint8_t bit) {
  travune::CapturedBinding c;
  c.binding.source = travune::BindingSource::mouseButton;
  c.binding.mouseButton = bit;
  c.device = travune::InputDevice::keyboardMouse;
  return c;
}

}  // namespace vastrel::test
