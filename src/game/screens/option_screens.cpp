/*
 * Installs the option screens over one Settings object: the new-modes flag on the mode screen, and
 * demo music, ghost and name digits each as a one-option carousel. Every screen points straight at
 * a byte inside settings and calls applyAndSave after it changes. The settings object must
 * therefore outlive the dispatcher handlers.
 */
#include "game/screens/option_screens.hpp"

#include <string_view>

#include "game/screens/mode_screen.hpp"
#include "game/screens/option_texts_table.hpp"

namespace vastrel::systems {
namespace {

template <std::size_t Lines>
void installOneOption(GameStateDispatcher& dispatcher, GameState enterState, GameState runState,
                      std::string_view title, std::array<std::string_view, Lines> const& lines,
                      std::uint8_t& value, std::function<void()> const& applyAndSave) {
  // The shared pointer owns the one-option array, keeping the raw options pointer in the carousel
  // wiring valid. The option's lines point into the text array passed by reference, which must
  // also outlive the handlers.
  auto options = std::make_shared<const std::array<CarouselOption, 1>>(
      std::array<CarouselOption, 1>{CarouselOption{title, lines.data(), lines.size(), &value}});
  installOwnedCarousel(dispatcher, enterState, runState, std::move(options), applyAndSave);
}

}  // namespace

void installOptionCarousels(GameStateDispatcher& dispatcher, Settings& settings,
                            std::function<void()> const& applyAndSave) {
  ModeScreenWiring newModes;
  newModes.title = kNewModesTitle;
  newModes.lines = newModesLines.data();
  newModes.lineCount = newModesLines.size();
  // The mode screen flips this byte of settings in place, with no copy taken.
  newModes.enabled = &settings.newModes;
  newModes.onChanged = applyAndSave;
  installModeScreenHandlers(dispatcher, std::move(newModes));

  installOneOption(dispatcher, states::kAudioCarouselEnter, states::kAudioCarousel, kAudioTitle,
                   audioLines, settings.demoMusic, applyAndSave);
  installOneOption(dispatcher, states::kGhostCarouselEnter, states::kGhostCarousel, kGhostTitle,
                   ghostLines, settings.ghost, applyAndSave);
  installOneOption(dispatcher, states::kNameDigitsCarouselEnter, states::kNameDigitsCarousel,
                   kNameDigitsTitle, nameDigitsLines, settings.nameDigits, applyAndSave);
}

}  // namespace vastrel::systems
