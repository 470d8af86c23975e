#pragma once

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/settings_wiring.hpp"

namespace vastrel::systems {

// The settings menu over whatever screen was showing: 0x40 keeps that
// screen and draws the first page, 0x41 runs the four pages of thirteen
// items, 0x42 draws a question and 0x43 answers it (leave the game, or
// erase scores, statistics or achievements). The menu draws into the shown
// tile map and marks the items that open a screen with sprite arrows; back
// on a page puts the kept screen back and returns to the state that opened
// the menu.
void installSettingsHandlers(GameStateDispatcher& dispatcher, SettingsWiring wiring);

// Back from a screen or a question to the page of the item that opened it,
// with the cursor on that item. The screen kept when the menu opened stays
// kept for the menu's own way back.
void backToSettings(GameContext& ctx);

}  // namespace vastrel::systems
