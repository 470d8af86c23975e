/*
 * Drives a carousel of on/off options, showing one at a time with its title, a switch and up to
 * nine explanation lines. installCarouselHandlers copies the wiring into two dispatcher handlers.
 * The enter handler resets ctx.carouselIndex to 0 and draws through enterScreen. The run handler
 * reads ctx.pressed each frame to go back, step the index or flip the shown value. The index lives
 * in the shared GameContext, so both handlers and the drawing helpers agree on which option is
 * showing.
 */
#include "game/screens/carousel.hpp"

#include <algorithm>

#include "game/effect_sounds.hpp"
#include "game/screens/screen_entry.hpp"
#include "game/screens/screen_text.hpp"
#include "game/screens/settings_menu.hpp"
#include "game/screens/switch_row.hpp"
#include "game/text_tiles.hpp"

namespace vastrel::systems {
namespace {

constexpr std::size_t kMaxLines = 9;
constexpr std::uint8_t kTitleRow = 2;
constexpr std::uint8_t kFirstLineRow = 7;

// The option shown; an index past the end reads as the last option.
CarouselOption const* shownOption(GameContext const& ctx, CarouselWiring const& wiring) {
  if (wiring.options == nullptr || wiring.count == 0) return nullptr;
  // The min keeps a stale index on an option: with count 3 and carouselIndex 5, option 2 is shown.
  return &wiring.options[std::min<std::size_t>(ctx.carouselIndex, wiring.count - 1)];
}

std::uint8_t* shownValue(GameContext const& ctx, CarouselWiring const& wiring) {
  CarouselOption const* option = shownOption(ctx, wiring);
  return option != nullptr ? option->value : nullptr;
}

void drawOption(TileMap& map, GameContext const& ctx, CarouselWiring const& wiring) {
  clearTextArea(map);
  CarouselOption const* option = shownOption(ctx, wiring);
  if (option == nullptr) return;
  drawCentredText(map, kTitleRow, option->title);
  drawSwitchLabel(map);
  drawSwitchValue(map, option->value);
  // A null lines pointer draws no lines, and lines past the ninth are dropped so they stay inside
  // the text area.
  std::size_t const lines = option->lines != nullptr ? std::min(option->lineCount, kMaxLines) : 0;
  for (std::size_t i = 0; i < lines; ++i) {
    if (option->lines[i].empty()) continue;
    drawCentredText(map, static_cast<std::uint8_t>(kFirstLineRow + i), option->lines[i]);
  }
}

void enterCarousel(GameContext& ctx, CarouselWiring const& wiring, GameState runState) {
  ctx.carouselIndex = 0;
  enterScreen(ctx, runState, [&] {
    TileMap& map = shownTileMap(ctx);
    drawOption(map, ctx, wiring);
    drawSwitchCursor(ctx, map, shownValue(ctx, wiring));
  });
}

void stepOption(GameContext& ctx, CarouselWiring const& wiring, int step) {
  // The target is computed as an int so that stepping up from index 0 gives -1 and is refused,
  // rather than wrapping the uint8 index to 255.
  int const target = ctx.carouselIndex + step;
  if (target < 0 || static_cast<std::size_t>(target) >= wiring.count) return;
  ctx.carouselIndex = static_cast<std::uint8_t>(target);
  ctx.effectRequest = effect_sounds::kMove;
  TileMap& map = shownTileMap(ctx);
  drawOption(map, ctx, wiring);
  drawSwitchCursor(ctx, map, shownValue(ctx, wiring));
}

void runCarousel(GameContext& ctx, CarouselWiring const& wiring) {
  toggleCursorBlink(ctx);
  std::uint64_t const pressed = ctx.pressed;
  if ((pressed & input::kBack) != 0) {
    backToSettings(ctx);
    return;
  }
  if ((pressed & input::kMenuUp) != 0) {
    stepOption(ctx, wiring, -1);
  } else if ((pressed & input::kMenuDown) != 0) {
    stepOption(ctx, wiring, +1);
  } else if ((pressed & (input::kMenuRight | input::kMenuLeft)) != 0) {
    // Right goes before left when both are pressed.
    std::uint64_t const side =
        (pressed & input::kMenuRight) != 0 ? input::kMenuRight : input::kMenuLeft;
    // The changed callback runs only when stepSwitch reports that the value actually changed, so
    // pressing right on an option that is already on does not call it.
    if (stepSwitch(ctx, shownValue(ctx, wiring), side) && wiring.changed) wiring.changed();
  }
  TileMap& map = shownTileMap(ctx);
  // The value is redrawn every frame only when an option exists; the cursor is drawn even when the
  // shown value is null.
  if (shownOption(ctx, wiring) != nullptr) drawSwitchValue(map, shownValue(ctx, wiring));
  drawSwitchCursor(ctx, map, shownValue(ctx, wiring));
}

}  // namespace

void installCarouselHandlers(GameStateDispatcher& dispatcher, GameState enterState,
                             GameState runState, CarouselWiring wiring) {
  // The enter handler takes a copy of the wiring before the run handler moves it, so the two
  // statements must stay in this order.
  dispatcher.on(enterState,
                [wiring, runState](GameContext& ctx) { enterCarousel(ctx, wiring, runState); });
  dispatcher.on(runState,
                [wiring = std::move(wiring)](GameContext& ctx) { runCarousel(ctx, wiring); });
}

}  // namespace vastrel::systems
