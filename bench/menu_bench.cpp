// The idle main menu's refresh: the backdrop and the menu's lines drawn again, the key polled
// and the page copied, which finds the picture unchanged. In the browser the page does this
// every refresh with nothing else to do, so its cost is the idle page's.

#include <benchmark/benchmark.h>

#include "app/game_flow.h"
#include "bench/bench_rig.h"
#include "platform/services.h"

namespace gs::bench {
namespace {

void drawMenu(Services& dos) {
  drawMenuBackdrop(dos);
  benchmark::DoNotOptimize(dos.pollKey());
  for (const float row : {8.0F, 14.0F, 15.0F, 16.0F, 17.0F}) {
    dos.locate(row, 13);
    dos.printText(" New race   (N)", true);
  }
}

void BM_MenuRefresh(benchmark::State& state) {
  ClockOnlyHost host;
  Services dos(host);
  dos.setScreenMode();
  dos.setColor(8, 14);
  drawMenu(dos);
  dos.copyPage();
  for (auto _ : state) {
    drawMenu(dos);
    dos.copyPage();
    benchmark::DoNotOptimize(dos.display().visiblePage().data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuRefresh);

// The copy alone, of a page drawn again the same: the whole page compared.
void BM_CopyUnchangedPage(benchmark::State& state) {
  Display d;
  d.setScreenMode();
  d.fillBox(0, 0, 320, 200, 2);
  d.copyPage();
  for (auto _ : state) {
    d.fillBox(0, 0, 320, 200, 2);
    benchmark::DoNotOptimize(d.copyPage());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyUnchangedPage);

}  // namespace
}  // namespace gs::bench
