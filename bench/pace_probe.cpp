// The real game with a stopwatch on it: plays exactly as gravelsprint does and, when it ends,
// reports on stderr how fast the race frames came while the car drove forward and how long the
// host took to show a page. A tool for checking the pace on a machine, not part of the game.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/game_flow.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/forwarding_host.h"
#include "platform/services.h"
#include "race/race_state.h"

namespace gs {
namespace {

struct Spread {
  std::size_t count = 0;
  double mean = 0.0;
  double median = 0.0;
  double least = 0.0;
  double most = 0.0;
};

Spread spreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0.0;
  for (const double d : v) sum += d;
  s.count = v.size();
  s.mean = sum / static_cast<double>(v.size());
  s.median = v[v.size() / 2];
  s.least = v.front();
  s.most = v.back();
  return s;
}

// Passes everything on to the real host and times the presents.
class TimedHost final : public ForwardingHost {
 public:
  explicit TimedHost(Host& inner) : ForwardingHost(inner) {}
  void waitUntil(double t, bool endOnKey) override {
    ForwardingHost::waitUntil(t, endOnKey);
    // How late the wake-up came, for waits that ran to their end.
    const double late = inner().now() - t;
    if (std::isfinite(t) && late >= 0.0) lateSeconds_.push_back(late);
  }
  void present(const Page& visible, const Palette& palette) override {
    const double before = inner().now();
    ForwardingHost::present(visible, palette);
    presentSeconds_.push_back(inner().now() - before);
  }

  const std::vector<double>& presentSeconds() const { return presentSeconds_; }
  const std::vector<double>& lateSeconds() const { return lateSeconds_; }

 private:
  std::vector<double> presentSeconds_;
  std::vector<double> lateSeconds_;
};

class PaceWatcher final : public GameWatcher {
 public:
  void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd end, const RaceState& race,
                 double t) override {
    // Complete frames driven forward, one after the other: each plays the 0.5-tick engine tone.
    const bool forward = end == FrameEnd::Next && race.speed > 0.0F;
    if (forward && lastForward_) intervals_.push_back(t - lastT_);
    lastForward_ = forward;
    lastT_ = t;
    ++frames_;
  }

  void report(const std::vector<double>& presentSeconds,
              const std::vector<double>& lateSeconds) const {
    const Spread f = spreadOf(intervals_);
    std::fprintf(stderr, "pace: %d race frames, %zu forward frame intervals", frames_, f.count);
    if (f.count > 0) {
      std::fprintf(stderr, ": %.2f frames/s (median %.2f ms, fastest %.2f ms, slowest %.2f ms)",
                   1.0 / f.mean, f.median * 1e3, f.least * 1e3, f.most * 1e3);
    }
    const Spread p = spreadOf(presentSeconds);
    std::fprintf(stderr, "\npace: %zu presents: median %.2f ms, mean %.2f ms, longest %.2f ms\n",
                 p.count, p.median * 1e3, p.mean * 1e3, p.most * 1e3);
    const Spread w = spreadOf(lateSeconds);
    std::fprintf(stderr,
                 "pace: %zu waits woke late by: median %.3f ms, mean %.3f ms, most %.3f ms\n",
                 w.count, w.median * 1e3, w.mean * 1e3, w.most * 1e3);
  }

 private:
  std::vector<double> intervals_;
  bool lastForward_ = false;
  double lastT_ = 0.0;
  int frames_ = 0;
};

}  // namespace
}  // namespace gs

int main() {
  gs::PaceWatcher watcher;
  std::vector<double> presentSeconds;
  std::vector<double> lateSeconds;
  try {
    gs::SdlHost host;
    gs::TimedHost timed(host);
    gs::Services dos(timed);
    gs::gameFlow(dos, watcher);
    presentSeconds = timed.presentSeconds();
    lateSeconds = timed.lateSeconds();
  } catch (const gs::SdlStartFailure& failure) {
    std::fprintf(stderr, "pace-probe: %s\n", failure.message.c_str());
    return failure.exitStatus;
  }
  watcher.report(presentSeconds, lateSeconds);
  return 0;
}
