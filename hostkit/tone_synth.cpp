#include "hostkit/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gs {

namespace {

double blackman(double t) {
  // t in [-1, 1], 1 at the centre.
  return 0.42 + 0.5 * std::cos(std::numbers::pi * t) + 0.08 * std::cos(2.0 * std::numbers::pi * t);
}

// A windowed-sinc low-pass at cutoff (cycles per sample), u samples from its centre.
double lowPassKernel(double u, double cutoff, double halfWidth) {
  const double z = 2.0 * cutoff * u;
  const double sinc = z == 0.0 ? 1.0 : std::sin(std::numbers::pi * z) / (std::numbers::pi * z);
  return 2.0 * cutoff * sinc * blackman(u / halfWidth);
}

}  // namespace

ToneSynth::ToneSynth(double rateHz, float amplitude)
    : rateHz_(rateHz),
      amplitude_(amplitude),
      cutoffHz_(std::min(kCutoffHz, 0.45 * rateHz)),
      bridgeSamples_(std::llround(kBridgeSeconds * rateHz)) {
  // The step is the running integral of the low-pass kernel, normalised to end exactly at 1.
  const double cutoff = cutoffHz_ / rateHz_;
  constexpr int kSubSteps = 8;
  constexpr double kDx = 1.0 / (kTableStepsPerSample * kSubSteps);
  const double halfWidth = kStepHalfWidth;
  std::array<double, kTableSize> integral{};
  double sum = 0.0;
  double prev = lowPassKernel(-halfWidth, cutoff, halfWidth);
  for (int i = 1; i < kTableSize; ++i) {
    for (int k = 1; k <= kSubSteps; ++k) {
      const double u = -halfWidth + ((i - 1) * kSubSteps + k) * kDx;
      const double cur = lowPassKernel(u, cutoff, halfWidth);
      sum += 0.5 * (prev + cur) * kDx;
      prev = cur;
    }
    integral[static_cast<std::size_t>(i)] = sum;
  }
  for (std::size_t i = 0; i < stepTable_.size(); ++i)
    stepTable_[i] = static_cast<float>(integral[i] / sum);
  stepTable_.front() = 0.0F;
  stepTable_.back() = 1.0F;
}

float ToneSynth::stepShape(double x) const {
  if (x <= -kStepHalfWidth) return 0.0F;
  if (x >= kStepHalfWidth) return 1.0F;
  const double pos = (x + kStepHalfWidth) * kTableStepsPerSample;
  const auto i = static_cast<std::size_t>(pos);
  const auto frac = static_cast<float>(pos - static_cast<double>(i));
  return stepTable_[i] + (stepTable_[i + 1] - stepTable_[i]) * frac;
}

std::int64_t ToneSynth::schedule(float freqHz, std::int64_t startSample, std::int64_t endSample) {
  if (endSample <= startSample || toneCount_ == kMaxTones) return startSample;
  if (toneCount_ > 0 && startSample > lastEnd_ && startSample - lastEnd_ <= bridgeSamples_) {
    // The tone before it is still queued, so its stop is not rendered yet: it runs on to here.
    tones_[(toneHead_ + toneCount_ - 1) % kMaxTones].end = startSample;
    lastEnd_ = startSample;
  }
  const std::int64_t minStart = std::max(lastEnd_, earliestStart());
  if (startSample < minStart) {
    endSample += minStart - startSample;
    startSample = minStart;
  }
  tones_[(toneHead_ + toneCount_) % kMaxTones] = Tone{freqHz, startSample, endSample};
  ++toneCount_;
  lastEnd_ = endSample;
  return startSample;
}

