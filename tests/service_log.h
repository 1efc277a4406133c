#pragma once
// A record of what the services did for the tests' rigs: every tone started, every page copied
// and every random number drawn, with their virtual times and their order.

#include <string>
#include <vector>

#include "platform/services.h"

namespace gs {

// A tone as heard, without its time, so a test can compare whole runs of tones.
struct Tone {
  float freqHz = 0.0F;
  float ticks = 0.0F;
  friend bool operator==(const Tone&, const Tone&) = default;
};

struct ToneSeen {
  float freqHz = 0.0F;
  float ticks = 0.0F;
  double start = 0.0;
};

struct CopySeen {
  Page page{};
  double t = 0.0;
};

class ServiceLog final : public ServiceWatcher {
 public:
  void toneStarted(float freqHz, float ticks, double t) override {
    tones.push_back({freqHz, ticks, t});
    events += 't';
  }
  void pageCopied(int /*n*/, const Page& visible, int /*bg*/, double t) override {
    copies.push_back({visible, t});
    events += 'c';
  }
  void rndDrawn(float v) override { rnd.push_back(v); }

  std::vector<Tone> heard() const {
    std::vector<Tone> v;
    for (const ToneSeen& t : tones) v.push_back({t.freqHz, t.ticks});
    return v;
  }
  int rndCount() const { return static_cast<int>(rnd.size()); }
  double lastCopySeconds() const { return copies.empty() ? 0.0 : copies.back().t; }

  std::vector<ToneSeen> tones;
  std::vector<CopySeen> copies;
  std::vector<float> rnd;
  // 't' for every tone and 'c' for every page copy, in the order they happened.
  std::string events;
};

}  // namespace gs
