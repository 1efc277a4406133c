#include "hosts/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace gs {

namespace {

void say(const char* text) {
  // Async-signal-safe and unbuffered: Xlib calls us from deep inside a failing request.
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  static_cast<void>(ignored);
}

int lostDisplay(Display* display) {
  say("gravelsprint: lost the display (the X server ");
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  if (name != nullptr && *name != '\0') {
    say(name);
    say(" ");
  }
  say("went away); the game ends\n");
  // Xlib cannot go on after this, nor can anything that would clean up through it.
  std::_Exit(1);
}

Display* x11Display(SDL_Window* window, ::Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) == SDL_FALSE ||
      info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  if (xwindow != nullptr) *xwindow = info.info.x11.window;
  return info.info.x11.display;
}

int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

// The window a window's property names, or 0 (also when `of` is no window any more).
::Window windowProperty(Display* display, ::Window of, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window found = 0;
  if (XGetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    std::memcpy(&found, data, sizeof found);
  }
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace

void endQuietlyWhenX11DisplayIsLost() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(&lostDisplay);
}

bool x11WindowManagerRunning(SDL_Window* window) {
  Display* display = x11Display(window, nullptr);
  if (display == nullptr) return false;
  // A window manager names a child window of its own on the root window, and names that
  // window again on itself, so a stale property left by one that has gone does not count.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const ::Window root = DefaultRootWindow(display);
  // The child may be gone; the error that would bring is not worth ending the game for.
  XSync(display, False);
  auto* const previous = XSetErrorHandler(&ignoreError);
  const ::Window child = windowProperty(display, root, check);
  const bool running = child != 0 && windowProperty(display, child, check) == child;
  XSync(display, False);
  XSetErrorHandler(previous);
  return running;
}

}  // namespace gs
