#pragma once
// The host for a browser page: the page's clock (which stops while the page is hidden or
// unfocused), its canvas, the speaker as our synthesiser in an audio worklet, and the page's
// key events. The browser's side lives in page.js; this side turns the page's clock into host
// time, translates the raw key events with the tables every host shares, converts pages to
// canvas pixels and places tones on the worklet's sample clock.

#include <array>
#include <cstdint>
#include <vector>

#include "hostkit/page_pixels.h"
#include "hostkit/tone_clock.h"
#include "platform/host.h"

namespace gs {

class WebHost final : public Host {
 public:
  WebHost();

  double now() override;
  double timeOfDayAtStart() override { return timeOfDayAtStart_; }
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;
  // A page has no window to close: leaving it ends everything at once.
  bool quitRequested() override { return false; }
  void programEnded() override;

  // After the end: returns when the player asks for another game.
  void waitForPlayAgain();

 private:
  // The page clock's reading, in whole microseconds, when this host started.
  double originUs_;
  double timeOfDayAtStart_;
  // The time of the last event handed over, so events never go back in time.
  double lastEventTime_ = 0.0;

  // The picture is drawn here at the size the page shows it, in device pixels, so the browser
  // only has to put it on the screen; it is drawn again when that size changes.
  void draw();
  Page shown_{};
  Palette shownPalette_{};
  bool anyShown_ = false;
  // The page's view of the picture as last drawn: its number (it counts the changes), size
  // and whole-number factors.
  std::array<int, 5> view_{};
  SharpScaler scaler_;
  // The page's pixels, R, G, B, 255 byte by byte, and the picture made from them.
  std::array<std::uint32_t, kPageSize> rgba_{};
  std::vector<std::uint32_t> picture_;

  // Host seconds to the audio worklet's sample frames; remade when the audio (re)starts.
  int audioGeneration_ = -1;
  ToneClock toneClock_;
};

}  // namespace gs
