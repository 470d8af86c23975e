#pragma once

#include <functional>

namespace vastrel::test {

// Plays the one part of a window manager that SDL's fullscreen needs, on an X server that has
// none (as under the test script's Xvfb): SDL asks the window manager for fullscreen with a
// _NET_WM_STATE message to the root window, and takes a window to be fullscreen only once the
// window's _NET_WM_STATE property says so. The stand-in grants every such request as it comes,
// on an X connection of its own, so SDL's own window flags follow what the program asked for.
// Works on SDL's X11 video driver only.
class WindowManagerStandIn {
 public:
  // Listens for requests from now on. Throws std::runtime_error when no X display opens.
  WindowManagerStandIn();
  ~WindowManagerStandIn();

  WindowManagerStandIn(const WindowManagerStandIn&) = delete;
  WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

  // Grants the requests that arrive until `done` holds (`done` pumps SDL's events, so that SDL
  // sends what it has queued and takes in what changed). Whether it came to hold; it gives up
  // only after a time that a hang alone reaches.
  bool serveUntil(const std::function<bool()>& done);

 private:
  void grantPending();

  void* display_ = nullptr;  // the X11 Display of the stand-in's own connection
};

}  // namespace vastrel::test
