// The display, palette and controls screens reached from the settings menu
// of the headless front end: each item enters its own screen, and back
// there returns to the item with the confirm sound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/controls_table.hpp"
#include "game/screens/controls_screen.hpp"
#include "game/screens/display_settings_screen.hpp"
#include "game/screens/palette_settings_screen.hpp"
#include "screen_rows.hpp"
#include "settings_front_end.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;

TEST(SettingsScreens, EachItemEntersItsScreenAndBackReturnsToTheItem) {
  test::SettingsFrontEnd front;
  CustomPalettes palettes;
  Controls controls = defaultControls;
  GameStateDispatcher& dispatcher = front.game.dispatcher();
  installDisplaySettingsScreen(dispatcher, front.wiring());
  CustomPaletteWiring paletteWiring;
  paletteWiring.palettes = &palettes;
  installPaletteSettingsScreen(dispatcher, front.wiring(), paletteWiring);
  ControlsWiring controlsWiring;
  controlsWiring.controls = &controls;
  installControlsScreen(dispatcher, front.wiring(), controlsWiring);
  front.reachTitle();
  front.openFromTitle();

  struct Case {
    std::uint8_t item;
    GameState screen;
  };
  const Case cases[] = {
      {0, states::kDisplaySettings}, {1, states::kPaletteSettings}, {2, states::kControlsScreen}};
  GameContext& ctx = front.ctx();
  for (std::uint64_t key : {in::kConfirm, in::kStart, in::kMenuRight}) {
    for (Case const& c : cases) {
      front.moveTo(c.item);
      const std::vector<std::string> page = test::screenText(test::shownMap(ctx));
      front.press(key);
      ASSERT_EQ(ctx.state, c.screen) << "item " << int{c.item};
      EXPECT_EQ(front.effects().back(), 2);
      // A few frames on the screen, then back.
      for (int i = 0; i < 20; ++i) front.step();
      front.press(in::kBack);
      ASSERT_EQ(ctx.state, states::kSettingsPages) << "item " << int{c.item};
      EXPECT_EQ(ctx.settingsItem, c.item);
      EXPECT_EQ(front.effects().back(), 2);
      EXPECT_EQ(test::screenRow(test::shownMap(ctx), 5), page[5]) << "the page is drawn again";
    }
    while (ctx.settingsItem > 0) front.press(in::kMenuUp);
  }
  EXPECT_TRUE(front.saves.empty()) << "looking is not changing";
}

}  // namespace
}  // namespace vastrel::systems
