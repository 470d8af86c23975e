/*
 * Selects one of three static playfield tile images by mode and returns a reference to the table's
 * data, not a copy.
 */
#include "game/playfield_screens.hpp"

#include "game/game_state.hpp"
#include "game/playfield_images_table.hpp"

namespace vastrel::systems {

ScreenRows const& playfieldImage(std::uint8_t mode) {
  if (mode == modes::kTypeB) return playfieldImageB;
  if (mode == modes::kTypeC) return playfieldImageC;
  return playfieldImageA;
}

}  // namespace vastrel::systems
