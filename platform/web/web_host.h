#pragma once
// The host for a browser page: the page's clock, its canvas, WebAudio for the speaker and its key
// events. The page side lives in page.js; this class only forwards to it.

#include <array>
#include <cstdint>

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

 private:
  double startMs_;
  double timeOfDayAtStart_;
  std::array<std::uint8_t, kPageSize * 4> rgba_{};
};

}  // namespace gs
