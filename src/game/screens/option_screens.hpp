#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "game/dispatcher.hpp"
#include "game/game_state.hpp"
#include "game/screens/carousel.hpp"
#include "game/settings_record.hpp"

namespace vastrel::systems {

// The four option screens of the settings menu: "new modes" (the C-type
// game, a mode screen on 0x44/0x45), "audio" (music after a demo, 0x49/0x4A),
// "ghost" (0x4B/0x4C) and "name digits" (0x5F/0x60). Each edits its byte of
// the live settings in place and calls applyAndSave after every change. The
// settings record must outlive the dispatcher.
void installOptionCarousels(GameStateDispatcher& dispatcher, Settings& settings,
                            std::function<void()> const& applyAndSave);

// A carousel that keeps its options alive: the change callback holds a share
// of them, so they live as long as the handlers do. An empty callback is
// skipped.
template <std::size_t N>
void installOwnedCarousel(GameStateDispatcher& dispatcher, GameState enterState, GameState runState,
                          std::shared_ptr<const std::array<CarouselOption, N>> options,
                          std::function<void()> changed) {
  CarouselWiring wiring;
  wiring.options = options ? options->data() : nullptr;
  wiring.count = options ? N : 0;
  wiring.changed = [options = std::move(options), changed = std::move(changed)] {
    if (changed) changed();
  };
  installCarouselHandlers(dispatcher, enterState, runState, std::move(wiring));
}

}  // namespace vastrel::systems
