#pragma once
// The PC speaker as we render it: a square wave of +-amplitude around zero, silence exactly 0,
// every edge (the wave's own and a tone's start and stop) drawn as a band-limited step, so the
// output holds nothing above the cutoff that could fold back as a whistle. A tone whose
// fundamental is at or above the cutoff has nothing left to play and is silence, which is how
// the title's 25000 Hz gaps sound.
//
// A tone that follows another without a gap does not restart the wave: like the PC's timer,
// which loads a new count at the end of the half-cycle it is in, the wave finishes its current
// half-cycle at the old pitch and goes on at the new one. Restarting every tone on the same
// half-cycle would put an offset and a buzz at the tone rate into a run of short tones (the
// race's engine plays one per frame). A tone that follows after a gap of at most
// kBridgeSeconds is taken as following without one: such a gap is a frame that came a fraction
// of a millisecond late (a reversing car's tones are a little shorter than a refresh), and a
// dropout there would crackle over the engine. The game's timing is untouched; only the wave
// runs on through the sliver.
//
// Pure code, driven by the audio callback under its lock.

#include <array>
#include <cstdint>
#include <span>

namespace gs {

class ToneSynth {
 public:
  static constexpr double kDefaultRateHz = 48000.0;
  static constexpr double kCutoffHz = 20000.0;
  // Half the width of a band-limited step, in samples: a step at time t shapes the output from
  // t - kStepHalfWidth to t + kStepHalfWidth, so an edge must be known that far ahead.
  static constexpr int kStepHalfWidth = 16;
  static constexpr float kDefaultAmplitude = 0.25F;
  static constexpr double kBridgeSeconds = 0.002;

  explicit ToneSynth(double rateHz = kDefaultRateHz, float amplitude = kDefaultAmplitude);

  // A tone over output samples [startSample, endSample). A start before earliestStart() or
  // before the previous tone's end moves the whole tone later, keeping its length. Returns the
  // start actually used (or startSample when the tone is empty or the queue is full, in which
  // case nothing is played).
  std::int64_t schedule(float freqHz, std::int64_t startSample, std::int64_t endSample);

  // Moves every queued tone that has not begun by `samples` (when the clock that placed them
  // jumped), keeping their lengths and their order: a tone then wholly before the first free
  // sample (or the end of the tone under way) is dropped, one that starts before it is cut to
  // start there.
  void shiftQueued(std::int64_t samples);

  // Renders the next out.size() samples.
  void render(std::span<float> out);

  // The next sample render() produces.
  std::int64_t position() const { return position_; }
  // Where the last tone queued ends.
  std::int64_t queuedEnd() const { return lastEnd_; }
  // The first sample a newly scheduled tone can start on.
  std::int64_t earliestStart() const { return position_ + kStepHalfWidth + 1; }
  double rateHz() const { return rateHz_; }
  float amplitude() const { return amplitude_; }
  bool audible(float freqHz) const { return freqHz > 0.0F && freqHz < cutoffHz_; }

 private:
  struct Tone {
    float freqHz = 0.0F;
    std::int64_t start = 0;
    std::int64_t end = 0;
  };
  struct Step {
    double at = 0.0;  // in samples; sample n sits at time n
    float height = 0.0F;
  };
  enum class Stage { Start, Edges, End };

  static constexpr int kTableStepsPerSample = 64;
  static constexpr int kTableSize = 2 * kStepHalfWidth * kTableStepsPerSample + 1;
  static constexpr std::size_t kMaxTones = 32;
  // Steps inside one step width: below the cutoff a wave has at most 2 * 20/48 per sample.
  static constexpr std::size_t kMaxActiveSteps = 64;

  // The band-limited unit step at x samples from its centre: 0 below -half width, 1 above.
  float stepShape(double x) const;
  // The next step of the queued tones, if any, without taking it.
  bool peekStep(Step& s);
  void takeStep();
  void popTone();
  double halfPeriod(const Tone& t) const { return rateHz_ / (2.0 * static_cast<double>(t.freqHz)); }

  double rateHz_;
  float amplitude_;
  double cutoffHz_;
  std::int64_t bridgeSamples_;
  std::array<float, kTableSize> stepTable_{};

  std::array<Tone, kMaxTones> tones_{};
  std::size_t toneHead_ = 0;
  std::size_t toneCount_ = 0;
  std::int64_t lastEnd_ = 0;

  // Where the step generator stands in the front tone.
  Stage stage_ = Stage::Start;
  // The time of the wave's next edge, once a tone is under way.
  double nextEdge_ = 0.0;
  float generatedLevel_ = 0.0F;

  std::array<Step, kMaxActiveSteps> active_{};
  std::size_t activeHead_ = 0;
  std::size_t activeCount_ = 0;
  // Sum of the steps that are fully behind the output.
  float settledLevel_ = 0.0F;
  std::int64_t position_ = 0;
};

}  // namespace gs
