// What a present costs the real host on the CPU: the palette lookup of a whole page into window
// pixels, and the sharp whole-factor blow-up for a full-HD window (the step the renderer
// otherwise does on the GPU before its linear filter).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_rig.h"
#include "platform/page_pixels.h"
#include "platform/view_layout.h"

namespace gs::bench {
namespace {

// A race picture, so the lookup sees the game's own mix of colours.
Page racePage(Palette& palette) {
  BenchGame game;
  game.race = busyRace(game.settings);
  advanceRace(game.g);
  drawRoad(game.g);
  steerAndDrawOpponents(game.g);
  drawSceneryAndPlayerCar(game.g);
  drawHud(game.g);
  palette = game.dos.display().shownPalette();
  return game.dos.display().drawingPage();
}

void BM_PresentPaletteToArgb(benchmark::State& state) {
  Palette palette{};
  const Page page = racePage(palette);
  std::vector<std::uint32_t> pixels(kPageSize);
  for (auto _ : state) {
    pageToArgb(page, palette, pixels.data(), kScreenWidth);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPageSize * 4);
}
BENCHMARK(BM_PresentPaletteToArgb)->Unit(benchmark::kMicrosecond);

void BM_PresentSharpScale1080p(benchmark::State& state) {
  Palette palette{};
  const Page page = racePage(palette);
  std::vector<std::uint32_t> pixels(kPageSize);
  pageToArgb(page, palette, pixels.data(), kScreenWidth);
  const ViewLayout v = layoutView(1920, 1080);
  std::vector<std::uint32_t> sharp(static_cast<std::size_t>(kPageSize * v.scaleX * v.scaleY));
  for (auto _ : state) {
    scaleWhole(pixels.data(), kScreenWidth, kScreenHeight, v.scaleX, v.scaleY, sharp.data());
    benchmark::DoNotOptimize(sharp.data());
    benchmark::ClobberMemory();
  }
  state.counters["scale_x"] = v.scaleX;
  state.counters["scale_y"] = v.scaleY;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sharp.size() * 4));
}
BENCHMARK(BM_PresentSharpScale1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gs::bench
