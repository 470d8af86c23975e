#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/sprite_records.hpp"

namespace vastrel::systems {

// The first screens of the game: the start-up screen (0x24, 0x25, 0x35),
// the title set-up (0x06) and the title menu (0x07). The demo starter runs
// when the title has waited long enough; the statistics predicate says
// whether the title offers the statistics entry. An empty predicate reads
// as false and an empty demo starter is never called.
void installTitleScreenHandlers(GameStateDispatcher& dispatcher,
                                std::function<void(GameContext&)> demoStarter,
                                std::function<bool()> statsShown);

// 0x24: shows the start-up screen for at least 250 frames and fills the
// demo piece list.
void showCopyrightScreen(GameContext& ctx);
// 0x25: waits out the first 250 frames, in which input does nothing.
void waitCopyrightTimer(GameContext& ctx);
// 0x35: any press, or another 250 frames, goes on to the title.
void leaveCopyrightScreen(GameContext& ctx);

// Rewrites the sprites of the title's lower menu row (settings, and stats
// when shown) and of its bottom line; the cursor entry 0 is left alone.
void drawTitleMenu(GameContext& ctx, bool statsShown);
// drawTitleMenu, then the cursor entry where the title's menu cursor is.
void drawTitleMenuCursor(GameContext& ctx, bool statsShown);

// Writes a text as one sprite a character on the title's lower menu row
// from entry `first` on, then `underline` underline sprites below it from
// the entry after the text. A text that does not encode writes no
// characters and its underline starts at `first`. Nothing is written past
// entry 39. Returns the entry after the last one written.
std::size_t drawTextSprites(std::array<OamEntry, kOamEntryCount>& entries, std::size_t first,
                            std::uint8_t column, std::size_t underline, std::string_view text);

}  // namespace vastrel::systems
