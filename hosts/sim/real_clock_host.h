#pragma once
// The simulated host with a clock that reads like a real machine's: whole nanoseconds (a tick
// count over a rate of 1 GHz, as the window's clock on Linux), time that passes between two
// readings while the game works, and waits that overshoot as a sleeping thread does. For
// measuring what a recording of a real session costs, without a window.

#include <cmath>
#include <cstdint>
#include <random>

#include "hosts/sim/sim_host.h"
#include "platform/forwarding_host.h"

namespace gs {

class RealClockHost final : public ForwardingHost {
 public:
  explicit RealClockHost(SimHost& sim, std::uint32_t seed = 1)
      : ForwardingHost(sim), sim_(sim), rng_(seed) {}

  double now() override {
    ns_ += work_(rng_);
    follow();
    return seconds();
  }
  void waitUntil(double t, bool endOnKey) override {
    // The simulated host knows when the next key comes; the real clock then wakes a little late.
    sim_.waitUntil(t, endOnKey);
    const double until = sim_.now();
    if (!std::isfinite(until)) return;
    const auto target = static_cast<std::int64_t>(std::ceil(until * 1e9));
    if (target > ns_) ns_ = target + overshoot_(rng_);
    follow();
  }

 private:
  double seconds() const { return static_cast<double>(ns_) / 1e9; }
  // The simulated host's clock keeps up, so its keys arrive by this clock.
  void follow() { sim_.waitUntil(seconds(), false); }

  SimHost& sim_;
  std::mt19937 rng_;
  // Between two readings the game draws a little; a sleep ends 20 to 150 microseconds late.
  std::uniform_int_distribution<std::int64_t> work_{200, 3000};
  std::uniform_int_distribution<std::int64_t> overshoot_{20000, 150000};
  std::int64_t ns_ = 0;
};

}  // namespace gs
