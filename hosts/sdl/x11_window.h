#pragma once
// The little the game needs from X11 itself, beside what SDL does: a one-line farewell when the X
// server goes away, and whether a window manager is there to make a window full screen. Kept in
// a file of its own because Xlib's headers define macros (KeyPress, None, Status) that clash
// with ordinary names.

struct SDL_Window;

namespace gs {

// From now on, losing the connection to the X server prints one line of ours on stderr and
// ends the program with status 1, instead of Xlib's own message. Only for the x11 video driver.
void endQuietlyWhenX11DisplayIsLost();

// True when the window's X server has a window manager running (one that announces itself as
// the EWMH standard asks). False for a window of another video driver.
bool x11WindowManagerRunning(SDL_Window* window);

}  // namespace gs
