#pragma once
// A game pad as a PC keyboard: which key each button and direction stands for, once for every
// host (the window reads pads through SDL, the page through the browser). A direction held on
// the pad repeats through the same keyboard model as a held arrow key.
//
//   D-pad, left stick       the arrow keys (steer, accelerate, brake and reverse)
//   left / right shoulder   "z" / "x" (sharp steering)
//   Start, Back             Esc (gives up the race)
//   A (south)               "n" then "r": a new race from the main menu, or again from an end
//                           screen
//   B (east)                "m": back to the main menu from an end screen
//   Y (north)               "e": exit from the main menu or an end screen
//   X (west)                Pause: holds the game until the next key or button
// The Setup and Garage numbers need the keyboard.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace gs {

enum class PadControl : std::uint8_t {
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  South,
  East,
  West,
  North,
  LeftShoulder,
  RightShoulder,
  Back,
  Start,
  // The left stick pushed past the dead zone, as four more directions.
  StickUp,
  StickDown,
  StickLeft,
  StickRight,
};
inline constexpr std::size_t kPadControls = 16;

// The presses a control stands for; count 0 for a control that means nothing.
struct PadPresses {
  std::array<KeyPress, 2> presses{};
  std::size_t count = 0;
};
PadPresses padPresses(PadControl c);

// The key events of one change of a pad's controls.
struct PadEvents {
  std::array<KeyEvent, 3> events{};
  std::size_t count = 0;
  void add(const KeyEvent& e) {
    if (count < events.size()) events[count++] = e;
  }
};

// One pad's controls, turned into key events. The key numbers are the pad's own (pad index and
// control), so they never clash with a keyboard's.
class PadKeys {
 public:
  // A stick must be pushed this far (of 1) to count, and let back below kStickRelease to let go,
  // so a stick resting near the edge does not chatter.
  static constexpr float kStickPress = 0.5F;
  static constexpr float kStickRelease = 0.4F;

  explicit PadKeys(std::uint32_t padIndex) : pad_(padIndex) {}

  // A button or D-pad direction went down or up.
  PadEvents button(double t, PadControl c, bool down);
  // The left stick moved: x from -1 (left) to 1 (right), y from -1 (up) to 1 (down).
  // Returns the events of the directions that changed (at most two per axis, so call per axis).
  PadEvents stickX(double t, float x);
  PadEvents stickY(double t, float y);
  // The pad went away: every control it held comes up.
  void forget() { held_.fill(false); }

  static bool isPadKey(std::uint32_t key) { return key >= kPadKeyBase; }

 private:
  static constexpr std::uint32_t kPadKeyBase = 0x10000;
  std::uint32_t keyNumber(PadControl c) const {
    return kPadKeyBase + pad_ * 256U + static_cast<std::uint32_t>(c);
  }
  PadEvents axis(double t, float v, PadControl negative, PadControl positive);
  void change(double t, PadControl c, bool down, PadEvents& out);

  std::uint32_t pad_;
  std::array<bool, kPadControls> held_{};
};

}  // namespace gs
