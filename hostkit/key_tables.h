#pragma once
// From the keys of today's keyboards to the presses a PC keyboard delivered, once for every
// host: each host names its own key codes as HostKey and its modifier state as KeyModifiers, and
// these tables say what the PC made of them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace gs {

enum class KeyAction { Ignore, Press, ToggleFullscreen, TakePicture };

// The keys that mean something beyond the text they type. Printable keys are not here: they
// arrive as typed text, with the player's layout and case already applied.
enum class HostKey {
  Other,
  Escape,
  Enter,
  KeypadEnter,
  Backspace,
  Up,
  Left,
  Right,
  Down,
  // The keypad's arrows, which type digits while Num Lock is on.
  KeypadUp,
  KeypadLeft,
  KeypadRight,
  KeypadDown,
  FullscreenToggle,  // F11
  Pause,             // holds the game until the next key (hostkit/pause_host.h)
  Picture,           // F12: the screen saved as a picture (hostkit/picture_png.h)
};

struct KeyModifiers {
  bool leftAlt = false;
  bool altGr = false;  // the right Alt key of many layouts, which types characters
  bool numLock = false;
};

struct KeyDownMeaning {
  KeyAction action = KeyAction::Ignore;
  KeyPress press;
  friend bool operator==(const KeyDownMeaning&, const KeyDownMeaning&) = default;
};

// A key-down event (repeat true for the operating system's auto-repeat).
KeyDownMeaning translateKeyDown(HostKey key, KeyModifiers modifiers, bool repeat);

// Whether text typed with these modifiers held is a typed character. With the left Alt key held
// the PC gave no character at all (only a scan code, which the game never reads), so Alt+E must
// not end the game; AltGr, which types characters on many layouts, still types.
bool textIsTyped(KeyModifiers modifiers);

// The character code a typed character has on the PC (code page 437), if it has one.
std::optional<std::uint8_t> pcCodeForCharacter(char32_t c);

// Every press in a piece of typed text (UTF-8), in order; characters the PC could not type are
// left out.
std::vector<KeyPress> pressesForText(std::string_view utf8);

}  // namespace gs
