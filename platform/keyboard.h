#pragma once
// The PC keyboard as the game was made for: a held key repeats at the keyboard's own power-on
// rate, not at whatever the operating system of today is set to, so a held arrow steers and a
// held Up accelerates the same on every machine. Hosts report what their keys did (KeyEvent);
// this model makes the presses.
//
// The typematic rule: one press when a key goes down; while that key stays down and is still the
// last one pressed, a repeat 500 ms later and then 10.9 a second. Pressing another key makes that
// one the repeating key; releasing a key that is not repeating changes nothing; releasing the
// repeating key ends the repeats, and the other keys still held do not take over.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/sound_keys.h"

namespace gs {

struct KeyRepeat {
  enum class Mode : std::uint8_t {
    Pc,      // our model, with the delay and rate below
    System,  // the operating system's own repeats pass through; the model makes none
  };
  static constexpr double kPcDelaySeconds = 0.5;
  static constexpr double kPcRateHz = 10.9;

  Mode mode = Mode::Pc;
  double delaySeconds = kPcDelaySeconds;
  double rateHz = kPcRateHz;
  friend bool operator==(const KeyRepeat&, const KeyRepeat&) = default;
};

// The bounds of a "DELAY_MS,RATE_HZ" setting: the first repeat from 1 ms to 10 s after the press
// (with none, a press would already be a repeat), and then above 0 and at most 1000 a second.
inline constexpr double kLeastRepeatDelayMs = 1.0;
inline constexpr double kMostRepeatDelayMs = 10000.0;
inline constexpr double kMostRepeatRateHz = 1000.0;

// "pc", "system" or "DELAY_MS,RATE_HZ" (such as "250,30") within the bounds above; nullopt for
// anything else.
std::optional<KeyRepeat> parseKeyRepeat(std::string_view text);
// The setting as parseKeyRepeat reads it back: "pc", "system" or "DELAY_MS,RATE_HZ".
std::string keyRepeatName(const KeyRepeat& repeat);

class Keyboard {
 public:
  explicit Keyboard(KeyRepeat repeat = {}) : repeat_(repeat) {}

  // Takes the next event (events come in time order) into the queue: first the repeats that
  // fell due before it, then its own press if it makes one. Returns how many presses it made,
  // counting those a full queue dropped.
  std::size_t handle(const KeyEvent& e, KeyQueue& queue);
  // The repeats that fall due up to and including time t.
  std::size_t advance(double t, KeyQueue& queue);
  // When the next repeat falls due; infinity when no key is repeating.
  double nextRepeat() const;

  const KeyRepeat& repeat() const { return repeat_; }

 private:
  void startRepeating(const KeyEvent& e);
  // Counts the repeats due by t as made, without making them.
  void skipRepeatsTo(double t);

  KeyRepeat repeat_;
  bool repeating_ = false;
  std::uint32_t key_ = 0;
  KeyPress press_;
  double downAt_ = 0.0;
  // Repeats made since the key went down: the n-th falls due at downAt_ + delay + n / rate, so
  // a long hold keeps to the rate without drift.
  long repeats_ = 0;
  double lastTime_ = 0.0;
};

}  // namespace gs
