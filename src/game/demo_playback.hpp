#pragma once

#include <functional>

#include "game/game_context.hpp"

namespace vastrel::systems {

// Starts the next demo from the title: the A-type demo at level 9 and the
// B-type demo at level 9, height 2, taking turns, the A-type one first. The
// demo is an ordinary game start whose pieces come from the demo list.
void prepareDemo(GameContext& ctx);

// The play state's demo hooks. While a demo runs, `end` returns to the
// title on Start or once the demo's pieces are used up, `replay` puts the
// recorded input in place of the player's before the rules and `restore`
// gives the player's held keys back after them (so the soft-reset chord
// still works). `record` would measure input runs in the tables' format;
// nothing in the game turns recording on.
struct DemoHooks {
  std::function<void(GameContext&)> end;
  std::function<void(GameContext&)> replay;
  std::function<void(GameContext&)> record;
  std::function<void(GameContext&)> restore;
};

// The predicate decides whether a demo that ends clears the demo kind
// (keeping it as the last demo's kind for the next turn); an empty
// predicate reads as false.
DemoHooks demoHooks(std::function<bool()> clearKindOnEnd);

void replayDemoInput(GameContext& ctx);
void recordDemoInput(GameContext& ctx);
void restoreDemoHeldBits(GameContext& ctx);

}  // namespace vastrel::systems
