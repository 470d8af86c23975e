#pragma once

#include "engine/engine_config.hpp"
#include "game/settings_record.hpp"

namespace vastrel {

// The program's identity: organisation "Vastrel", application "Vastrel".
travune::EngineIdentity programIdentity();

// The engine configuration of the program: a 160 x 144 picture in a
// "Vastrel" window at the player's scale (fullscreen when the settings say
// so), paced at the Game Boy's frame rate with the main machine's clock
// advanced every step, interpolated between steps, and assets read from the
// program's own directory until the entry says otherwise.
travune::EngineConfig makeEngineConfig(Settings const& settings);

}  // namespace vastrel
