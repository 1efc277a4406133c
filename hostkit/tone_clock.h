#pragma once
// Where the game's tones go on the sound device's sample grid. The game asks for a tone from
// one host second to another; the device plays samples on its own clock, which never quite
// keeps to the host's (a sound server that resamples, a crystal a little off) and may pull its
// buffers in bursts. The mapping from host seconds to samples keeps the first sample a new tone
// could start on a small lead behind "now" and follows the device by adjusting its rate a
// little at a time, so a run of tones that follow each other lies back to back on the grid,
// with no sample of silence inside it and no wave cut short, however long it runs.
//
// Only when the device is truly out of step (it stopped for a while, or ran so far ahead that a
// tone would start in the past) does the mapping jump; observe() then says by how much, so the
// tones already queued can be moved with it.
//
// Pure code: the window calls it from its audio callback and its tone calls under the audio
// lock, the page from its tone calls.

#include <array>
#include <cstdint>

#include "hostkit/tone_synth.h"

namespace gs {

class ToneClock {
 public:
  // A tone that starts within this long after the last one ended follows it on the grid with the
  // same gap, as the synthesiser bridges such slivers.
  static constexpr double kBridgeSeconds = ToneSynth::kBridgeSeconds;
  // The most the mapping's rate is bent to take up a change of lead (tones last that much longer
  // or shorter in samples, far below hearing), and the most it follows a device that runs fast
  // or slow.
  static constexpr double kMaxCorrection = 0.005;
  static constexpr double kMaxDrift = 0.1;

  struct Span {
    std::int64_t start = 0;
    std::int64_t end = 0;
  };

  // leadSamples: how far past the first free sample a tone asked for now is placed (it absorbs
  // the time the call takes to reach the device). maxLeadSamples: a lead beyond this means the
  // device stopped taking samples, and the mapping is set back.
  ToneClock(double rateHz, std::int64_t leadSamples, std::int64_t maxLeadSamples);

  // After the device took samples: the host time and the first sample a new tone can start on.
  // Returns how many samples the mapping jumped (0 when it followed smoothly).
  std::int64_t observe(double hostSeconds, std::int64_t earliestSample);

  // The samples [start, end) of a tone from host time startSeconds to endSeconds. A tone that
  // follows the last one placed starts where it ends; a tone never starts before the last one
  // ends, nor before earliestSample, the synthesiser's first free sample (it then moves later
  // whole, as the synthesiser would move it).
  Span place(double startSeconds, double endSeconds, std::int64_t earliestSample);

  std::int64_t sampleAt(double hostSeconds) const;
  // How often the mapping was set (the first time included).
  int jumps() const { return jumps_; }
  // Samples per host second over the nominal rate, as the mapping runs now.
  double ratio() const { return ratio_; }

 private:
  // The lowest lead seen over the last few windows: a device that pulls in bursts leaves the lead
  // low right after each burst, and that low must stay above the lead asked for.
  static constexpr int kWindows = 4;
  static constexpr double kWindowSeconds = 0.125;
  // How fast a change of lead is taken up, and how fast the device's own rate is learnt.
  static constexpr double kCorrectionSeconds = 2.0;
  static constexpr double kDriftSeconds = 8.0;

  void anchor(double hostSeconds, double sample);
  double lowestLead() const;

  double rateHz_;
  std::int64_t lead_;
  std::int64_t maxLead_;

  bool anchored_ = false;
  double baseSeconds_ = 0.0;
  double baseSample_ = 0.0;
  double ratio_ = 1.0;
  double drift_ = 0.0;
  double lastSeconds_ = 0.0;
  int jumps_ = 0;

  std::array<double, kWindows> windowLow_{};
  std::int64_t window_ = 0;

  bool chained_ = false;
  double chainEndSeconds_ = 0.0;
  std::int64_t chainEndSample_ = 0;
};

}  // namespace gs
