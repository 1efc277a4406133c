#include "platform/keyboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace gs {

namespace {

// Digits with at most one point; the web build's library has no floating-point from_chars.
std::optional<double> parseDecimal(std::string_view s) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  int points = 0;
  for (const char c : s) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  if (points > 1 || s == ".") return std::nullopt;
  return std::strtod(std::string(s).c_str(), nullptr);
}

std::string shortDecimal(double v) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%.10g", v);
  return buf.data();
}

}  // namespace

std::optional<KeyRepeat> parseKeyRepeat(std::string_view text) {
  if (text == "pc") return KeyRepeat{};
  if (text == "system") return KeyRepeat{KeyRepeat::Mode::System};
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto delayMs = parseDecimal(text.substr(0, comma));
  const auto rateHz = parseDecimal(text.substr(comma + 1));
  if (!delayMs || !rateHz || *delayMs < kLeastRepeatDelayMs || *delayMs > kMostRepeatDelayMs ||
      !(*rateHz > 0.0) || *rateHz > kMostRepeatRateHz)
    return std::nullopt;
  return KeyRepeat{KeyRepeat::Mode::Pc, *delayMs / 1000.0, *rateHz};
}

std::string keyRepeatName(const KeyRepeat& repeat) {
  if (repeat.mode == KeyRepeat::Mode::System) return "system";
  if (repeat == KeyRepeat{}) return "pc";
  return shortDecimal(repeat.delaySeconds * 1000.0) + "," + shortDecimal(repeat.rateHz);
}

double Keyboard::nextRepeat() const {
  if (!repeating_) return std::numeric_limits<double>::infinity();
  return downAt_ + repeat_.delaySeconds + static_cast<double>(repeats_) / repeat_.rateHz;
}

std::size_t Keyboard::advance(double t, KeyQueue& queue) {
  std::size_t made = 0;
  while (repeating_ && nextRepeat() <= t) {
    if (queue.size() == KeyQueue::kCapacity) {
      // A full queue drops every further press: they are counted, not made one by one, so a
      // clock that leaps ahead (a replayed file says what it likes) costs no more than a step.
      const long before = repeats_;
      skipRepeatsTo(t);
      made += static_cast<std::size_t>(repeats_ - before);
      break;
    }
    queue.push(press_);
    ++repeats_;
    ++made;
  }
  if (t > lastTime_) lastTime_ = t;
  return made;
}

void Keyboard::skipRepeatsTo(double t) {
  // The last repeat due by t, from an estimate put right by the same test the loop makes.
  const double estimate = std::floor((t - downAt_ - repeat_.delaySeconds) * repeat_.rateHz);
  constexpr double kFurthest = static_cast<double>(std::numeric_limits<long>::max()) / 2.0;
  long last = repeats_;
  if (estimate > static_cast<double>(repeats_))
    last = static_cast<long>(std::min(estimate, kFurthest));
  repeats_ = last;
  while (repeats_ > 0 && nextRepeat() > t) --repeats_;
  while (nextRepeat() <= t && static_cast<double>(repeats_) < kFurthest) ++repeats_;
}

void Keyboard::startRepeating(const KeyEvent& e) {
  repeating_ = repeat_.mode == KeyRepeat::Mode::Pc;
  key_ = e.key;
  press_ = e.press;
  downAt_ = lastTime_;
  repeats_ = 0;
}

std::size_t Keyboard::handle(const KeyEvent& e, KeyQueue& queue) {
  // An event stamped before repeats already made counts from where the model stands.
  std::size_t made = advance(e.time, queue);
  switch (e.kind) {
    case KeyEventKind::Down:
      queue.push(e.press);
      ++made;
      startRepeating(e);
      break;
    case KeyEventKind::Up:
      if (repeating_ && e.key == key_) repeating_ = false;
      break;
    case KeyEventKind::Repeat:
      // The operating system's own repeats: the player's choice in System mode, noise otherwise.
      if (repeat_.mode == KeyRepeat::Mode::System) {
        queue.push(e.press);
        ++made;
      }
      break;
    case KeyEventKind::Press:
      queue.push(e.press);
      ++made;
      break;
    case KeyEventKind::AllUp:
      repeating_ = false;
      break;
  }
  return made;
}

}  // namespace gs
