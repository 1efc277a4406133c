// The whole game on the simulated host, played by fuzzer-chosen key presses at fuzzer-chosen
// times: title, menus, Setup and Garage entries, races, end screens. After every race frame the
// race values must still be sane, and the pages must hold nothing but attributes.
//
// Input: two bytes of time of day (the random seed), then pairs of bytes, each a pause and a
// key. A key byte from 0xF8 up presses nothing but hands the wheel to an autopilot for 5 to 40
// seconds, which keeps to full speed and steers round the obstacles, so a few bytes can carry
// a race to its finish. The run stops a few virtual seconds after the last key, and never runs
// past kMaxSeconds of virtual time, so every input finishes quickly.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/game_flow.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_target.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "race/race_state.h"

namespace {

using gs::fuzz::check;

constexpr double kMaxSeconds = 60.0;
constexpr double kSecondsAfterLastKey = 8.0;

// The keys that mean something somewhere, and a few that mean nothing.
constexpr std::array<gs::KeyPress, 32> kKeys{{
    {0, gs::kScanUp},
    {0, gs::kScanLeft},
    {0, gs::kScanRight},
    {0, gs::kScanDown},  // arrows
    {0, gs::kScanUp},
    {0, gs::kScanUp},
    {0, gs::kScanLeft},
    {0, gs::kScanRight},  // and more
    {'x', 0},
    {'z', 0},
    {27, 0},  // sharp steering, Esc
    {'n', 0},
    {'s', 0},
    {'g', 0},
    {'e', 0},
    {'r', 0},
    {'m', 0},
    {'0', 0},
    {'1', 0},
    {'2', 0},
    {'3', 0},
    {'5', 0},
    {'8', 0},
    {'9', 0},
    {'.', 0},
    {'-', 0},
    {'E', 0},
    {13, 0},
    {8, 0},  // point, sign, exponent, Enter, Backspace
    {' ', 0},
    {'N', 0},
    {0, 59},  // a blank, a capital, F1
}};

constexpr std::uint8_t kFirstAutopilot = 0xF8;

gs::KeyPress keyFrom(std::uint8_t b) {
  if (b < 0xF0) return kKeys[b % kKeys.size()];
  // Now and then any code at all, or an extended key the game does not know.
  return b & 1U ? gs::KeyPress{static_cast<std::uint8_t>(b * 37U), 0}
                : gs::KeyPress{0, static_cast<std::uint8_t>(b * 13U)};
}

// Pauses from nothing (keys typed at once, filling the queue) through a frame or two up to
// half a minute (a race left to run on its own).
double pauseFrom(std::uint8_t b) {
  if (b < 160) return b / 64.0;
  return (b - 160) * 0.3;
}

// Every byte of the page below 16, looked at eight at a time and kept out of the coverage
// counters: it runs after every frame and would otherwise cost more than the frame.
#if defined(__clang__)
__attribute__((no_sanitize("coverage"), noinline))
#endif
bool onlyAttributes(const gs::Page& page) {
  static_assert(gs::kPageSize % sizeof(std::uint64_t) == 0);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < page.size(); i += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, page.data() + i, sizeof word);
    bits |= word;
  }
  return (bits & 0xF0F0F0F0F0F0F0F0ULL) == 0;
}

bool finite(float v) {
  return std::isfinite(v);
}

struct Window {
  double from = 0.0;
  double to = 0.0;
};

class SanityWatcher final : public gs::GameWatcher {
 public:
  SanityWatcher(gs::Services& dos, gs::SimHost& host, std::vector<Window> autopilot)
      : dos_(dos), host_(host), autopilot_(std::move(autopilot)) {}

  void frameEnds(int /*frame*/, const std::string* /*key*/, gs::FrameEnd /*end*/,
                 const gs::RaceState& r, double t) override {
    checkSane(r);
    for (const Window& w : autopilot_)
      if (t >= w.from && t < w.to) drive(r, t);
  }

 private:
  // One press a frame: Up, or a step towards the side of the road the obstacle leaves open.
  void drive(const gs::RaceState& r, double t) {
    const float target = r.obstacleX >= 110.0F ? 90.0F : r.obstacleX + 48.0F;
    gs::KeyPress k{0, gs::kScanUp};
    if (r.speed > 0.0F && r.playerX < target - 6.0F && r.playerX < 220.0F) k.scan = gs::kScanRight;
    if (r.speed > 0.0F && r.playerX > target + 6.0F && r.playerX > 87.0F) k.scan = gs::kScanLeft;
    host_.addKey(t, k);
  }

  void checkSane(const gs::RaceState& r) {
    for (const float v : {r.steering, r.body, r.acceleration, r.position, r.distanceLeft, r.speed,
                          r.playerX, r.playerY, r.bushLeftY, r.bushRightY, r.finishY, r.obstacleX,
                          r.obstacleKind, r.obstacleY})
      check(finite(v), "every race value is a finite number");
    for (int n = 1; n <= 3; ++n)
      check(finite(r.opponentX[n]) && finite(r.opponentY[n]) && finite(r.opponentSpeed[n]),
            "every opponent value is a finite number");
    check(r.position == 1.0F || r.position == 2.0F || r.position == 3.0F || r.position == 4.0F,
          "the position is 1, 2, 3 or 4");
    check(r.playerY == 140.0F, "the player's car stays on its row");
    check(r.obstacleKind >= 0.0F && r.obstacleKind < 20.0F, "the obstacle kind is in [0, 20)");
    const gs::Display& d = dos_.display();
    for (const gs::Page* page : {&d.drawingPage(), &d.visiblePage()})
      check(onlyAttributes(*page), "a page holds only attributes 0..15");
  }

  gs::Services& dos_;
  gs::SimHost& host_;
  std::vector<Window> autopilot_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const double timeOfDay = ((data[0] << 8U) | data[1]) * (86400.0 / 65536.0);
  double t = 0.0;
  std::vector<gs::ScriptedKey> keys;
  std::vector<Window> autopilot;
  for (std::size_t i = 2; i + 1 < size && t < kMaxSeconds; i += 2) {
    t += pauseFrom(data[i]);
    const std::uint8_t k = data[i + 1];
    if (k >= kFirstAutopilot) {
      const double seconds = (k - kFirstAutopilot + 1) * 5.0;
      autopilot.push_back({t, t + seconds});
      t += seconds;
    } else {
      keys.push_back({t, keyFrom(k)});
    }
  }
  gs::SimHost host(timeOfDay, std::min(t + kSecondsAfterLastKey, kMaxSeconds));
  host.addKeys(keys);
  gs::Services dos(host);
  SanityWatcher watcher(dos, host, std::move(autopilot));
  gs::gameFlow(dos, watcher);
  check(host.now() <= kMaxSeconds, "the game stops when the host asks it to");
  return 0;
}
