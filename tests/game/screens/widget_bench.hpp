#pragma once

// A game context and a dispatcher and nothing else, for the generic
// widgets: each frame's sound request is recorded and cleared as the sound
// tick would.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/dispatcher.hpp"
#include "game/game_context.hpp"

namespace vastrel::test {

class WidgetBench {
 public:
  WidgetBench() {
    systems::makeDefaultGameContext(*ctx_);
    dispatcher.frameHook = [this] {
      effects.push_back(ctx_->effectRequest);
      ctx_->effectRequest = 0;
    };
  }

  systems::GameContext& ctx() { return *ctx_; }

  void frame(std::uint64_t keys = 0) { dispatcher.tick(*ctx_, keys); }
  // One frame with the keys down, then one with everything up.
  void press(std::uint64_t keys) {
    frame(keys);
    frame(0);
  }
  // Enters a state and runs its first frame.
  void enter(GameState state) {
    ctx_->state = state;
    frame();
  }
  // The sound of the last frame but one: the frame a press acted in.
  std::uint8_t pressSound() const { return effects.size() < 2 ? 0 : effects[effects.size() - 2]; }

  systems::GameStateDispatcher dispatcher;
  std::vector<std::uint8_t> effects;  // one a frame, 0 for none

 private:
  std::unique_ptr<systems::GameContext> ctx_ = std::make_unique<systems::GameContext>();
};

}  // namespace vastrel::test
