#pragma once
// The one seam between the game's DOS machine and the outside world. A host only tells time,
// waits, shows a page, sounds a tone and hands over key presses; every rule with meaning (tone
// queueing, the key queue, sleeps ending on a key, the emulated retrace) lives above it.

#include <array>
#include <cstdint>

namespace gs {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kPageSize = kScreenWidth * kScreenHeight;

// One page of attributes 0..15, row by row from the top-left pixel.
using Page = std::array<std::uint8_t, kPageSize>;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours as shown: entry 0 is already the current background colour.
using Palette = std::array<Rgb, 16>;

// A key press as the keyboard delivers it: a character code 1..255, or code 0 with the scan
// code of an extended key (the arrows; platform/sound_keys.h names their scan codes).
struct KeyPress {
  std::uint8_t code = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// What a key did, as the host saw it. The keyboard model above the seam (platform/keyboard.h)
// turns these into presses, so a held key repeats the same on every host.
enum class KeyEventKind : std::uint8_t {
  Down,    // a key went down
  Up,      // and came up again
  Repeat,  // the operating system's own auto-repeat of a held key
  Press,   // one press with no key held: a scripted tap, text typed without a key
  AllUp,   // every key counts as released (the window lost focus, the page was hidden)
};

struct KeyEvent {
  double time = 0.0;  // host seconds, on the now() timeline
  KeyEventKind kind = KeyEventKind::Press;
  std::uint32_t key = 0;  // the host's own number for the physical key (Down, Up, Repeat)
  KeyPress press;         // what the key types (Down, Repeat, Press)
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // Monotonic seconds since the host started.
  virtual double now() = 0;
  // Local time of day, in seconds since midnight, at the moment now() was 0.
  virtual double timeOfDayAtStart() = 0;
  // Returns once now() >= t, or earlier when a quit is requested or, with endOnKey, when a key
  // event arrives that takeKeyEvent has not handed over yet.
  virtual void waitUntil(double t, bool endOnKey) = 0;
  // Hands over the oldest key event that has arrived by now(); false when there is none.
  virtual bool takeKeyEvent(KeyEvent& out) = 0;
  // Makes the page visible at once.
  virtual void present(const Page& visible, const Palette& palette) = 0;
  // A square-wave tone from host time startTime (never earlier than the last tone's end).
  virtual void startTone(float freqHz, double startTime, double durationSeconds) = 0;
  // The player closed the window or the process was told to stop.
  virtual bool quitRequested() = 0;
  // The game has ended normally (after its last screen).
  virtual void programEnded() {}
};

}  // namespace gs
