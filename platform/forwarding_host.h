#pragma once
// A host that passes every call on to another. A host that only watches or changes a few of the
// calls (records them, times them, keeps the pictures) derives from it and overrides just those,
// so a call added to the seam reaches the inner host everywhere without being written again.

#include "platform/host.h"

namespace gs {

class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  double now() override { return inner_.now(); }
  double timeOfDayAtStart() override { return inner_.timeOfDayAtStart(); }
  void waitUntil(double t, bool endOnKey) override { inner_.waitUntil(t, endOnKey); }
  bool takeKeyEvent(KeyEvent& out) override { return inner_.takeKeyEvent(out); }
  void present(const Page& visible, const Palette& palette) override {
    inner_.present(visible, palette);
  }
  void startTone(float freqHz, double startTime, double durationSeconds) override {
    inner_.startTone(freqHz, startTime, durationSeconds);
  }
  bool quitRequested() override { return inner_.quitRequested(); }
  void programEnded() override { inner_.programEnded(); }

 protected:
  Host& inner() { return inner_; }

 private:
  Host& inner_;
};

}  // namespace gs
