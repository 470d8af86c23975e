#include "game/playfield_screens.hpp"

#include "game/playfield_images_table.hpp"

namespace vastrel::systems {

ScreenRows const& playfieldImage(std::uint8_t mode) {
  if (mode == 0x77) return playfieldImageB;
  if (mode == 0xC7) return playfieldImageC;
  return playfieldImageA;
}

}  // namespace vastrel::systems
