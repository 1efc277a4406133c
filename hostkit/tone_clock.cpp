#include "hostkit/tone_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gs {

ToneClock::ToneClock(double rateHz, std::int64_t leadSamples, std::int64_t maxLeadSamples)
    : rateHz_(rateHz), lead_(leadSamples), maxLead_(std::max(maxLeadSamples, leadSamples)) {
  windowLow_.fill(std::numeric_limits<double>::infinity());
}

void ToneClock::anchor(double hostSeconds, double sample) {
  baseSeconds_ = hostSeconds;
  baseSample_ = sample;
  lastSeconds_ = hostSeconds;
  windowLow_.fill(std::numeric_limits<double>::infinity());
  window_ = static_cast<std::int64_t>(std::floor(hostSeconds / kWindowSeconds));
  ++jumps_;
}

double ToneClock::lowestLead() const {
  return *std::min_element(windowLow_.begin(), windowLow_.end());
}

std::int64_t ToneClock::observe(double hostSeconds, std::int64_t earliestSample) {
  const auto earliest = static_cast<double>(earliestSample);
  if (!anchored_) {
    anchored_ = true;
    anchor(hostSeconds, earliest + static_cast<double>(lead_));
    return 0;
  }
  // Host time never goes back here, even if the callers' readings cross.
  hostSeconds = std::max(hostSeconds, lastSeconds_);
  const double mapped = baseSample_ + (hostSeconds - baseSeconds_) * rateHz_ * ratio_;
  const double lead = mapped - earliest;
  if (lead < 0.0 || lead > static_cast<double>(maxLead_)) {
    // A tone asked for now would start in the past, or the device has stopped taking samples:
    // no gradual correction can help, so the mapping (and the chain of tones on it) moves at once.
    const double target = earliest + static_cast<double>(lead_);
    const auto jump = std::llround(target) - std::llround(mapped);
    anchor(hostSeconds, target);
    chainEndSample_ += jump;
    return jump;
  }

  // The lowest lead over the last few windows, this one included.
  const auto window = static_cast<std::int64_t>(std::floor(hostSeconds / kWindowSeconds));
  for (std::int64_t w = window_ + 1; w <= window && w <= window_ + kWindows; ++w)
    windowLow_[static_cast<std::size_t>(w % kWindows)] = std::numeric_limits<double>::infinity();
  window_ = std::max(window_, window);
  double& low = windowLow_[static_cast<std::size_t>(window_ % kWindows)];
  low = std::min(low, lead);

  // Too much lead is taken off (and too little put on) over a couple of seconds by bending the
  // mapping's rate a little; what stays bent for long is the device's own rate, and is learnt.
  const double excess = (lowestLead() - static_cast<double>(lead_)) / rateHz_;
  const double dt = hostSeconds - lastSeconds_;
  const double correction =
      std::clamp(-excess / kCorrectionSeconds, -kMaxCorrection, kMaxCorrection);
  drift_ = std::clamp(drift_ + correction * dt / kDriftSeconds, -kMaxDrift, kMaxDrift);
  // Rebased here, so the new rate bends the mapping from now on without moving it.
  baseSeconds_ = hostSeconds;
  baseSample_ = mapped;
  ratio_ = 1.0 + drift_ + correction;
  lastSeconds_ = hostSeconds;
  return 0;
}

std::int64_t ToneClock::sampleAt(double hostSeconds) const {
  return std::llround(baseSample_ + (hostSeconds - baseSeconds_) * rateHz_ * ratio_);
}

ToneClock::Span ToneClock::place(double startSeconds, double endSeconds,
                                 std::int64_t earliestSample) {
  const double gap = startSeconds - chainEndSeconds_;
  std::int64_t start = 0;
  if (chained_ && gap >= 0.0 && gap <= kBridgeSeconds) {
    // Back to back with the last tone (or after a sliver a late frame left): on the very sample
    // where that one ends, so the wave runs on.
    start = chainEndSample_ + std::llround(gap * rateHz_);
  } else {
    start = sampleAt(startSeconds);
  }
  std::int64_t end = endSeconds > startSeconds ? std::max(sampleAt(endSeconds), start + 1) : start;
  // The speaker plays one tone at a time, and none in the past: a tone that cannot start where
  // it should moves later whole.
  const std::int64_t first = chained_ ? std::max(chainEndSample_, earliestSample) : earliestSample;
  if (start < first) {
    end += first - start;
    start = first;
  }
  chained_ = true;
  chainEndSeconds_ = std::max(endSeconds, startSeconds);
  chainEndSample_ = end;
  return Span{start, end};
}

}  // namespace gs
