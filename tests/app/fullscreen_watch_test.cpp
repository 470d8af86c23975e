/*
 * Tests fullscreenEventWatch, an SDL event watch that tracks a FullscreenEventPair. It keeps the
 * pair's fullscreen flag in step with window enter and leave fullscreen events, and sets changed
 * on each of those events. FullscreenWatch installs the watch on a pair for its own lifetime only.
 */
#include "app/fullscreen_watch.hpp"

#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

namespace vastrel {
namespace {

SDL_Event eventOfType(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

TEST(FullscreenEventWatch, RecordsEnteringAndLeavingFullscreenAndKeepsEveryEvent) {
  struct Case {
    Uint32 type;
    FullscreenEventPair before;
    FullscreenEventPair after;
  };
  // Leaving fullscreen while not in it still sets changed; resize and key events leave the pair as
  // it was.
  const Case cases[] = {
      {SDL_EVENT_WINDOW_ENTER_FULLSCREEN, {0, 0}, {1, 1}},
      {SDL_EVENT_WINDOW_LEAVE_FULLSCREEN, {1, 0}, {0, 1}},
      {SDL_EVENT_WINDOW_LEAVE_FULLSCREEN, {0, 1}, {0, 1}},
      {SDL_EVENT_WINDOW_RESIZED, {1, 0}, {1, 0}},
      {SDL_EVENT_KEY_DOWN, {0, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    FullscreenEventPair pair = c.before;
    SDL_Event event = eventOfType(c.type);
    // Every event returns true, so the watch never drops an event from the queue.
    EXPECT_TRUE(fullscreenEventWatch(&pair, &event)) << c.type;
    EXPECT_EQ(pair.fullscreen, c.after.fullscreen) << c.type;
    EXPECT_EQ(pair.changed, c.after.changed) << c.type;
  }
}

// Through SDL's queue: the watch sees the events while installed, and none
// once it is gone, so destroying the pair after it is safe.
TEST(FullscreenEventWatch, SeesQueuedEventsOnlyWhileInstalled) {
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError();
  FullscreenEventPair pair;
  {
    FullscreenWatch watch(pair);
    SDL_Event enter = eventOfType(SDL_EVENT_WINDOW_ENTER_FULLSCREEN);
    // SDL calls event watches from SDL_PushEvent itself, so the pair is already updated when the
    // push returns.
    ASSERT_TRUE(SDL_PushEvent(&enter)) << SDL_GetError();
    EXPECT_EQ(pair.fullscreen, 1);
    EXPECT_EQ(pair.changed, 1);
  }
  // Cleared so that any change seen after this point could only come from the removed watch.
  pair = {};
  SDL_Event leave = eventOfType(SDL_EVENT_WINDOW_LEAVE_FULLSCREEN);
  ASSERT_TRUE(SDL_PushEvent(&leave)) << SDL_GetError();
  EXPECT_EQ(pair.changed, 0) << "the removed watch is not called";
  // Drops the pushed events so they cannot reach later tests that use the event subsystem.
  SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
}  // namespace vastrel
