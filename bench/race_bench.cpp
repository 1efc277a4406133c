// One race frame at its busiest beside the bare memory work of a frame's size, a whole race on
// the simulated host, and the building of the sprite bank.

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

#include "bench/bench_rig.h"
#include "platform/services.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs::bench {
namespace {

// Every stage of one frame in the loop's order, all of them drawing; a frame that found the
// obstacle passed would begin a new leg instead, which the busy frame never does.
void runFrame(RaceContext& g) {
  if (advanceRace(g)) return;
  applyControls(g);
  drawRoad(g);
  steerAndDrawOpponents(g);
  if (advanceScenery(g)) {
    startLeg(g);
    return;
  }
  drawSceneryAndPlayerCar(g);
  playEngineTone(g);
  drawOpponentDust(g);
  if (drawHud(g)) return;
  if (resolveCollisions(g)) return;
  presentFrame(g);
}

template <class Rig>
void raceFrames(benchmark::State& state) {
  // The simulated host records every tone; a fresh one now and then, off the clock, keeps the
  // growing record (and the copying when it grows) out of the figures.
  constexpr int kFramesPerHost = 4096;
  std::optional<Rig> game;
  game.emplace();
  const RaceState busy = busyRace(game->settings);
  int frames = 0;
  for (auto _ : state) {
    if (++frames == kFramesPerHost) {
      state.PauseTiming();
      game.emplace();
      busyRace(game->settings);
      frames = 0;
      state.ResumeTiming();
    }
    game->race = busy;
    runFrame(game->g);
    benchmark::DoNotOptimize(game->dos.display().visiblePage().data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RaceFrame(benchmark::State& state) {
  raceFrames<BenchGame>(state);
}
BENCHMARK(BM_RaceFrame);

// The same frame on a host that keeps no copy of the shown page: the game's work alone.
struct GameOnlyRig : GameOn<ClockOnlyHost> {
  GameOnlyRig() : GameOn<ClockOnlyHost>(ClockOnlyHost{}) {}
};
void BM_RaceFrameGameOnly(benchmark::State& state) {
  raceFrames<GameOnlyRig>(state);
}
BENCHMARK(BM_RaceFrameGameOnly);

// The least a frame can cost: clearing the page twice (grass, then road), scrolling it once (the
// HUD's line end) and copying it to the visible page once.
void BM_FrameBaseline(benchmark::State& state) {
  Page drawing{};
  Page visible{};
  for (auto _ : state) {
    std::memset(drawing.data(), 2, drawing.size());
    std::memset(drawing.data(), 14, drawing.size());
    std::memmove(drawing.data(), drawing.data() + 8 * kScreenWidth,
                 drawing.size() - 8 * kScreenWidth);
    std::memcpy(visible.data(), drawing.data(), visible.size());
    benchmark::DoNotOptimize(drawing.data());
    benchmark::DoNotOptimize(visible.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBaseline);

void BM_WholeRace(benchmark::State& state) {
  const SpriteBank bank = builtBank();
  long frames = 0;
  for (auto _ : state) {
    SimHost host(0.0, std::numeric_limits<double>::infinity());
    Services dos(host);
    dos.setScreenMode();
    GameSettings settings;
    RaceState race;
    Driver driver(host);
    RaceContext g{dos, settings, race, bank, driver};
    const FrameEnd end = startRace(g);
    benchmark::DoNotOptimize(end);
    frames += driver.frames;
  }
  state.counters["frames_per_race"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  // Frames of simulation per second of real time.
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeRace)->Unit(benchmark::kMillisecond);

void BM_BuildSpriteBank(benchmark::State& state) {
  SimHost host(0.0, std::numeric_limits<double>::infinity());
  Services dos(host);
  dos.setScreenMode();
  for (auto _ : state) {
    SpriteBank bank;
    buildSpriteBank(dos, bank);
    benchmark::DoNotOptimize(bank.obstacleImage[4].pixels.data());
  }
}
BENCHMARK(BM_BuildSpriteBank)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gs::bench
