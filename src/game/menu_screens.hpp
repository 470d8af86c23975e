#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/sprite_records.hpp"

namespace vastrel::systems {

// The screens between the title and a game: game type (0x08 set-up, 0x0E),
// music (0x0F), the extra game-type page (0x46), and the level screens of
// A-type (0x10, 0x11), B-type (0x12, 0x13, height 0x14) and C-type (0x47,
// 0x48, rise speed 0x4D). Each level screen shows the top-three table of its
// choices through its score callback, called at set-up and after every
// change of a choice; after a game that call may start the name entry. The
// spread predicate selects a spread-out game-type layout with the extra
// page; the new-modes predicate adds the C-type game. An empty predicate
// reads as false and an empty score callback is skipped.
void installMenuScreenHandlers(GameStateDispatcher& dispatcher,
                               std::function<void(GameContext&)> const& scoreA,
                               std::function<void(GameContext&)> const& scoreB,
                               std::function<bool()> const& spread,
                               std::function<bool()> const& newModes,
                               std::function<void(GameContext&)> const& scoreC);

// The music request of the chosen music: 5, 6 or 7 for the three tracks,
// 0xFF (silence) for off.
std::uint8_t menuMusicRequest(std::uint8_t music);
// Asks for the chosen music.
void requestMenuMusic(GameContext& ctx);

// One sprite object of a scene as stored: {hidden, y, x, layout, attribute,
// x-flip}.
struct SpriteObjectRecord {
  std::uint8_t hidden = 0;
  std::uint8_t y = 0;
  std::uint8_t x = 0;
  std::uint8_t layout = 0;
  std::uint8_t attribute = 0;
  std::uint8_t xFlip = 0;
};

// Copies the first n records into sprite objects 0 .. n - 1 (y-flip 0; the
// extra and scene bytes stay) and hides object n. Throws std::out_of_range
// when n is above the record count or above the 16 objects.
void loadSpriteObjects(std::array<SpriteObject, kSpriteObjectCount>& objects,
                       std::span<SpriteObjectRecord const> records, std::size_t n);

}  // namespace vastrel::systems
