#include "hostkit/pause_host.h"

#include <algorithm>
#include <utility>

namespace gs {

namespace {

bool goesDown(const KeyEvent& e) {
  return e.kind == KeyEventKind::Down || e.kind == KeyEventKind::Press;
}

}  // namespace

double PauseHost::now() {
  lastRead_ = inner().now();
  const double t = lastRead_ - paused_;
  // (t + paused) - paused may round below t: a wait that is over must read as over.
  if (lastRead_ >= waitedFor_ && t < waitedForGame_) return waitedForGame_;
  return t;
}

void PauseHost::waitUntil(double t, bool endOnKey) {
  waitedForGame_ = t;
  waitedFor_ = t + paused_;
  inner().waitUntil(waitedFor_, endOnKey);
}

void PauseHost::startTone(float freqHz, double startTime, double durationSeconds) {
  inner().startTone(freqHz, startTime + paused_, durationSeconds);
}

bool PauseHost::takeKeyEvent(KeyEvent& out) {
  KeyEvent e;
  for (;;) {
    if (!inner().takeKeyEvent(e)) return false;
    if (e.press != kPausePress) break;
    // The Pause key's own repeats and release mean nothing.
    if (!goesDown(e)) continue;
    const double frozen = lastRead_ - paused_;
    const double resumed = holdPaused();
    paused_ += std::max(0.0, resumed - lastRead_);
    lastRead_ = std::max(lastRead_, resumed);
    resumedAt_ = frozen;
    // Keys let go of while paused never told the game so, and a key held through the pause
    // must not go on repeating: every key counts as released, as when the window loses focus.
    out = KeyEvent{frozen, KeyEventKind::AllUp, 0, {}};
    return true;
  }
  out = e;
  out.time = std::max(e.time - paused_, resumedAt_);
  return true;
}

double PauseHost::holdPaused() {
  if (listener_) listener_(true);
  double t = inner().now();
  for (bool ended = false; !ended;) {
    if (inner().quitRequested()) break;
    inner().waitUntil(t + kPauseLookSeconds, true);
    KeyEvent e;
    while (!ended && inner().takeKeyEvent(e)) ended = goesDown(e);
    t = inner().now();
  }
  if (listener_) listener_(false);
  return t;
}

}  // namespace gs
