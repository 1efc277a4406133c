#pragma once
// What a run of the game looks like from inside: a JSON Lines trace of screens, keys, tones, page
// copies and race frames, each with the host's time. The simulator and the real game write the
// very same lines, so a player's trace reads like the simulator's.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "platform/crc32.h"

namespace gs {

// As the trace shows it: 8 lowercase hex digits.
std::string crcHex(std::uint32_t crc);

// Floats with 9 significant digits, enough for every float to read back to the same bits;
// whole values print without a fraction. Non-finite numbers, which JSON lacks, print as null.
std::string formatTraceNumber(double v);
// One value on one line, numbers as above, keys in the order they were added.
std::string traceLine(const nlohmann::ordered_json& event);

nlohmann::ordered_json raceStateJson(const RaceState& race);

// Watches the services and the game and writes each event as one line to the stream (nothing
// when it is null).
class TraceWriter : public ServiceWatcher, public GameWatcher {
 public:
  explicit TraceWriter(std::ostream* trace);

  void keyPolled(const std::string& key, double t) override;
  void toneStarted(float freqHz, float ticks, double t) override;
  void pageCopied(int n, const Page& visible, int bg, double t) override;
  void rndDrawn(float v) override;

  void screenBegins(Screen s, double t) override;
  void raceBegins(const RaceState& race, double t) override;
  void frameEnds(int frame, const std::string* key, FrameEnd end, const RaceState& race,
                 double t) override;

 private:
  void write(const nlohmann::ordered_json& event);
  nlohmann::ordered_json takeRnd();

  std::ostream* trace_;
  std::vector<float> rnd_;
};

}  // namespace gs
