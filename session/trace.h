#pragma once
// What a run of the game looks like from inside: a JSON Lines trace of screens, keys, tones, page
// copies and race frames, each with the host's time. The simulator and the real game write the
// very same lines, so a player's trace reads like the simulator's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_context.h"
#include "hostkit/crc32.h"
#include "platform/host.h"
#include "platform/service_watcher.h"
#include "race/race_state.h"

namespace gs {

// As the trace shows it: 8 lowercase hex digits.
std::string crcHex(std::uint32_t crc);
// The CRC-32 of a page (the trace takes one of every page copied).
std::uint32_t pageCrc(const Page& page);

// Floats with 9 significant digits, enough for every float to read back to the same bits;
// whole values print without a fraction. Non-finite numbers, which JSON lacks, print as null.
std::string formatTraceNumber(double v);
// Watches the services and the game and writes each event as one line to the stream (nothing
// when it is null).
//
// In the background mode the page checks and the writing are done by a thread of its own, a
// batch of lines and pages at a time, while the game goes on: a simulated race runs many times
// faster than real time, and the CRC of each page and the gigabytes of a long trace would
// otherwise cost more than the game itself. The stream is the thread's until flush() returns.
class TraceWriter : public ServiceWatcher, public GameWatcher {
 public:
  explicit TraceWriter(std::ostream* trace, bool background = false);
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  // Writes what is left.
  ~TraceWriter() override;

  // Every line so far is in the stream, and the stream is flushed.
  void flush();

  void keyPolled(const std::string& key, double t) override;
  void toneStarted(float freqHz, float ticks, double t) override;
  void pageCopied(int n, const Page& visible, int bg, double t) override;
  void rndDrawn(float v) override;

  void screenBegins(Screen s, double t) override;
  void raceBegins(const RaceState& race, double t) override;
  void frameEnds(int frame, const std::string* key, FrameEnd end, const RaceState& race,
                 double t) override;

 private:
  // Lines, and the pages whose CRCs go into them at the given places.
  struct Batch {
    std::string text;
    std::vector<std::size_t> crcAt;
    std::vector<Page> pages;
    std::size_t pagesUsed = 0;
    bool flush = false;
  };
  struct Background;

  void begin(double t, const char* ev);
  void end();
  void appendRnd();
  // Hands the batch being filled to the thread (waiting for it to finish the one before).
  void submit(bool flushStream);

  std::ostream* trace_;
  std::vector<float> rnd_;
  std::string line_;
  Batch filling_;
  std::unique_ptr<Background> background_;
};

}  // namespace gs
