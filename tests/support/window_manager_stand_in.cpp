/*
 * Answers _NET_WM_STATE requests by rewriting the target window's _NET_WM_STATE property over a
 * separate X connection. The constructor selects structure events on the root window. serveUntil
 * polls its predicate, and between polls grantPending drains queued events, reads the current
 * atoms through stateOf, applies the request's action to each named atom and writes the list back.
 */
#include "support/window_manager_stand_in.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vastrel::test {
namespace {

// The actions of a _NET_WM_STATE request.
constexpr long kRemove = 0;
constexpr long kAdd = 1;
constexpr long kToggle = 2;

// Reads up to 1024 items. A failed read or a missing property yields an empty list, and any data
// Xlib returned is freed.
std::vector<Atom> stateOf(Display* display, Window window, Atom state) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> atoms;
  if (XGetWindowProperty(display, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    const auto* values = reinterpret_cast<const Atom*>(data);
    atoms.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return atoms;
}

// None marks an unused slot, as when a request names one atom. Toggling A in {A, B} gives {B}, and
// toggling C gives {A, B, C}. Adding an atom that is already present adds no duplicate.
void apply(std::vector<Atom>& atoms, long action, Atom atom) {
  if (atom == None) return;
  const auto found = std::find(atoms.begin(), atoms.end(), atom);
  const bool present = found != atoms.end();
  if (present && (action == kRemove || action == kToggle)) {
    atoms.erase(found);
  } else if (!present && (action == kAdd || action == kToggle)) {
    atoms.push_back(atom);
  }
}

}  // namespace

WindowManagerStandIn::WindowManagerStandIn() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    throw std::runtime_error("WindowManagerStandIn: no X display opens");
  }
  // What is sent to the root window for its window manager reaches whoever listens there.
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // The round trip puts the selection into effect before any request that follows construction.
  XSync(display, False);
  display_ = display;
}

WindowManagerStandIn::~WindowManagerStandIn() {
  XCloseDisplay(static_cast<Display*>(display_));
}

void WindowManagerStandIn::grantPending() {
  auto* display = static_cast<Display*>(display_);
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // Other events brought by the root selection are dropped.
    if (event.type != ClientMessage || event.xclient.message_type != state) continue;
    const Window window = event.xclient.window;
    std::vector<Atom> atoms = stateOf(display, window, state);
    apply(atoms, event.xclient.data.l[0], static_cast<Atom>(event.xclient.data.l[1]));
    apply(atoms, event.xclient.data.l[0], static_cast<Atom>(event.xclient.data.l[2]));
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
  }
  // Pushes the property changes to the server now instead of leaving them queued.
  XFlush(display);
}

bool WindowManagerStandIn::serveUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    // done is checked first, so a predicate that already holds returns true at once.
    if (std::chrono::steady_clock::now() > giveUp) return false;
    grantPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vastrel::test
