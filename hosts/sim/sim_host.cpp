/*
 * Plays a program against a virtual clock that moves only in waitUntil, so a run never sleeps. Key
 * events sit in one vector sorted by time, with nextKey_ marking the first not yet taken. The add
 * methods keep that order, waitUntil may stop at the next event, and takeKeyEvent releases it once
 * the clock has reached it.
 */
#include "hosts/sim/sim_host.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace gs {

SimHost::SimHost(double startTimeOfDay, double until)
    : startTimeOfDay_(startTimeOfDay), until_(until) {}

void SimHost::addKey(double time, KeyPress key) {
  addKeyEvent(KeyEvent{time, KeyEventKind::Press, 0, key});
}

void SimHost::addKeyEvent(const KeyEvent& e) {
  // The search skips events already taken, so a late addition with an early time still lands among
  // those pending.
  const auto pos =
      std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(nextKey_), keys_.end(), e.time,
                       [](double t, const KeyEvent& k) { return t < k.time; });
  keys_.insert(pos, e);
}

void SimHost::addKeys(const std::vector<ScriptedKey>& keys) {
  std::vector<KeyEvent> events;
  events.reserve(keys.size());
  for (const auto& k : keys) events.push_back(KeyEvent{k.time, KeyEventKind::Press, 0, k.key});
  addKeyEvents(std::move(events));
}

void SimHost::addKeyEvents(std::vector<KeyEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
  // Events not handed over yet and the new ones, merged in time order; among events at the same
  // time the earlier-added come first.
  std::vector<KeyEvent> merged;
  merged.reserve(keys_.size() - nextKey_ + events.size());
  std::merge(keys_.begin() + static_cast<std::ptrdiff_t>(nextKey_), keys_.end(), events.begin(),
             events.end(), std::back_inserter(merged),
             [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
  keys_ = std::move(merged);
  // The merged list left out the taken events, so the index must restart with it.
  nextKey_ = 0;
}

void SimHost::waitUntil(double t, bool endOnKey) {
  double target = std::min(t, until_);
  if (endOnKey && nextKey_ < keys_.size()) target = std::min(target, keys_[nextKey_].time);
  // The clock never runs back: at 2.0 with a key pending from 1.5, a wait until 5.0 that ends on
  // keys stays at 2.0.
  now_ = std::max(now_, target);
}

bool SimHost::takeKeyEvent(KeyEvent& out) {
  if (nextKey_ >= keys_.size() || keys_[nextKey_].time > now_) return false;
  out = keys_[nextKey_++];
  // The events handed over go, a batch at a time, so a long script's memory shrinks as it plays.
  constexpr std::size_t kBatch = 4096;
  // Waiting until half is taken keeps the moving cheap: 10000 events are first trimmed after 5000.
  if (nextKey_ >= kBatch && nextKey_ * 2 >= keys_.size()) {
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(nextKey_));
    keys_.shrink_to_fit();
    nextKey_ = 0;
  }
  return true;
}

void SimHost::present(const Page& visible, const Palette& palette) {
  shown_ = visible;
  palette_ = palette;
  ++presents_;
}

void SimHost::startTone(float freqHz, double startTime, double durationSeconds) {
  ++toneCount_;
  if (keepTones_) tones_.push_back(ToneRecord{freqHz, startTime, durationSeconds});
}

}  // namespace gs
