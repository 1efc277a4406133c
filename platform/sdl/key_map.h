#pragma once
// From the keys of today's keyboards to the presses a PC keyboard delivered. Pure tables, so they
// can be checked without a window: SDL key codes come in as plain numbers.

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace gs {

enum class KeyAction { Ignore, Press, ToggleFullscreen };

struct KeyDownMeaning {
  KeyAction action = KeyAction::Ignore;
  KeyPress press;
  friend bool operator==(const KeyDownMeaning&, const KeyDownMeaning&) = default;
};

// A key-down event (repeat true for the operating system's auto-repeat). Printable keys are
// ignored here: they arrive as text, with the player's layout and case already applied.
KeyDownMeaning translateKeyDown(SDL_Keycode key, std::uint16_t modifiers, bool repeat);

// Whether text typed with these modifiers held is a typed character. With the left Alt key held
// the PC gave no character at all (only a scan code, which the game never reads), so Alt+E must
// not end the game; AltGr, which types characters on many layouts, still types.
bool textIsTyped(std::uint16_t modifiers);

// The character code a typed character has on the PC (code page 437), if it has one.
std::optional<std::uint8_t> pcCodeForCharacter(char32_t c);

// Every press in a piece of typed text (UTF-8), in order; characters the PC could not type are
// left out.
std::vector<KeyPress> pressesForText(std::string_view utf8);

}  // namespace gs
