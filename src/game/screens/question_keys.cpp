/*
 * Writes the question and the highlighted answer through QuestionBytes references into the calling
 * screen's state, so the same helpers serve every screen.
 */
#include "game/screens/question_keys.hpp"

#include "game/effect_sounds.hpp"
#include "game/screens/screen_text.hpp"

namespace vastrel::systems {

void openQuestion(GameContext& ctx, QuestionBytes bytes, std::uint8_t question) {
  bytes.question = question;
  bytes.answer = 0;
  restartScreenBlink(ctx);
  ctx.effectRequest = effect_sounds::kConfirm;
}

void closeQuestion(GameContext& ctx, QuestionBytes bytes) {
  // Closing is opening question 0, so it also resets the answer, restarts the blink and plays
  // confirm.
  openQuestion(ctx, bytes, 0);
}

void highlightNo(GameContext& ctx, QuestionBytes bytes) {
  if (bytes.answer != 1) return;
  bytes.answer = 0;
  ctx.effectRequest = effect_sounds::kMove;
}

void highlightYes(GameContext& ctx, QuestionBytes bytes) {
  if (bytes.answer != 0) return;
  bytes.answer = 1;
  ctx.effectRequest = effect_sounds::kMove;
}

}  // namespace vastrel::systems
