// A game session in a window of the test's own: the components the program
// runs, turned by the test one host-loop turn at a time.

#include "app/game_session.hpp"

#include <SDL3/SDL_events.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <span>
#include <string>

#include "../data_directory.hpp"
#include "../synthetic_rom.hpp"
#include "app/engine_setup.hpp"
#include "app/rom_extraction.hpp"
#include "engine/engine_config.hpp"
#include "engine/save_store.hpp"
#include "game/log_capture.hpp"
#include "game/settings_menu_table.hpp"
#include "require_display.hpp"
#include "support/window_readback.hpp"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class GameSessionTest : public testing::Test {
 protected:
  GameSessionTest() {
    const std::vector<std::uint8_t> rom = test::makeSyntheticRom();
    for (const ExtractedFile& file :
         extractedFiles(std::span<const std::uint8_t, kRomSize>(rom.data(), kRomSize))) {
      test::writeFile(directory.data() / file.relativePath, file.bytes);
    }
  }

  // Publishes the configuration of the records, as the entry does, with the
  // data directory as the asset root.
  void publishConfiguration() {
    travune::EngineConfig::setActive(makeEngineConfig(records.settings));
    travune::setAssetRoot(directory.data());
  }

  // Turns the host loop as the program's loop does until `steps` game steps
  // have run (or a generous time has passed).
  static void runSteps(GameSession& session, std::uint64_t steps) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (session.hostLoop().stepCount() < steps && std::chrono::steady_clock::now() < deadline) {
      session.platform().pumpEvents();
      session.hostLoop().takeInput(session.platform().input());
      session.hostLoop().advance();
    }
  }

  std::set<std::string> filesWritten() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory.data())) {
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
    return names;
  }

  test::ScopedDataDirectory directory;
  travune::SaveStore store = travune::SaveStore::atPath(directory.data());
  PlayerRecords records;
};

TEST_F(GameSessionTest, TheStartUpScreenReachesTheWindowInThePlayersPalette) {
  REQUIRE_DISPLAY();
  publishConfiguration();
  GameSession session(records, store);
  runSteps(session, 30);
  ASSERT_GE(session.hostLoop().stepCount(), 30u);
  EXPECT_EQ(session.context().state, states::kCopyrightWait) << "the start-up screen waits";

  ASSERT_TRUE(test::WindowReadback::available(session.platform().window()));
  const test::WindowReadback window(session.platform().window());
  // The default palette is the grey ramp; the synthetic sheets' tiles use
  // more than one of its shades.
  const std::set<test::WindowColour> grey = {
      {0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}};
  std::set<test::WindowColour> shown;
  for (int y = 2; y < 576; y += 8) {
    for (int x = 2; x < 640; x += 8) shown.insert(window.pixel(x, y));
  }
  EXPECT_GE(shown.size(), 2u);
  for (const test::WindowColour& colour : shown) {
    EXPECT_EQ(grey.count(colour), 1u) << colour[0] << ", " << colour[1] << ", " << colour[2];
  }
}

// Every screen that the settings menu and the title's statistics open has
// its handlers installed: none of their states is met without one.
TEST_F(GameSessionTest, TheScreensTheMenusOpenAreInstalled) {
  REQUIRE_DISPLAY();
  publishConfiguration();
  GameSession session(records, store);
  const test::LogCapture log;
  std::vector<GameState> opened;
  for (const systems::SettingsItem& item : systems::settingsItems) {
    if (item.screen != 0) opened.push_back(item.screen);
  }
  // Those the palette and rotation screens open in turn.
  for (const GameState state :
       {states::kPaletteEditor, states::kRotationScreen, states::kRotationEditor}) {
    opened.push_back(state);
  }
  opened.push_back(states::kStatsChooser);
  opened.push_back(states::kAchievementsEnter);
  for (const GameState state : opened) {
    session.context().state = state;
    runSteps(session, session.hostLoop().stepCount() + 2);
  }
  for (const std::string& line : log.lines()) {
    EXPECT_THAT(line, testing::Not(testing::HasSubstr("has no handler"))) << line;
  }
}

TEST_F(GameSessionTest, AFullscreenPlayerStartsFullscreenWithTheWatchAgreeing) {
  REQUIRE_DISPLAY();
  records.settings.fullscreen = 1;
  publishConfiguration();
  {
    GameSession session(records, store);
    EXPECT_TRUE(session.platform().fullscreen());
    EXPECT_EQ(session.fullscreenEvents().fullscreen, 1);
    runSteps(session, 5);
    EXPECT_EQ(records.settings.fullscreen, 1);
  }
  EXPECT_EQ(filesWritten().count("settings"), 0u) << "the settings already said so";
}

TEST_F(GameSessionTest, AWindowQuitEndsTheRunAfterSavingStatisticsAndAchievements) {
  REQUIRE_DISPLAY();
  publishConfiguration();
  GameSession session(records, store);
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit)) << SDL_GetError();
  session.run();
  EXPECT_TRUE(session.hostLoop().stopped());
  EXPECT_EQ(filesWritten(), (std::set<std::string>{"achievements", "stats", "stats-heart"}));
}

}  // namespace
}  // namespace vastrel
