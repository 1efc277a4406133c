/*
 * Runs on a clock that waitUntil() moves by jumping, not by sleeping: a scripted key can be taken
 * once that clock reaches its time, while pictures and tones are just recorded.
 */
#include "platform/sim/sim_host.h"

#include <algorithm>

namespace gs {

SimHost::SimHost(double startTimeOfDay, double until)
    : startTimeOfDay_(startTimeOfDay), until_(until) {}

void SimHost::addKey(double time, KeyPress key) {
  // The search starts at nextKey_, so a late addition never lands among keys already taken; keys
  // of equal time keep the order they were added in.
  const auto pos =
      std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(nextKey_), keys_.end(), time,
                       [](double t, const ScriptedKey& k) { return t < k.time; });
  keys_.insert(pos, ScriptedKey{time, key});
}

void SimHost::addKeys(const std::vector<ScriptedKey>& keys) {
  for (const auto& k : keys) addKey(k.time, k.key);
}

void SimHost::waitUntil(double t, bool endOnKey) {
  double target = std::min(t, until_);
  // A key already due puts the target behind now_; the max below then leaves the clock where it
  // is.
  if (endOnKey && nextKey_ < keys_.size()) target = std::min(target, keys_[nextKey_].time);
  now_ = std::max(now_, target);
}

bool SimHost::takeKey(KeyPress& out) {
  if (nextKey_ >= keys_.size() || keys_[nextKey_].time > now_) return false;
  out = keys_[nextKey_++].key;
  return true;
}

void SimHost::present(const Page& visible, const Palette& palette) {
  shown_ = visible;
  palette_ = palette;
  ++presents_;
}

void SimHost::startTone(float freqHz, double startTime, double durationSeconds) {
  tones_.push_back(ToneRecord{freqHz, startTime, durationSeconds});
}

}  // namespace gs
