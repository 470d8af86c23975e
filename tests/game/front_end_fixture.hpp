#pragma once

#include <cstdint>
#include <memory>

#include "engine/save_store.hpp"
#include "game/dispatcher.hpp"
#include "game/game_context.hpp"
#include "game/top_scores.hpp"
#include "support/temp_directory.hpp"

namespace vastrel::test {

// A game context as start-up leaves it (over an empty save store) and a
// dispatcher, stepped a frame at a time with the steps the application
// runs after the tick that these screens rely on.
class FrontEnd {
 public:
  FrontEnd() : ctx_(std::make_unique<systems::GameContext>()) {
    auto store = travune::SaveStore::atPath(directory_.path());
    systems::initGameContext(*ctx_, store);
  }

  systems::GameContext& ctx() { return *ctx_; }
  systems::GameStateDispatcher& dispatcher() { return dispatcher_; }

  void frame(std::uint64_t input = 0) {
    dispatcher_.tick(*ctx_, input);
    systems::copyPendingScoreRows(*ctx_);
  }
  void frames(int count, std::uint64_t input = 0) {
    for (int i = 0; i < count; ++i) frame(input);
  }
  // One frame with the keys down, then one with everything up, so that the
  // next press counts again.
  void press(std::uint64_t keys) {
    frame(keys);
    frame(0);
  }

 private:
  TempDirectory directory_;
  std::unique_ptr<systems::GameContext> ctx_;
  systems::GameStateDispatcher dispatcher_;
};

}  // namespace vastrel::test
