// What a present costs the real host on the CPU: the palette lookup of a whole page into window
// pixels, and the sharp picture for a full-HD screen scaled on the CPU in one pass (what the
// host does when its only rasteriser is the CPU; a GPU does it in two).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_rig.h"
#include "hostkit/page_pixels.h"
#include "hostkit/view_layout.h"
#include "platform/services.h"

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

// The race's picture scaled on the CPU into a full-HD screen where the layout puts it.
void presentOnFullHd(benchmark::State& state, const ViewLayout& v) {
  Palette palette{};
  const Page page = racePage(palette);
  std::vector<std::uint32_t> pixels(kPageSize);
  pageToArgb(page, palette, pixels.data(), kScreenWidth);
  SharpScaler scaler;
  scaler.layout(v.picture.width, v.picture.height, v.scaleX, v.scaleY);
  std::vector<std::uint32_t> window(static_cast<std::size_t>(1920 * 1080));
  std::uint32_t* origin =
      window.data() + static_cast<std::ptrdiff_t>(v.picture.y) * 1920 + v.picture.x;
  for (auto _ : state) {
    scaler.scale(pixels.data(), origin, 1920);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  state.counters["width"] = v.picture.width;
  state.counters["height"] = v.picture.height;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(v.picture.width) *
                          v.picture.height * 4);
}

void BM_PresentSharpPicture1080p(benchmark::State& state) {
  presentOnFullHd(state, layoutView(1920, 1080));
}
BENCHMARK(BM_PresentSharpPicture1080p)->Unit(benchmark::kMicrosecond);

// Each of the player's looks (--scaling, --aspect) on a full-HD screen, scaled on the CPU as
// above: arguments scaling (0 sharp, 1 integer, 2 smooth) and aspect (0 4:3, 1 square).
void BM_PresentLook1080p(benchmark::State& state) {
  const ViewLook look{static_cast<Scaling>(state.range(0)), static_cast<Aspect>(state.range(1))};
  presentOnFullHd(state, layoutView(1920, 1080, 16384, look));
}
BENCHMARK(BM_PresentLook1080p)
    ->ArgNames({"scaling", "aspect"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gs::bench
