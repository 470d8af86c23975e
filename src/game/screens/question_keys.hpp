#pragma once

#include <array>
#include <cstdint>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/screens/screen_keys.hpp"

namespace vastrel::systems {

// Where a screen keeps its yes/no question: which question is open (0 none)
// and the highlighted answer (0 "no", 1 "yes").
struct QuestionBytes {
  std::uint8_t& question;
  std::uint8_t& answer;
};

// Opens the question with "no" highlighted and the cursor blink started
// over, with the confirm sound.
void openQuestion(GameContext& ctx, QuestionBytes bytes, std::uint8_t question);

// Closes the question the same way whatever closes it: no question, "no"
// highlighted, the blink started over and the confirm sound, which replaces
// a sound the answer's action asked for in the same frame.
void closeQuestion(GameContext& ctx, QuestionBytes bytes);

// Moves the highlight to "no" or to "yes", with the move sound; nothing when
// it is there already.
void highlightNo(GameContext& ctx, QuestionBytes bytes);
void highlightYes(GameContext& ctx, QuestionBytes bytes);

// An open question of a screen: where the screen keeps it, and the screen's
// own action on "yes" with the wirings it acts through.
template <typename Wirings>
struct OpenQuestion {
  QuestionBytes bytes;
  Wirings const& wirings;
  void (*onYes)(GameContext&, Wirings const&);
};

namespace question_keys {

template <typename Wirings>
void no(GameContext& ctx, OpenQuestion<Wirings> const& open) {
  highlightNo(ctx, open.bytes);
}

template <typename Wirings>
void yes(GameContext& ctx, OpenQuestion<Wirings> const& open) {
  highlightYes(ctx, open.bytes);
}

template <typename Wirings>
void answer(GameContext& ctx, OpenQuestion<Wirings> const& open) {
  if (open.bytes.answer == 1) open.onYes(ctx, open.wirings);
  closeQuestion(ctx, open.bytes);
}

template <typename Wirings>
void close(GameContext& ctx, OpenQuestion<Wirings> const& open) {
  closeQuestion(ctx, open.bytes);
}

template <typename Wirings>
inline constexpr std::array<ScreenKey<OpenQuestion<Wirings>>, 5> table{{
    {input::kMenuLeft, no<Wirings>},
    {input::kMenuRight, yes<Wirings>},
    {input::kConfirm, answer<Wirings>},
    {input::kStart, answer<Wirings>},
    {input::kBack, close<Wirings>},
}};

}  // namespace question_keys

// One frame of an open question, the same on every screen that asks one:
// left highlights "no" and right "yes"; confirm or Start runs the screen's
// action when "yes" is highlighted and then closes the question; back closes
// it without acting. Only the first of them pressed, in that order, acts.
template <typename Wirings>
void runQuestionKeys(GameContext& ctx, OpenQuestion<Wirings> const& open) {
  dispatchKeys(ctx, open, question_keys::table<Wirings>);
}

}  // namespace vastrel::systems
