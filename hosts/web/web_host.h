#pragma once
// The host for a browser page: the page's clock (which stops while the page is hidden or
// unfocused), its canvas, the speaker as our synthesiser in an audio worklet, and the page's
// key events. The browser's side lives in page.js; this side turns the page's clock into host
// time, translates the raw key events with the tables every host shares, converts pages to
// canvas pixels and places tones on the worklet's sample clock.

#include <array>
#include <cstdint>

#include "platform/host.h"
#include "hostkit/tone_clock.h"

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
  // The page clock's reading, in milliseconds, when this host started.
  double originMs_;
  double timeOfDayAtStart_;
  // The time of the last event handed over, so events never go back in time.
  double lastEventTime_ = 0.0;
  std::array<std::uint8_t, kPageSize * 4> rgba_{};

  // Host seconds to the audio worklet's sample frames; remade when the audio (re)starts.
  int audioGeneration_ = -1;
  ToneClock toneClock_;
};

}  // namespace gs
