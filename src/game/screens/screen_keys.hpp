#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/game_context.hpp"

namespace vastrel::systems {

// One row of a screen's key table: the input bit and what it does, given the
// wirings the screen was run with.
template <typename Wirings>
struct ScreenKey {
  std::uint64_t bit;
  void (*handler)(GameContext&, Wirings const&);
};

// The key of the first newly pressed bit of the list runs, and only it.
template <typename Wirings, std::size_t N>
void dispatchKeys(GameContext& ctx, Wirings const& wirings,
                  std::array<ScreenKey<Wirings>, N> const& table) {
  for (ScreenKey<Wirings> const& key : table) {
    if ((ctx.pressed & key.bit) != 0) {
      key.handler(ctx, wirings);
      return;
    }
  }
}

}  // namespace vastrel::systems
