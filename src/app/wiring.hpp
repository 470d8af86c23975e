#pragma once

#include <cstdint>
#include <functional>

#include "app/setting_sync.hpp"
#include "engine/clock.hpp"
#include "engine/host_loop.hpp"
#include "engine/sdl_platform.hpp"
#include "engine/vm/vm.hpp"
#include "game/achievements.hpp"
#include "game/controls_wiring.hpp"
#include "game/custom_palette_wiring.hpp"
#include "game/falling_block.hpp"
#include "game/game_context.hpp"
#include "game/game_state.hpp"
#include "game/gameplay_wiring.hpp"
#include "game/rotation_wiring.hpp"
#include "game/settings_wiring.hpp"
#include "game/sound_system.hpp"
#include "game/views/game_textures.hpp"

namespace travune {
class SaveStore;
}

namespace vastrel {

// The records and callbacks through which the game reaches the platform, the
// renderer, the sound driver and the save store. Each callback holds
// pointers to objects that the program's entry owns and that outlive
// everything the callback is given to.

// One byte from the routine, run on its machine to completion.
systems::ByteGenerator routineByteGenerator(travune::Routine<unsigned char()> routine);

// The clock's time in nanoseconds, as the game's clock callbacks give it.
std::function<unsigned long()> clockCallback(travune::Clock& clock);

// Whether a byte of the live settings is set, read at each call.
std::function<bool()> settingsFlag(Settings const& settings, std::uint8_t Settings::*byte);

// Whether the sound driver plays a tune: its status slot is non-zero.
std::function<bool()> soundStatusPredicate(systems::SoundSystem const& sound);

// After a game: records the achievements it earned (dated by `date`), then
// enters the first of their notices instead of `next` when there are any.
std::function<GameState(systems::GameContext&, GameState)> makeAfterGameHook(
    systems::PackedDate date);

// When a new top score has its name: writes both score tables, credits the
// play time up to now and writes the statistics and the achievements.
std::function<void(HighScoreState const&)> makeNameEntrySaver(systems::GameContext& ctx,
                                                              travune::Clock& clock,
                                                              travune::SaveStore& store);

// Shows the live settings' fullscreen flag and window size, then writes the
// "settings" record.
std::function<void()> makeApplyAndSave(Settings const& settings, PlatformSettingSync& display,
                                       travune::SaveStore& store);

// The settings screens' wiring: the display through `display`, records into
// `store`, quitting through the host loop (unless it has stopped) and the
// soft reset when a game is left for the title.
systems::SettingsWiring makeSettingsWiring(Settings& settings, PlatformSettingSync& display,
                                           travune::SaveStore& store, travune::StepClock& hostLoop,
                                           std::function<void()> softReset);

// The palette screens' wiring: a ramp becomes palette id 80 through the
// game's textures; the record is written into `store`.
systems::CustomPaletteWiring makeCustomPaletteWiring(CustomPalettes& palettes,
                                                     render::TextureUploads& uploads,
                                                     render::GameTextures& textures,
                                                     travune::SaveStore& store);

systems::RotationWiring makeRotationWiring(CustomRotations& rotations, travune::SaveStore& store);

// The controls screen's wiring: the first player's binding capture on the
// platform, the controls made the platform's binding list, the record
// written into `store`.
systems::ControlsWiring makeControlsWiring(Controls& controls, travune::SdlPlatform& platform,
                                           travune::SaveStore& store);

// The play states' wiring: pieces from `randomByte`, B-type garbage from
// `garbageByte`, the demo's hooks (a demo that ends clears its kind when
// `demoMusic` says so), and the soft reset, clock and after-game hook.
systems::GameplayWiring makeGameplayWiring(
    systems::ByteGenerator randomByte, systems::ByteGenerator garbageByte,
    std::function<bool()> demoMusic, std::function<void()> softReset,
    std::function<unsigned long()> clock,
    std::function<GameState(systems::GameContext&, GameState)> afterGame);

}  // namespace vastrel