void ToneSynth::shiftQueued(std::int64_t samples) {
  // The front tone has begun once its start step is out.
  const std::size_t begun = toneCount_ > 0 && stage_ != Stage::Start ? 1 : 0;
  std::int64_t floor = begun == 1 ? tones_[toneHead_].end : earliestStart();
  std::size_t kept = begun;
  for (std::size_t i = begun; i < toneCount_; ++i) {
    Tone t = tones_[(toneHead_ + i) % kMaxTones];
    t.start += samples;
    t.end += samples;
    if (t.end <= floor) continue;
    t.start = std::max(t.start, floor);
    floor = t.end;
    tones_[(toneHead_ + kept) % kMaxTones] = t;
    ++kept;
  }
  toneCount_ = kept;
  lastEnd_ = floor;
}

void ToneSynth::popTone() {
  toneHead_ = (toneHead_ + 1) % kMaxTones;
  --toneCount_;
}

// Sample n covers the time from n - 1/2 to n + 1/2, so a tone over samples [start, end) begins
// and ends on those half-sample boundaries and lasts exactly end - start samples.
bool ToneSynth::peekStep(Step& s) {
  while (toneCount_ > 0) {
    const Tone& t = tones_[toneHead_];
    if (!audible(t.freqHz)) {
      // Nothing of it is below the cutoff: it only keeps its place in time.
      popTone();
      stage_ = Stage::Start;
      continue;
    }
    const double begins = static_cast<double>(t.start) - 0.5;
    const double ends = static_cast<double>(t.end) - 0.5;
    switch (stage_) {
      case Stage::Start:
        s = Step{begins, amplitude_};
        return true;
      case Stage::Edges:
        if (nextEdge_ < ends) {
          s = Step{nextEdge_, -2.0F * generatedLevel_};
          return true;
        }
        stage_ = Stage::End;
        [[fallthrough]];
      case Stage::End: {
        // Asked again on every sample until the stop is due, so a tone queued in the meantime
        // can still carry the wave on.
        const Tone& next = tones_[(toneHead_ + 1) % kMaxTones];
        if (toneCount_ > 1 && next.start == t.end && audible(next.freqHz)) {
          popTone();
          stage_ = Stage::Edges;
          continue;
        }
        s = Step{ends, -generatedLevel_};
        return true;
      }
    }
  }
  return false;
}

void ToneSynth::takeStep() {
  const Tone& t = tones_[toneHead_];
  switch (stage_) {
    case Stage::Start:
      generatedLevel_ = amplitude_;
      nextEdge_ = static_cast<double>(t.start) - 0.5 + halfPeriod(t);
      stage_ = Stage::Edges;
      break;
    case Stage::Edges:
      generatedLevel_ = -generatedLevel_;
      nextEdge_ += halfPeriod(t);
      break;
    case Stage::End:
      generatedLevel_ = 0.0F;
      stage_ = Stage::Start;
      popTone();
      break;
  }
}

void ToneSynth::render(std::span<float> out) {
  for (float& sample : out) {
    const auto n = static_cast<double>(position_);
    Step s;
    while (peekStep(s) && s.at < n + kStepHalfWidth + 1) {
      if (activeCount_ == kMaxActiveSteps) {
        settledLevel_ += active_[activeHead_].height;
        activeHead_ = (activeHead_ + 1) % kMaxActiveSteps;
        --activeCount_;
      }
      active_[(activeHead_ + activeCount_) % kMaxActiveSteps] = s;
      ++activeCount_;
      takeStep();
    }
    while (activeCount_ > 0 && n - active_[activeHead_].at >= kStepHalfWidth) {
      settledLevel_ += active_[activeHead_].height;
      activeHead_ = (activeHead_ + 1) % kMaxActiveSteps;
      --activeCount_;
    }
    // With every step behind us the level is exactly what was generated, so silence is 0.0
    // and not a rounding residue.
    if (activeCount_ == 0) settledLevel_ = generatedLevel_;
    float v = settledLevel_;
    for (std::size_t i = 0; i < activeCount_; ++i) {
      const Step& a = active_[(activeHead_ + i) % kMaxActiveSteps];
      v += a.height * stepShape(n - a.at);
    }
    sample = v;
    ++position_;
  }
}

}  // namespace gs
