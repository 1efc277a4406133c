// The clock that places the game's tones on the sound device's samples, driven by simulated
// devices (fast, slow, bursty, jittery, stalling) and rendered by the real synthesiser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "hostkit/tone_clock.h"
#include "hostkit/tone_synth.h"

namespace gs {
namespace {

constexpr double kRate = 48000.0;
// The window's figures.
constexpr std::int64_t kLead = 384;
constexpr std::int64_t kMaxLead = 2880;
constexpr std::size_t kBuffer = 480;

struct Device {
  std::string name;
  double speed = 1.0;     // samples it takes per host second, over the nominal rate
  int burst = 1;          // buffers it asks for back to back
  double jitter = 0.0;    // seconds its callbacks wander
  double stallAt = -1.0;  // host second where it stops taking samples for stallFor
  double stallFor = 0.0;
};

// Tests name a device by its name.
void PrintTo(const Device& d, std::ostream* os) {
  *os << d.name;
}

struct Tone {
  float hz;
  double start;
  double seconds;
};

// Race tones: one per frame, about 36 a second, about 260 Hz, now and then a sliver of a gap a
// late frame leaves (bridged), a short pause or a long one (true silence).
std::vector<Tone> raceTones(double seconds) {
  std::vector<Tone> tones;
  double t = 0.3;
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<double>(seed >> 8U) / 16777216.0;
  };
  for (int i = 0; t < seconds; ++i) {
    const double length = i % 3 == 0 ? 0.5 / 18.2 : 0.3 / 18.2 + 0.01 * next();
    tones.push_back({static_cast<float>(230.0 + 60.0 * next()), t, length});
    t += length;
    if (i % 97 == 50) t += 0.0005;
    if (i % 211 == 100) t += 0.005;
    if (i % 3001 == 1500) t += 1.0;
  }
  return tones;
}

struct Placed {
  float hz;
  std::int64_t start, end;
};

struct Heard {
  std::vector<Placed> placed;
  std::int64_t late = 0;           // tones the synthesiser had to move later
  double worstDelaySeconds = 0.0;  // from the call to the tone's first sample, beyond the device
  std::int64_t silentInside = 0;
  std::int64_t shortHalfPeriods = 0;
  std::int64_t noiseInPauses = 0;
  int jumps = 0;
  int jumpsOnceSounding = 0;  // after the first tone was placed
};

// Plays the tones through the clock and the synthesiser on the device, and checks the output as
// it streams out: inside a run of tones that follow each other no sample is silent and every
// half-period lasts as long as its tone's; between runs, silence is exactly zero.
Heard play(const Device& d, const std::vector<Tone>& tones) {
  ToneSynth synth(kRate);
  ToneClock clock(kRate, kLead, kMaxLead);
  Heard run;
  const double lastSecond = tones.back().start + tones.back().seconds + 0.5;
  clock.observe(0.0, synth.earliestStart());

  std::vector<float> buffer(kBuffer);
  std::size_t checked = 0;  // the next placed tone not yet fully behind the output
  std::int64_t sample = 0;
  float previous = 0.0F;
  double lastCrossing = -1.0;
  double lastCrossingHalfPeriod = 0.0;
  // After a jump the queued tones moved or went, as the synthesiser saw fit: not checked.
  std::int64_t uncheckedUntil = 0;
  const auto check = [&](float v, std::int64_t n) {
    if (n < uncheckedUntil) {
      previous = v;
      lastCrossing = -1.0;
      return;
    }
    // The placed tone n belongs to, or the gap before it.
    while (checked < run.placed.size() && run.placed[checked].end <= n) ++checked;
    const auto x = static_cast<double>(n);
    if (checked == run.placed.size() || run.placed[checked].start > n) {
      // Silence, away from the edges' band-limited tails.
      const bool afterEnd =
          checked == 0 || n >= run.placed[checked - 1].end + ToneSynth::kStepHalfWidth;
      const bool beforeStart =
          checked == run.placed.size() || n < run.placed[checked].start - ToneSynth::kStepHalfWidth;
      if (afterEnd && beforeStart && v != 0.0F) ++run.noiseInPauses;
      lastCrossing = -1.0;
    } else {
      // Inside a run: where it began and where it ends the edges ring.
      std::size_t first = checked;
      while (first > 0 && run.placed[first - 1].end == run.placed[first].start) --first;
      std::size_t last = checked;
      while (last + 1 < run.placed.size() && run.placed[last + 1].start == run.placed[last].end)
        ++last;
      const bool clear = n >= run.placed[first].start + ToneSynth::kStepHalfWidth &&
                         n < run.placed[last].end - ToneSynth::kStepHalfWidth;
      if (clear && v == 0.0F) ++run.silentInside;
      if (clear && (previous < 0.0F) != (v < 0.0F)) {
        const double at = x - 1.0 + static_cast<double>(previous / (previous - v));
        if (lastCrossing >= 0.0 && at - lastCrossing < lastCrossingHalfPeriod - 0.1)
          ++run.shortHalfPeriods;
        lastCrossing = at;
        // Sample n covers n - 1/2 to n + 1/2: the crossing may still lie in the tone before.
        const std::size_t in =
            at < static_cast<double>(run.placed[checked].start) - 0.5 ? checked - 1 : checked;
        lastCrossingHalfPeriod = kRate / (2.0 * static_cast<double>(run.placed[in].hz));
      }
      if (!clear) lastCrossing = -1.0;
    }
    previous = v;
  };

  std::size_t nextTone = 0;
  std::int64_t group = 0;
  double lastCallback = 0.0;
  double stalled = 0.0;
  std::uint32_t seed = 99;
  for (;;) {
    // The device asks for its next group of buffers when it has played what it had.
    double callback = static_cast<double>(group * d.burst * static_cast<std::int64_t>(kBuffer)) /
                          (kRate * d.speed) +
                      stalled;
    seed = seed * 1664525U + 1013904223U;
    callback += d.jitter * static_cast<double>(seed >> 8U) / 16777216.0;
    if (d.stallAt >= 0.0 && stalled == 0.0 && callback >= d.stallAt) {
      stalled = d.stallFor;
      callback += stalled;
    }
    // The game asks for each tone when it is due, a little late now and then.
    while (nextTone < tones.size()) {
      const Tone& t = tones[nextTone];
      const double call = t.start + (nextTone % 7 == 3 ? 0.001 : 0.0001);
      if (call > callback) break;
      const ToneClock::Span s = clock.place(t.start, t.start + t.seconds,
                                            std::max(synth.earliestStart(), synth.queuedEnd()));
      const std::int64_t used = synth.schedule(t.hz, s.start, s.end);
      if (used != s.start) ++run.late;
      // What the device holds already is its own latency, not ours: ours is how far the tone
      // lies past the device's last buffer, as that buffer's time has moved on to the call.
      run.worstDelaySeconds = std::max(
          run.worstDelaySeconds,
          static_cast<double>(used - synth.earliestStart()) / kRate - (call - lastCallback));
      if (run.placed.empty()) run.jumpsOnceSounding = -clock.jumps();
      run.placed.push_back({t.hz, used, used + (s.end - s.start)});
      ++nextTone;
    }
    if (callback > lastSecond) break;
    lastCallback = callback;
    for (int b = 0; b < d.burst; ++b) {
      synth.render(buffer);
      for (const float v : buffer) check(v, sample++);
      const std::int64_t jump = clock.observe(callback + 1e-5 * b, synth.earliestStart());
      if (jump != 0) {
        const std::int64_t behind = synth.position();
        synth.shiftQueued(jump);
        std::erase_if(run.placed, [&](const Placed& p) { return p.end > behind; });
        uncheckedUntil = synth.queuedEnd() + ToneSynth::kStepHalfWidth;
        // What the device left waiting during a stall is not a delay of ours.
        run.worstDelaySeconds = 0.0;
      }
    }
    ++group;
  }
  run.jumps = clock.jumps();
  run.jumpsOnceSounding += clock.jumps();
  return run;
}

// Ten minutes of race on each device: a case of its own each, so CTest runs them side by side.
class TenMinutesOfRace : public ::testing::TestWithParam<Device> {};

TEST_P(TenMinutesOfRace, OnADriftingDeviceGiveAnUnbrokenNote) {
  const std::vector<Tone> tones = raceTones(600.0);
  const Device& d = GetParam();
  const Heard r = play(d, tones);
  EXPECT_EQ(r.placed.size(), tones.size());
  EXPECT_EQ(r.silentInside, 0);
  EXPECT_EQ(r.shortHalfPeriods, 0);
  EXPECT_EQ(r.noiseInPauses, 0);
  EXPECT_EQ(r.late, 0);
  // Set as the device opens and takes its first buffers, and followed smoothly from there.
  EXPECT_EQ(r.jumpsOnceSounding, 0);
  // A tone starts within a few milliseconds of the call: the lead, the rest of a burst, the
  // callbacks' wander, 2 ms.
  EXPECT_LE(r.worstDelaySeconds,
            static_cast<double>(kLead + (d.burst - 1) * static_cast<int>(kBuffer)) / kRate +
                d.jitter + 0.002);
}

INSTANTIATE_TEST_SUITE_P(ToneClock, TenMinutesOfRace,
                         ::testing::Values(Device{"steady", 1.0, 1, 0.0},
                                           Device{"fast", 1.001, 1, 0.002},
                                           Device{"slow", 0.999, 1, 0.002},
                                           // A sound server that takes three buffers at a time, and
                                           // runs off the host's clock.
                                           Device{"fastInBursts", 1.001, 3, 0.003},
                                           Device{"slowInBursts", 0.999, 3, 0.003}),
                         [](const ::testing::TestParamInfo<Device>& info) {
                           return info.param.name;
                         });

TEST(ToneClock, BackToBackTonesLieBackToBackAndAPauseStaysAPause) {
  ToneClock clock(kRate, kLead, kMaxLead);
  clock.observe(1.0, 1000);
  const ToneClock::Span a = clock.place(1.0, 1.0275, 0);
  EXPECT_EQ(a.start, 1000 + kLead);
  EXPECT_EQ(a.end, a.start + 1320);
  // Straight after it, and after a sliver a late frame left: on the grid, with the same gap.
  const ToneClock::Span b = clock.place(1.0275, 1.044, 0);
  EXPECT_EQ(b.start, a.end);
  const ToneClock::Span c = clock.place(1.0445, 1.06, 0);
  EXPECT_EQ(c.start, b.end + 24);
  // Past the bridge it is a pause, placed by the clock.
  const ToneClock::Span p = clock.place(1.07, 1.08, 0);
  EXPECT_EQ(p.start, clock.sampleAt(1.07));
  EXPECT_GT(p.start, c.end + 96);
  // A tone asked for before the last one ends waits for it; one placed where the device has
  // already been moves later whole.
  const ToneClock::Span w = clock.place(1.0799, 1.09, 0);
  EXPECT_GE(w.start, p.end);
  const ToneClock::Span l = clock.place(1.2, 1.21, clock.sampleAt(1.2) + 100);
  EXPECT_EQ(l.start, clock.sampleAt(1.2) + 100);
  EXPECT_EQ(l.end - l.start, 480);
}

TEST(ToneClock, AStalledDeviceCatchesUpWithoutPlayingStaleTones) {
  // The device takes one buffer and then nothing for two seconds (a sound server starting up),
  // while the title's tones go on being asked for.
  const std::vector<Tone> tones = raceTones(30.0);
  const Heard r = play({"stalls 2 s", 1.0, 1, 0.0, 0.5, 2.0}, tones);
  // Back from the stall, and only there.
  EXPECT_EQ(r.jumpsOnceSounding, 1);
  EXPECT_EQ(r.noiseInPauses, 0);
  // The tones of the stall are dropped, the rest played on time: nothing waits for stale ones.
  EXPECT_EQ(r.late, 0);
  // The lead, and at most the buffer the device took on its return.
  EXPECT_LE(r.worstDelaySeconds, static_cast<double>(kLead + kBuffer) / kRate + 0.002);
  EXPECT_EQ(r.silentInside, 0);
  EXPECT_EQ(r.shortHalfPeriods, 0);
}

TEST(ToneClock, FollowsTheDeviceWithoutEverSchedulingIntoThePast) {
  constexpr std::int64_t kCallback = 512;
  struct Case {
    const char* name;
    double deviceSpeed;  // device samples per host sample
    double jitterSeconds;
    int jumpsAtMost;
  };
  const std::vector<Case> cases = {
      {"steady device, jittery callbacks", 1.0, 0.004, 1},
      {"device 100 ppm fast", 1.0001, 0.002, 1},
      {"device 100 ppm slow", 0.9999, 0.002, 1},
      {"device 1% fast", 1.01, 0.0, 40},
      {"device 1% slow", 0.99, 0.0, 40},
      // A wildly wrong one still never plays a tone in the past.
      {"device 7% fast", 1.07, 0.0, 20000},
      {"device 7% slow", 0.93, 0.0, 20000},
  };
  for (const Case& c : cases) {
    ToneClock clock(kRate, kLead, kMaxLead);
    std::int64_t earliest = 17;
    // Ten minutes of 512-sample callbacks.
    for (int k = 0; k < 56250; ++k) {
      const double ideal = static_cast<double>(k) * kCallback / (kRate * c.deviceSpeed);
      const double t = ideal + c.jitterSeconds * std::sin(k * 0.7);
      clock.observe(t, earliest);
      const std::int64_t at = clock.sampleAt(t);
      ASSERT_GE(at, earliest) << c.name << " at callback " << k;
      ASSERT_LE(at, earliest + kMaxLead) << c.name << " at callback " << k;
      earliest += kCallback;
    }
    EXPECT_LE(clock.jumps(), c.jumpsAtMost) << c.name;
  }
}

}  // namespace
}  // namespace gs
