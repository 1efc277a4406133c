#include "hostkit/replay_study.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/sound_keys.h"

namespace gs {

namespace {

constexpr std::uint8_t kCodeSpace = 32;
// How long the replay waits between looks at the title; a key ends the wait at once.
constexpr double kLookSeconds = 0.25;

}  // namespace

StudyHost::StudyHost(Host& replay, Host& window, StudyState& state, double fastUntil, Teller tell)
    : ForwardingHost(replay),
      window_(window),
      state_(state),
      fastUntil_(fastUntil),
      tell_(std::move(tell)) {}

std::string StudyHost::note(double sessionSeconds, const StudyState& state) {
  const auto whole = static_cast<long>(std::floor(std::max(0.0, sessionSeconds)));
  char position[32];
  std::snprintf(position, sizeof position, "%ld:%02ld", whole / 60, whole % 60);
  std::string speed;
  if (state.speed >= 1.0)
    speed = "x" + std::to_string(static_cast<int>(state.speed));
  else
    speed = "x1/" + std::to_string(static_cast<int>(std::lround(1.0 / state.speed)));
  return std::string("replay ") + position + " " + speed + (state.paused ? " paused" : "");
}

void StudyHost::tell(double t) {
  std::string n = note(t, state_);
  if (n == told_) return;
  told_ = std::move(n);
  if (tell_) tell_(told_);
}

void StudyHost::anchor(double t) {
  sessionBase_ = t;
  windowBase_ = window_.now();
  anchored_ = true;
}

double StudyHost::position(double t) {
  // The game may have read a time it is still being held back from: the session stands where
  // the window's clock has brought it.
  if (!anchored_) return t;
  const double run = state_.paused ? 0.0 : (window_.now() - windowBase_) * state_.speed;
  return std::min(t, sessionBase_ + std::max(0.0, run));
}

void StudyHost::takeViewerKeys(double t) {
  KeyEvent e;
  while (window_.takeKeyEvent(e)) {
    const double p = position(t);
    if (e.kind != KeyEventKind::Down && e.kind != KeyEventKind::Press) continue;
    const KeyPress k = e.press;
    if (k.code == kCodeEsc) {
      stopped_ = state_.stopped = true;
    } else if (k.code == kCodeSpace) {
      anchor(p);
      state_.paused = !state_.paused;
    } else if (k.code == '.' && state_.paused) {
      step_ = true;
    } else if (k.code == '[' || k.code == ']') {
      anchor(p);
      state_.speed =
          std::clamp(k.code == '[' ? state_.speed / 2 : state_.speed * 2, kSlowest, kFastest);
    } else if (k.code == 0 && k.scan == kScanRight) {
      fastUntil_ = p + kJumpSeconds;
      anchored_ = false;
    } else if (k.code == 0 && k.scan == kScanLeft) {
      restartAt_ = std::max(0.0, p - kJumpSeconds);
    }
  }
}

double StudyHost::now() {
  const double t = ForwardingHost::now();
  last_ = t;
  if (t < fastUntil_ || stopped_ || restartAt_) return t;
  if (pageHeld_) {
    // Out of the unseen stretch: the picture the game shows now, which it may not show again.
    window_.present(page_, palette_);
    pageHeld_ = false;
  }
  // Out of a jump the session stands at the point jumped to, whenever the game next reads the
  // clock after it.
  if (!anchored_) anchor(fastUntil_ > 0.0 ? std::min(t, fastUntil_) : t);
  for (;;) {
    takeViewerKeys(t);
    tell(position(t));
    if (stopped_ || restartAt_ || window_.quitRequested() || t < fastUntil_) break;
    if (state_.paused && !step_) {
      window_.waitUntil(window_.now() + kLookSeconds, true);
      continue;
    }
    if (state_.paused) break;  // one step: up to the next picture
    const double target = windowBase_ + (t - sessionBase_) / state_.speed;
    if (window_.now() >= target) break;
    // In slices, so the title's position moves on through a long wait of the game's.
    window_.waitUntil(std::min(target, window_.now() + kLookSeconds), true);
  }
  if (window_.quitRequested()) stopped_ = state_.stopped = true;
  return t;
}

void StudyHost::present(const Page& visible, const Palette& palette) {
  page_ = visible;
  palette_ = palette;
  if (last_ < fastUntil_ || restartAt_) {
    pageHeld_ = true;
    return;
  }
  window_.present(visible, palette);
  if (step_) {
    step_ = false;
    anchor(last_);
  }
}

void StudyHost::startTone(float freqHz, double startTime, double durationSeconds) {
  // Tones only at the session's own pace: sped up or slowed down they would be other tones.
  if (startTime < fastUntil_ || state_.paused || state_.speed != 1.0 || !anchored_) return;
  window_.startTone(freqHz, windowBase_ + (startTime - sessionBase_), durationSeconds);
}

bool StudyHost::quitRequested() {
  const bool quit = ForwardingHost::quitRequested();
  if (!stopped_ && !restartAt_ && window_.quitRequested()) stopped_ = state_.stopped = true;
  return quit || stopped_ || restartAt_.has_value();
}

void StudyHost::programEnded() {
  window_.programEnded();
}

}  // namespace gs
