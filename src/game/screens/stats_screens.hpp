#pragma once

#include <functional>

#include "game/dispatcher.hpp"
#include "game/screens/list_screen.hpp"
#include "game/screens/page_screen.hpp"
#include "game/settings_record.hpp"
#include "game/settings_wiring.hpp"
#include "game/stats_pages.hpp"

namespace vastrel::systems {

// The statistics screens: the "stats" switch of the settings menu (0x4E/
// 0x4F), which decides whether the title offers the statistics; the chooser
// the title opens (0x50/0x51); the pages (0x52/0x53), six all-time pages or
// two pages a mode with level and height or rise filters; and the all-time
// scope list (0x54/0x55), offered once heart-mode games are recorded. The
// chooser's "achievements" row opens the game core's achievements screen.
//
// The switch edits settings byte 6 in place and calls applyAndSave after
// every change; the settings record must outlive the dispatcher. The
// settings wiring is taken as every settings screen takes it; these screens
// reach nothing through it.
void installStatsScreens(GameStateDispatcher& dispatcher, Settings& settings,
                         std::function<void()> const& applyAndSave,
                         SettingsWiring const& settingsWiring);

// The chooser: all time, the three modes, achievements. Back puts the
// screen it was opened over back.
ListWiring chooserWiring();
// All, normal or heart-mode games for the all-time pages.
ListWiring scopeWiring();
// The pages of the chosen category.
PageWiring statsPageWiring();

}  // namespace vastrel::systems
