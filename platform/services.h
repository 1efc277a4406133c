#pragma once
// The DOS machine as the game sees it: every display, text, sound, keyboard, clock and random
// operation under the name the game uses, over one host. Game code holds a Services& and nothing
// else of the platform.

#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/sound_keys.h"

namespace gs {

// Thrown out of any service call when the host asks the program to stop (window closed,
// SIGINT); the game flow catches it at the top and ends normally.
struct ProgramEnd {};

class Services {
 public:
  explicit Services(Host& host, KeyRepeat repeat = {});
  Services(Host& host, ServiceWatcher& watcher, KeyRepeat repeat = {});

  // --- display (pure drawing, forwarded) ---
  void setScreenMode() { display_.setScreenMode(); }
  void clearScreen() { display_.clearScreen(); }
  void setColor(float fg) { display_.setColor(fg); }
  void setColor(float fg, float bg);
  void drawLine(float x1, float y1, float x2, float y2, float c) {
    display_.drawLine(x1, y1, x2, y2, c);
  }
  void fillBox(float x1, float y1, float x2, float y2, float c) {
    display_.fillBox(x1, y1, x2, y2, c);
  }
  void plot(float x, float y, float c) { display_.plot(x, y, c); }
  void floodFill(float x, float y, float fill, float border) {
    display_.floodFill(x, y, fill, border);
  }
  void drawCircle(float x, float y, float r, float c) { display_.drawCircle(x, y, r, c); }
  Sprite captureSprite(float x1, float y1, float x2, float y2) const {
    return display_.captureSprite(x1, y1, x2, y2);
  }
  void putSprite(float x, float y, const Sprite& s, PutMode mode) {
    display_.putSprite(x, y, s, mode);
  }
  void locate(float row, float col) { display_.locate(row, col); }
  void printText(std::string_view s, bool lineEnd) { display_.printText(s, lineEnd); }
  void printNumber(float v) { display_.printNumber(v); }

  // --- display operations that involve time or the keyboard ---
  void copyPage();
  void waitVerticalRetrace();
  float inputNumber(std::string_view prompt);

  // --- sound, keyboard, clock, random ---
  void sound(float freqHz, float ticks);
  std::string pollKey();
  void sleepSeconds(float seconds);
  float timerSeconds();
  void seedRandom(float v) { random_.seed(v); }
  float rnd();
  void endProgram();

  Display& display() { return display_; }
  const Display& display() const { return display_; }
  Host& host() { return host_; }
  int copies() const { return copies_; }

 private:
  // Moves the presses of the key events that have reached the host, and the repeats due by now,
  // into the queue; returns how many there were.
  std::size_t collectKeys();
  // A wait that ends on a key ends on the next repeat of a held key too.
  void waitForKeyUntil(double t);
  // Waits until host time t; now is the clock's reading just taken (each reading is one more
  // result a recording keeps).
  void wait(double t, double now);
  void present();
  void checkQuit();
  // Blocks until a key press is queued and returns it (for the typed number).
  KeyPress waitForKey();

  Host& host_;
  ServiceWatcher nullWatcher_;
  ServiceWatcher& watcher_;
  Display display_;
  Keyboard keyboard_;
  KeyQueue keys_;
  Random random_;
  double toneEnd_ = 0.0;
  bool waitedSinceCopy_ = false;
  // What the host shows now, so a picture already on the screen is not handed over again.
  bool presented_ = false;
  Palette presentedPalette_{};
  int copies_ = 0;
};

}  // namespace gs
