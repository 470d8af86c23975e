#pragma once

#include "game/controls_record.hpp"
#include "game/controls_table.hpp"
#include "game/palette_records.hpp"
#include "game/rotation_records.hpp"
#include "game/settings_record.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel {

// The records the program keeps live for its whole run and hands to the
// screens by pointer; each starts as its default.
struct PlayerRecords {
  Settings settings;
  Controls controls = defaultControls;
  CustomPalettes palettes;
  CustomRotations rotations;
};

// Loads settings, controls, custom palettes and custom rotations, in that
// order, each over the default it holds; a record that is missing or cannot
// be used keeps its default (its loader says why).
void loadPlayerRecords(travune::SaveStore& store, PlayerRecords& records);

}  // namespace vastrel
