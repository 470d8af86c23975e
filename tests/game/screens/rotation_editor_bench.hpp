#pragma once

// The rotation editor on the headless game, wired as the application wires
// it: the rotations and the settings are written into a real save store in
// a temporary directory, and every call through the wiring is logged in
// order. The harness's palette step plays the working rotation as it was
// last saved, which is the live record since the editor saves every change
// at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/save_store.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/screens/rotation_editor.hpp"
#include "game/screens/rotation_editor_keys.hpp"
#include "game/settings_record.hpp"
#include "game/settings_wiring.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::test {

class RotationEditorBench {
 public:
  RotationEditorBench() {
    game.dispatcher().on(states::kRotationEditor, [this](systems::GameContext& c) {
      systems::handleRotationEditor(c, wirings());
    });
  }
  RotationEditorBench(RotationEditorBench const&) = delete;
  RotationEditorBench& operator=(RotationEditorBench const&) = delete;

  systems::GameContext& ctx() { return game.ctx(); }
  Settings& settings() { return game.settings; }
  RotationEditorState& editor() { return ctx().rotationEditor; }
  CustomRotations& rotations() { return *rotationsRecord; }
  RotationRamps& working() { return rotationsRecord->working; }

  systems::SettingsWiring settingsWiring() {
    systems::SettingsWiring w;
    w.settings = &game.settings;
    w.applyDisplay = [this](Settings const&) { calls.push_back("apply display"); };
    w.saveSettings = [this](Settings const& s) {
      calls.push_back("save settings");
      saveSettings(s, store);
    };
    return w;
  }

  systems::RotationEditorWirings wirings() {
    systems::RotationEditorWirings w;
    w.settings = settingsWiring();
    w.rotation.rotations = withoutRotations ? nullptr : rotationsRecord.get();
    w.rotation.saveRotations = [this](CustomRotations const& r) {
      calls.push_back("save rotations");
      saveRotations(r, store);
      game.customRotation = r.working;
    };
    w.palettes = withoutPalettes ? nullptr : &palettes;
    return w;
  }

  // Enters the editor as the rotation screen does.
  void open() {
    systems::openRotationEditor(ctx(), withoutRotations ? nullptr : rotationsRecord.get());
    game.customRotation = working();
  }

  void step(std::uint64_t keys = 0) { game.step(keys); }
  // One frame with the keys held, then one with nothing.
  void press(std::uint64_t keys) {
    step(keys);
    step(0);
  }
  void hold(std::uint64_t keys, std::size_t frames) { game.hold(keys, frames); }

  std::vector<std::uint8_t> effects() const { return game.effects(); }
  // The effects and calls from here on only.
  void forget() {
    game.sounds.clear();
    calls.clear();
  }
  std::size_t saves() const {
    std::size_t n = 0;
    for (std::string const& call : calls) n += call == "save rotations" ? 1 : 0;
    return n;
  }

  // The records as the store gives them back.
  CustomRotations reloadedRotations() {
    CustomRotations reloaded;
    loadRotations(store, reloaded);
    return reloaded;
  }

  TempDirectory directory;
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
  GameHarness game;
  std::unique_ptr<CustomRotations> rotationsRecord = std::make_unique<CustomRotations>();
  CustomPalettes palettes;
  bool withoutRotations = false;
  bool withoutPalettes = false;
  std::vector<std::string> calls;
};

}  // namespace vastrel::test
