#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/vm/driver_binding.hpp"
#include "game/sound_system.hpp"

namespace vastrel {

// One byte the game shares with the hosted sound driver: the member of the
// slot record that carries it, where it lives on the driver's machine, and
// which way it goes.
struct SoundDriverSlotRow {
  std::optional<unsigned char> systems::SoundDriverSlots::*member;
  std::uint32_t address;
  travune::SlotDirection direction;
};

// The driver's slots; a row's position is its slot index.
inline constexpr std::array<SoundDriverSlotRow, 6> soundDriverSlotTable{{
    {&systems::SoundDriverSlots::pause, 0xDF7F, travune::SlotDirection::WriteOnly},
    {&systems::SoundDriverSlots::effect, 0xDFE0, travune::SlotDirection::WriteOnly},
    {&systems::SoundDriverSlots::status, 0xDFE9, travune::SlotDirection::ReadOnly},
    {&systems::SoundDriverSlots::topOut, 0xDFF0, travune::SlotDirection::ReadWrite},
    {&systems::SoundDriverSlots::noise, 0xDFF8, travune::SlotDirection::WriteOnly},
    {&systems::SoundDriverSlots::demo, 0xFFE4, travune::SlotDirection::WriteOnly},
}};

}  // namespace vastrel
