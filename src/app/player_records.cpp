/*
 * Passes the store to one loader per record; a loader whose record fails leaves its default.
 */
#include "app/player_records.hpp"

namespace vastrel {

void loadPlayerRecords(travune::SaveStore& store, PlayerRecords& records) {
  loadSettings(store, records.settings);
  loadControls(store, records.controls);
  loadPalettes(store, records.palettes);
  loadRotations(store, records.rotations);
}

}  // namespace vastrel
