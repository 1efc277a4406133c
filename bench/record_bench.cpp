// What a recording costs and what a trace costs: the bytes a minute of menu, of race and of a
// run of races takes on a clock like a real machine's, and a whole race with its trace written
// beside one without.

#include <benchmark/benchmark.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "bench/bench_rig.h"
#include "hosts/sim/real_clock_host.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "race/race_state.h"
#include "session/recording_hosts.h"
#include "session/run_session.h"
#include "session/trace.h"
#include "sprites/sprite_bank.h"

namespace gs::bench {
namespace {

RecordingHeader header() {
  return recordingHeader(KeyRepeat{});
}

// A whole session of the game on the simulated machine, recorded on the real-looking clock:
// the recording's bytes a minute of session.
double sessionBytesPerMinute(SimHost& sim) {
  RealClockHost clock(sim);
  StringSink sink;
  RecordingWriter writer(sink, header());
  RecordingHost host(clock, writer);
  Services dos(host);
  gameFlow(dos);
  writer.finish();
  return static_cast<double>(sink.bytes().size()) / sim.now() * 60.0;
}

// The main menu left alone for a minute after the title: the menus' own pace, a picture a
// refresh, and nothing else.
void BM_RecordMenuMinute(benchmark::State& state) {
  double bytesPerMinute = 0.0;
  for (auto _ : state) {
    SimHost sim(0.0, 6.0 + 60.0);
    bytesPerMinute = sessionBytesPerMinute(sim);
  }
  state.counters["bytes_per_minute"] = bytesPerMinute;
}
BENCHMARK(BM_RecordMenuMinute)->Unit(benchmark::kMillisecond);

// A whole race driven round the obstacles, recorded on the real-looking clock.
void BM_RecordRace(benchmark::State& state) {
  const SpriteBank bank = builtBank();
  double bytesPerMinute = 0.0;
  for (auto _ : state) {
    SimHost sim(0.0, std::numeric_limits<double>::infinity());
    RealClockHost clock(sim);
    StringSink sink;
    RecordingWriter writer(sink, header());
    RecordingHost host(clock, writer);
    Services dos(host);
    dos.setScreenMode();
    GameSettings settings;
    RaceState race;
    Driver driver(sim);
    RaceContext g{dos, settings, race, bank, driver};
    const double start = sim.now();
    benchmark::DoNotOptimize(startRace(g));
    writer.finish();
    bytesPerMinute = static_cast<double>(sink.bytes().size()) / (sim.now() - start) * 60.0;
  }
  state.counters["bytes_per_minute"] = bytesPerMinute;
}
BENCHMARK(BM_RecordRace)->Unit(benchmark::kMillisecond);

// Four races driven at full speed round the obstacles from the main menu, each with its finish
// screens, as the keys of a session script: what a player's evening of racing costs a minute.
void BM_RecordRacesAndFinishScreens(benchmark::State& state) {
  std::string script;
  for (int lap = 0; lap < 4; ++lap) {
    const double t0 = 6 + lap * 40.0;
    script += std::to_string(t0) + " n\n" + std::to_string(t0 + 3.6) + " hold up 30\n";
  }
  std::istringstream in(script);
  const KeyScript keys = parseKeyScript(in);
  double bytesPerMinute = 0.0;
  for (auto _ : state) {
    SimHost sim(0.0, 160.0);
    sim.addKeyEvents(keys.keys);
    bytesPerMinute = sessionBytesPerMinute(sim);
  }
  state.counters["bytes_per_minute"] = bytesPerMinute;
}
BENCHMARK(BM_RecordRacesAndFinishScreens)->Unit(benchmark::kMillisecond);

// The race driver, with the trace of every frame written as it goes.
class TracedDriver final : public TraceWriter {
 public:
  TracedDriver(SimHost& host, std::ostream* out, bool background)
      : TraceWriter(out, background), driver(host) {}
  void frameEnds(int frame, const std::string* key, FrameEnd end, const RaceState& race,
                 double t) override {
    TraceWriter::frameEnds(frame, key, end, race, t);
    driver.frameEnds(frame, key, end, race, t);
  }
  Driver driver;
};

// BM_WholeRace with the trace written to /dev/null through a large buffer, as the simulator
// writes it: argument 0 formats and checks each page on the game's thread, 1 in the background.
// The file system's own share (the kernel copying the bytes) is left out.
void BM_WholeRaceTraced(benchmark::State& state) {
  const SpriteBank bank = builtBank();
  std::vector<char> buffer(std::size_t{1} << 20U);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.open("/dev/null", std::ios::binary);
  // One writer for all the races, as the simulator has one for its run.
  SimHost first(0.0, std::numeric_limits<double>::infinity());
  TracedDriver traced(first, &out, state.range(0) != 0);
  long frames = 0;
  for (auto _ : state) {
    SimHost host(0.0, std::numeric_limits<double>::infinity());
    traced.driver.drive(host);
    Services dos(host, traced);
    dos.setScreenMode();
    GameSettings settings;
    RaceState race;
    RaceContext g{dos, settings, race, bank, traced};
    benchmark::DoNotOptimize(startRace(g));
    traced.flush();
  }
  frames = traced.driver.frames;
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeRaceTraced)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gs::bench
