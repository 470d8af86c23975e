#pragma once

// The headless front end with the settings menu and its option screens
// installed over the title, its menus and play: the settings wiring writes
// into a real save store in a temporary directory, and every call through
// it is counted.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/save_store.hpp"
#include "game/achievement_records.hpp"
#include "game/demo_playback.hpp"
#include "game/menu_screens.hpp"
#include "game/score_records.hpp"
#include "game/screens/option_screens.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/settings_record.hpp"
#include "game/stats_records.hpp"
#include "game/title_screens.hpp"
#include "game/top_scores.hpp"
#include "screen_rows.hpp"
#include "support/game_harness.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::test {

class SettingsFrontEnd {
 public:
  SettingsFrontEnd() {
    systems::initGameContext(ctx(), store);
    auto& dispatcher = game.dispatcher();
    systems::installTitleScreenHandlers(dispatcher, systems::prepareDemo,
                                        [this] { return game.settings.titleStats != 0; });
    systems::installMenuScreenHandlers(
        dispatcher, systems::insertScoreTypeA, systems::insertScoreTypeB, {},
        [this] { return game.settings.newModes != 0; }, systems::insertScoreTypeC);
    systems::installSettingsHandlers(dispatcher, wiring());
    systems::installOptionCarousels(dispatcher, game.settings, [this] { applyAndSave(); });
  }

  systems::GameContext& ctx() { return game.ctx(); }
  Settings& settings() { return game.settings; }

  // The wiring as the application builds it, writing into the store.
  systems::SettingsWiring wiring() {
    systems::SettingsWiring w;
    w.settings = &game.settings;
    w.applyDisplay = [this](Settings const&) { ++displayApplies; };
    w.saveSettings = [this](Settings const& s) {
      saves.push_back("settings");
      saveSettings(s, store);
    };
    w.saveHighScores = [this](HighScoreState const& s) {
      saves.push_back("scores");
      saveTopScores(s, store);
      saveHeartTopScores(s, store);
    };
    w.saveStats = [this](StatsState const& s) {
      saves.push_back("stats");
      saveStats(s, store);
      saveHeartStats(s, store);
    };
    w.saveAchievements = [this](AchievementState const& s) {
      saves.push_back("achievements");
      saveAchievements(s, store);
    };
    w.quit = [this] { ++quits; };
    // The application's soft reset, but for the achievements.
    w.softReset = [this] {
      ++softResets;
      systems::stampGameStats(ctx(), game.now());
      systems::resetGameContext(ctx());
      game.dispatcher().clearPreviousInput();
    };
    return w;
  }

  // The application's apply-and-save: the display, then the record.
  void applyAndSave() {
    ++applyAndSaves;
    ++displayApplies;
    saves.push_back("settings");
    saveSettings(game.settings, store);
  }

  void step(std::uint64_t keys = 0) { game.step(keys); }
  void press(std::uint64_t keys) {
    game.step(keys);
    game.step(0);
  }
  // Frames without input until the state is `state`.
  void until(GameState state, std::size_t limit = 5000) {
    game.runUntil([state](systems::GameContext const& c) { return c.state == state; }, limit);
  }

  // From start-up to the title menu, then into the settings pages.
  void reachTitle() { until(states::kTitleMenu); }
  void openFromTitle() {
    press(systems::input::kMenuDown);
    press(systems::input::kStart);
  }
  // From start-up through the title and its menus into an A-type game.
  void startGame() {
    reachTitle();
    press(systems::input::kStart);  // the game type
    press(systems::input::kStart);  // the level
    press(systems::input::kStart);
  }
  // A game started and paused, then the settings opened over it.
  void openFromPausedGame() {
    startGame();
    press(systems::input::kStart);
    press(systems::input::kConfirm);
  }
  // Down the pages to the item.
  void moveTo(std::uint8_t item) {
    while (ctx().settingsItem < item) press(systems::input::kMenuDown);
  }

  std::vector<std::uint8_t> effects() const { return game.effects(); }

  TempDirectory directory;
  travune::SaveStore store = travune::SaveStore::atPath(directory.path());
  GameHarness game;
  std::vector<std::string> saves;  // the records saved, in order
  std::size_t displayApplies = 0;
  std::size_t applyAndSaves = 0;
  std::size_t quits = 0;
  std::size_t softResets = 0;
};

}  // namespace vastrel::test
