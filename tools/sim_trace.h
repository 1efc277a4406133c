#pragma once
// What the simulator records of a run: a JSON Lines trace of screens, keys, tones, page copies
// and race frames, and the pictures shown, one PNG per copied page.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "platform/crc32.h"
#include "platform/sim/sim_host.h"

namespace gs {

// As the trace shows it: 8 lowercase hex digits.
std::string crcHex(std::uint32_t crc);

// Floats with 9 significant digits, enough for every float to read back to the same bits;
// whole values print without a fraction. Non-finite numbers, which JSON lacks, print as null.
std::string formatTraceNumber(double v);
// One value on one line, numbers as above, keys in the order they were added.
std::string traceLine(const nlohmann::ordered_json& event);

nlohmann::ordered_json raceStateJson(const RaceState& race);

struct RecorderOptions {
  std::ostream* trace = nullptr;  // no trace when null
  std::string framesDir;          // no pictures when empty
  int framesEvery = 1;            // keep copies K, 2K, 3K, ...
};

class SimRecorder final : public ServiceWatcher, public GameWatcher {
 public:
  SimRecorder(SimHost& host, RecorderOptions options);

  void keyPolled(const std::string& key, double t) override;
  void toneStarted(float freqHz, float ticks, double t) override;
  void pageCopied(int n, const Page& visible, int bg, double t) override;
  void rndDrawn(float v) override;

  void screenBegins(Screen s, double t) override;
  void raceBegins(const RaceState& race, double t) override;
  void frameEnds(int frame, const std::string* key, FrameEnd end, const RaceState& race,
                 double t) override;

  // Set when a picture could not be written; the run is then stopped.
  const std::string& failure() const { return failure_; }

 private:
  void write(const nlohmann::ordered_json& event);
  nlohmann::ordered_json takeRnd();

  SimHost& host_;
  RecorderOptions options_;
  std::vector<float> rnd_;
  std::string failure_;
};

}  // namespace gs
