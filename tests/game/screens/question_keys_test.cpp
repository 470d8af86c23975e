// The yes/no question keys the palette editor, the rotation editor and the
// controls screen share: which key wins, when the screen's "yes" action
// runs, and what opening and closing leave behind.

#include "game/screens/question_keys.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/effect_sounds.hpp"
#include "game/screens/screen_text.hpp"

namespace vastrel::systems {
namespace {

namespace in = input;

constexpr std::uint8_t kAsked = 2;

// Counts the screen's "yes" actions; each asks for a sound of its own, as
// storing a slot does.
struct YesCounter {
  mutable int calls = 0;
};

void countYes(GameContext& ctx, YesCounter const& counter) {
  ++counter.calls;
  ctx.effectRequest = effect_sounds::kMove;
}

TEST(QuestionKeys, TheFirstPressedKeyDecidesAndOnlyYesActs) {
  struct Case {
    std::uint8_t answer;
    std::uint64_t pressed;
    std::uint8_t answerAfter;
    std::uint8_t questionAfter;
    std::uint8_t sound;
    int yesCalls;
  };
  const Case cases[] = {
      {0, 0, 0, kAsked, effect_sounds::kNone, 0},
      {1, in::kMenuLeft, 0, kAsked, effect_sounds::kMove, 0},
      {0, in::kMenuLeft, 0, kAsked, effect_sounds::kNone, 0},
      {0, in::kMenuRight, 1, kAsked, effect_sounds::kMove, 0},
      {1, in::kMenuRight, 1, kAsked, effect_sounds::kNone, 0},
      // Answering closes the question whatever the answer; its confirm
      // sound replaces the one the action asked for.
      {1, in::kConfirm, 0, 0, effect_sounds::kConfirm, 1},
      {1, in::kStart, 0, 0, effect_sounds::kConfirm, 1},
      {0, in::kConfirm, 0, 0, effect_sounds::kConfirm, 0},
      {1, in::kBack, 0, 0, effect_sounds::kConfirm, 0},
      // Left is looked at before confirm, and Start before back.
      {1, in::kMenuLeft | in::kConfirm, 0, kAsked, effect_sounds::kMove, 0},
      {1, in::kStart | in::kBack, 0, 0, effect_sounds::kConfirm, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << int{c.answer} << ", pressed " << c.pressed);
    GameContext ctx{};
    ctx.pressed = c.pressed;
    std::uint8_t question = kAsked;
    std::uint8_t answer = c.answer;
    YesCounter counter;
    runQuestionKeys(ctx, OpenQuestion<YesCounter>{{question, answer}, counter, countYes});
    EXPECT_EQ(answer, c.answerAfter);
    EXPECT_EQ(question, c.questionAfter);
    EXPECT_EQ(ctx.effectRequest, c.sound);
    EXPECT_EQ(counter.calls, c.yesCalls);
  }
}

TEST(QuestionKeys, OpeningAndClosingHighlightNoAndRestartTheBlink) {
  GameContext ctx{};
  std::uint8_t question = 0;
  std::uint8_t answer = 1;
  openQuestion(ctx, {question, answer}, kAsked);
  EXPECT_EQ(question, kAsked);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ctx.cursorBlink, 1);
  EXPECT_EQ(ctx.delayTimer, kScreenBlinkFrames);
  EXPECT_EQ(ctx.effectRequest, effect_sounds::kConfirm);

  answer = 1;
  ctx.cursorBlink = 0;
  ctx.delayTimer = 3;
  ctx.effectRequest = effect_sounds::kNone;
  closeQuestion(ctx, {question, answer});
  EXPECT_EQ(question, 0);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ctx.cursorBlink, 1);
  EXPECT_EQ(ctx.delayTimer, kScreenBlinkFrames);
  EXPECT_EQ(ctx.effectRequest, effect_sounds::kConfirm);
}

}  // namespace
}  // namespace vastrel::systems
