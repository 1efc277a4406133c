#pragma once
// A host for tests and tools: a virtual clock that jumps instead of sleeping, key presses that
// arrive at scripted virtual times, and a record of every tone and every page shown.

#include <cstddef>
#include <vector>

#include "platform/host.h"

namespace gs {

// A press at a scripted time: one tap, with no key held (as a script's "TIME KEY" line).
struct ScriptedKey {
  double time = 0.0;
  KeyPress key;
};

struct ToneRecord {
  float freqHz = 0.0F;
  double start = 0.0;
  double seconds = 0.0;
};

class SimHost final : public Host {
 public:
  explicit SimHost(double startTimeOfDay = 0.0, double until = 600.0);

  // Events are handed over in time order; events at the same time keep the order given.
  void addKey(double time, KeyPress key);
  void addKeyEvent(const KeyEvent& e);
  // Many at once, sorted once: a long script out of time order costs no more than one in order.
  void addKeys(const std::vector<ScriptedKey>& keys);
  void addKeyEvents(std::vector<KeyEvent> events);
  void requestQuit() { quit_ = true; }
  // The tones are kept for tests to look at; a long run of the tool keeps only their count.
  void keepTones(bool keep) { keepTones_ = keep; }

  double now() override { return now_; }
  double timeOfDayAtStart() override { return startTimeOfDay_; }
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void present(const Page& visible, const Palette& palette) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;
  bool quitRequested() override { return quit_ || now_ >= until_; }
  void programEnded() override { ended_ = true; }

  const std::vector<ToneRecord>& tones() const { return tones_; }
  std::size_t toneCount() const { return toneCount_; }
  const Page& shownPage() const { return shown_; }
  const Palette& shownPalette() const { return palette_; }
  std::size_t presents() const { return presents_; }
  std::size_t keysLeft() const { return keys_.size() - nextKey_; }
  bool programHasEnded() const { return ended_; }

 private:
  double now_ = 0.0;
  double startTimeOfDay_;
  double until_;
  bool quit_ = false;
  bool ended_ = false;
  std::vector<KeyEvent> keys_;
  std::size_t nextKey_ = 0;
  std::vector<ToneRecord> tones_;
  bool keepTones_ = true;
  std::size_t toneCount_ = 0;
  alignas(64) Page shown_{};
  Palette palette_{};
  std::size_t presents_ = 0;
};

}  // namespace gs
