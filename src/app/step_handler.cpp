/*
 * Runs one game step per host-loop call. It first reconciles fullscreen with outside events and
 * the Alt/GUI+Return chord, then advances the machine clock. Next it builds the input word,
 * masking Return while the chord is handled, and ticks the dispatcher and the rule steps in a
 * fixed order. Last it bumps the step counter. The chord latch and the Return suppression carry
 * over between calls.
 */
#include "app/step_handler.hpp"

#include <SDL3/SDL_keyboard.h>

#include <utility>

#include "game/controls_model.hpp"
#include "game/digits.hpp"
#include "game/line_clears.hpp"
#include "game/palette_model.hpp"
#include "game/play_states.hpp"
#include "game/top_scores.hpp"

namespace vastrel {

ChordKeys readSdlChordKeys() {
  int keyCount = 0;
  const bool* keys = SDL_GetKeyboardState(&keyCount);
  // The keyboard array's length is checked before Return's slot is read.
  return {(SDL_GetModState() & (SDL_KMOD_ALT | SDL_KMOD_GUI)) != 0,
          keys != nullptr && SDL_SCANCODE_RETURN < keyCount && keys[SDL_SCANCODE_RETURN]};
}

StepHandler::StepHandler(StepWiring wiring) : wiring_(std::move(wiring)) {}

void StepHandler::operator()(travune::InputState const& input) {
  followFullscreenEvents();
  const bool chord = handleChord();

  // With clock advancing off in the timing, zero cycles are passed instead of skipping the call.
  wiring_.advanceMachineClock(wiring_.timing.advanceMachineClock ? wiring_.timing.cyclesPerFrame
                                                                 : 0);

  std::uint64_t word = systems::gameInputBits(input);
  // Return's bits are cleared on every step the chord is held and while suppression lasts, so the
  // chord's key never reaches the game as Start.
  if (chord || returnSuppress_ != 0) {
    word &= ~inputBitsForKey(*wiring_.controls, SDL_SCANCODE_RETURN);
  }

  systems::GameContext& ctx = *wiring_.context;
  wiring_.dispatcher->tick(ctx, word);
  systems::animateLineClear(ctx, wiring_.randomByte, wiring_.riseHook);
  systems::redrawBoardStep(ctx, wiring_.randomByte, wiring_.riseHook);
  systems::tallyTypeBScore(ctx);
  systems::updateScoreDigits(ctx);
  systems::copyPendingScoreRows(ctx);
  levelShadeRamp(*wiring_.settings, &wiring_.rotations->working, ctx, *wiring_.shownRotationRamp,
                 wiring_.applyRotationRamp);

  ++stepCounter_;
}

void StepHandler::followFullscreenEvents() {
  FullscreenEventPair& events = *wiring_.fullscreenEvents;
  // The changed flag is consumed, so each outside change is handled once. The setting is saved
  // only when it differs.
  if (events.changed == 0) return;
  events.changed = 0;
  wiring_.display->setFullscreen(events.fullscreen != 0);
  Settings& settings = *wiring_.settings;
  if (settings.fullscreen != events.fullscreen) {
    settings.fullscreen = events.fullscreen;
    wiring_.saveSettings(settings);
  }
}

bool StepHandler::handleChord() {
  const ChordKeys keys = wiring_.readChordKeys();
  const bool complete = keys.modifier && keys.returnKey;
  if (!complete) {
    chordLatch_ = 0;
    // Suppression ends only when Return itself is released, not when only the modifier is let go.
    if (!keys.returnKey) returnSuppress_ = 0;
    return false;
  }
  // A chord still held reports true without toggling again.
  if (chordLatch_ != 0) return true;

  Settings& settings = *wiring_.settings;
  settings.fullscreen = settings.fullscreen != 0 ? 0 : 1;
  wiring_.display->setFullscreen(settings.fullscreen != 0);
  // Going back to a window restores the size from the scale.
  if (settings.fullscreen == 0) {
    const travune::IntSize size = windowSizeFor(settings);
    wiring_.display->setWindowSize(size.width, size.height);
  }
  wiring_.saveSettings(settings);
  returnSuppress_ = 1;
  chordLatch_ = 1;
  return true;
}

}  // namespace vastrel
