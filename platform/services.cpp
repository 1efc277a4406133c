#include "platform/services.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/numbers.h"

namespace gs {

namespace {
// The emulated display's refreshes begin at refreshStart(0), refreshStart(1), ...
double refreshStart(double refresh) {
  return refresh / kRetraceHz;
}

// The number of the last refresh that began at or before t. floor(t * 60) alone is not enough:
// for a t that is itself a refresh start, such as 123 / 60.0, the product can round just below
// the whole number, and a wait for "the next" refresh would then end where it began.
double lastRefresh(double t) {
  double refresh = std::floor(t * kRetraceHz);
  while (refreshStart(refresh + 1.0) <= t) refresh += 1.0;
  while (refresh > 0.0 && refreshStart(refresh) > t) refresh -= 1.0;
  return refresh;
}
}  // namespace

Services::Services(Host& host, KeyRepeat repeat)
    : host_(host), watcher_(nullWatcher_), keyboard_(repeat) {}

Services::Services(Host& host, ServiceWatcher& watcher, KeyRepeat repeat)
    : host_(host), watcher_(watcher), keyboard_(repeat) {}

void Services::checkQuit() {
  if (host_.quitRequested()) throw ProgramEnd{};
}

std::size_t Services::collectKeys() {
  const double t = host_.now();
  std::size_t made = 0;
  KeyEvent e;
  while (host_.takeKeyEvent(e)) made += keyboard_.handle(e, keys_);
  return made + keyboard_.advance(t, keys_);
}

void Services::waitForKeyUntil(double t) {
  host_.waitUntil(std::min(t, keyboard_.nextRepeat()), true);
}

void Services::wait(double t, double now) {
  // Only a wait that takes time counts for the idle pacing: a retrace wait that finds the
  // display already in its retrace, run again and again with nothing else, is a loop that
  // never waits and would stop the simulated clock.
  if (now < t) waitedSinceCopy_ = true;
  while (now < t) {
    host_.waitUntil(t, false);
    checkQuit();
    now = host_.now();
  }
}

void Services::setColor(float fg, float bg) {
  const int before = display_.backgroundColor();
  display_.setColor(fg, bg);
  // A palette change shows on the visible page at once, without a page copy.
  if (display_.backgroundColor() != before) present();
}

void Services::present() {
  presentedPalette_ = display_.shownPalette();
  presented_ = true;
  host_.present(display_.visiblePage(), presentedPalette_);
}

void Services::copyPage() {
  // A loop that never waits would spin a core and, on the simulated host, stop time; it runs
  // at the emulated display's refresh rate instead. Loops that wait anyway are untouched.
  if (!waitedSinceCopy_) {
    const double now = host_.now();
    wait(refreshStart(lastRefresh(now) + 1.0), now);
  }
  waitedSinceCopy_ = false;
  const bool changed = display_.copyPage();
  ++copies_;
  // Every host is spared a picture it already shows: the menus copy the same page every
  // refresh, and drawing it again would only burn power.
  if (changed || !presented_ || display_.shownPalette() != presentedPalette_) present();
  watcher_.pageCopied(copies_, display_.visiblePage(), display_.backgroundColor(), host_.now());
  checkQuit();
}

void Services::waitVerticalRetrace() {
  const double t = host_.now();
  const double refresh = lastRefresh(t);
  if (t - refreshStart(refresh) < kRetraceSeconds) return;
  // Wait for the start of the next retrace and return there: testing the phase again could
  // miss a retrace by a rounding error and wait a whole refresh more.
  wait(refreshStart(refresh + 1.0), t);
}

void Services::sound(float freqHz, float ticks) {
  double start = host_.now();
  if (start < toneEnd_) {
    wait(toneEnd_, start);
    // Back to back with the tone before, so a run of tones keeps its exact length.
    start = toneEnd_;
  }
  const double seconds = ticksToSeconds(ticks);
  host_.startTone(freqHz, start, seconds);
  toneEnd_ = start + seconds;
  watcher_.toneStarted(freqHz, ticks, start);
  checkQuit();
}

std::string Services::pollKey() {
  collectKeys();
  checkQuit();
  KeyPress k;
  if (!keys_.pop(k)) return {};
  std::string s = keyString(k);
  watcher_.keyPolled(s, host_.now());
  return s;
}

void Services::sleepSeconds(float seconds) {
  // Presses already waiting do not end the pause; only a new one does, and it stays queued.
  collectKeys();
  const double end = host_.now() + static_cast<double>(seconds);
  while (host_.now() < end) {
    waitedSinceCopy_ = true;
    waitForKeyUntil(end);
    checkQuit();
    if (collectKeys() > 0) break;
  }
}

float Services::timerSeconds() {
  const double timeOfDay = host_.timeOfDayAtStart() + host_.now();
  const double ticks = std::floor(timeOfDay * kTicksPerSecond);
  return static_cast<float>(std::fmod(ticks / kTicksPerSecond, 86400.0));
}

float Services::rnd() {
  const float v = random_.next();
  watcher_.rndDrawn(v);
  return v;
}

void Services::endProgram() {
  host_.programEnded();
}

KeyPress Services::waitForKey() {
  KeyPress k;
  for (;;) {
    collectKeys();
    if (keys_.pop(k)) {
      watcher_.keyPolled(keyString(k), host_.now());
      return k;
    }
    waitedSinceCopy_ = true;
    waitForKeyUntil(std::numeric_limits<double>::infinity());
    checkQuit();
  }
}

float Services::inputNumber(std::string_view prompt) {
  std::string line;
  for (;;) {
    display_.printText(prompt, false);
    line.clear();
    for (;;) {
      const KeyPress k = waitForKey();
      if (k.code == kCodeEnter) break;
      if (k.code == kCodeBackspace) {
        if (!line.empty()) {
          line.pop_back();
          display_.eraseChar();
        }
      } else if (k.code >= 32 && k.code != 127 && line.size() < Display::kMaxInputLength) {
        // A character of a national keyboard belongs to the line like any other (the font shows
        // it as a blank), so a line holding one is not a number and is asked again.
        line.push_back(static_cast<char>(k.code));
        display_.echoChar(static_cast<char>(k.code));
      }
    }
    display_.newLine();
    if (const auto v = parseNumber(line)) return *v;
    display_.printText("Redo from start", true);
  }
}

}  // namespace gs
