// Ten hours of play on a simulated machine: menus, Setup and Garage entries, races driven with
// random keys, restarts, and random presses everywhere. Every hour of virtual time it reads the
// process's resident memory; the game allocates nothing while a screen runs, so it must stay
// flat. Run by tools/bench soak; usage: gs_soak [hours]

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "app/game_flow.h"
#include "platform/services.h"
#include "race/race_state.h"

namespace gs {
namespace {

// VmRSS and VmHWM of this process, in kB.
struct Memory {
  long rssKb = -1;
  long peakKb = -1;
};

Memory readMemory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") status >> m.rssKb;
    if (key == "VmHWM:") status >> m.peakKb;
  }
  return m;
}

// Chooses the next press and when it comes, from what the screen in front of the player takes.
class Player final : public GameWatcher {
 public:
  void screenBegins(Screen s, double /*t*/) override {
    screen_ = s;
    ++screens[static_cast<std::size_t>(s)];
  }
  void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd end, const RaceState& r,
                 double /*t*/) override {
    race_ = r;
    ++frames;
    ++ends[static_cast<std::size_t>(end)];
  }

  // The pause before the next press, and the press.
  double next(KeyPress& key) {
    const auto pick = [&](int percent) { return static_cast<int>(rng_() % 100) < percent; };
    switch (screen_) {
      case Screen::MainMenu:
        key = pick(70) ? letter('n') : pick(40) ? letter('s') : pick(70) ? letter('g') : noise();
        return 0.3;
      case Screen::Setup:
        key = pick(20)   ? KeyPress{kCodeEnter, 0}
              : pick(70) ? digit()
              : pick(50) ? letter('.')
              : pick(50) ? KeyPress{kCodeBackspace, 0}
                         : letter('-');
        return 0.1;
      case Screen::Garage:
        key = pick(30) ? KeyPress{kCodeEnter, 0}
                       : letter(static_cast<char>('0' + static_cast<int>(rng_() % 5)));
        return 0.1;
      case Screen::RaceStart: {
        // Mostly driving round the obstacle at full speed, otherwise random steering, now and
        // then anything, and very rarely giving up.
        constexpr std::array<std::uint8_t, 6> kScans{72, 72, 72, 75, 77, 80};
        if (pick(96)) {
          const float target = race_.obstacleX >= 110.0F ? 90.0F : race_.obstacleX + 48.0F;
          key = KeyPress{0, 72};
          if (race_.speed > 0.0F && race_.playerX < target - 6.0F) key.scan = 77;
          if (race_.speed > 0.0F && race_.playerX > target + 6.0F) key.scan = 75;
        } else if (pick(5)) {
          key = rng_() % 40 == 0 ? KeyPress{kCodeEsc, 0} : noise();
        } else if (pick(10)) {
          key = letter(pick(50) ? 'x' : 'z');
        } else {
          key = KeyPress{0, kScans[rng_() % kScans.size()]};
        }
        return 0.02 + static_cast<double>(rng_() % 40) / 1000.0;
      }
      case Screen::Finished:
      case Screen::GameOver:
        key = pick(50) ? letter('r') : pick(80) ? letter('m') : noise();
        return 0.5;
      default:
        key = noise();
        return 1.0;
    }
  }

  std::array<long, 8> screens{};
  std::array<long, 5> ends{};
  long frames = 0;

 private:
  static KeyPress letter(char c) { return KeyPress{static_cast<std::uint8_t>(c), 0}; }
  KeyPress digit() { return letter(static_cast<char>('0' + static_cast<int>(rng_() % 10))); }
  // Any press but "e", which would end the session.
  KeyPress noise() {
    if (rng_() % 4 == 0) return KeyPress{0, static_cast<std::uint8_t>(rng_() % 256)};
    auto code = static_cast<std::uint8_t>(1 + rng_() % 255);
    if (code == 'e') code = 'E';
    return KeyPress{code, 0};
  }

  std::mt19937 rng_{20260101};
  Screen screen_ = Screen::Title;
  RaceState race_;
};

// A simulated machine that keeps no record: the clock jumps, presses come from the player one
// at a time, tones go nowhere, the shown page is kept as a real host keeps it. Every hour of
// virtual time it notes the memory in use.
class SoakHost final : public Host {
 public:
  SoakHost(Player& player, double hours) : player_(player), until_(hours * 3600.0) {
    nextKeyTime_ = player_.next(nextKey_);
  }

  double now() override { return now_; }
  double timeOfDayAtStart() override { return 12.0 * 3600.0; }
  void waitUntil(double t, bool endOnKey) override {
    double target = std::min(t, until_);
    if (endOnKey) target = std::min(target, nextKeyTime_);
    advanceTo(target);
  }
  bool takeKeyEvent(KeyEvent& out) override {
    if (nextKeyTime_ > now_) return false;
    out = KeyEvent{nextKeyTime_, KeyEventKind::Press, 0, nextKey_};
    nextKeyTime_ = now_ + player_.next(nextKey_);
    return true;
  }
  void present(const Page& visible, const Palette& palette) override {
    shown_ = visible;
    palette_ = palette;
  }
  void startTone(float /*freqHz*/, double /*startTime*/, double /*durationSeconds*/) override {
    ++tones;
  }
  bool quitRequested() override { return now_ >= until_; }

  long tones = 0;

 private:
  void advanceTo(double t) {
    if (t <= now_) return;
    now_ = t;
    while (now_ >= (hoursReported_ + 1) * 3600.0) {
      ++hoursReported_;
      const Memory m = readMemory();
      std::printf("hour %2d: VmRSS %6ld kB  VmHWM %6ld kB  race frames %9ld  tones %9ld\n",
                  hoursReported_, m.rssKb, m.peakKb, player_.frames, tones);
      std::fflush(stdout);
    }
  }

  Player& player_;
  double until_;
  double now_ = 0.0;
  double nextKeyTime_ = 0.0;
  KeyPress nextKey_;
  int hoursReported_ = 0;
  Page shown_{};
  Palette palette_{};
};

}  // namespace
}  // namespace gs

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(hours > 0.0)) {
    std::fprintf(stderr, "usage: gs_soak [hours]\n");
    return 2;
  }
  gs::Player player;
  gs::SoakHost host(player, hours);
  gs::Services dos(host);
  gs::gameFlow(dos, player);
  const auto& s = player.screens;
  std::printf(
      "%.1f hours: %ld races (%ld finished, %ld crashed, %ld given up), %ld race frames, "
      "%ld Setup and %ld Garage screens, %ld main menus, %ld tones\n",
      hours, s[static_cast<std::size_t>(gs::Screen::RaceStart)],
      player.ends[static_cast<std::size_t>(gs::FrameEnd::Finished)],
      player.ends[static_cast<std::size_t>(gs::FrameEnd::Crash)],
      player.ends[static_cast<std::size_t>(gs::FrameEnd::Esc)], player.frames,
      s[static_cast<std::size_t>(gs::Screen::Setup)],
      s[static_cast<std::size_t>(gs::Screen::Garage)],
      s[static_cast<std::size_t>(gs::Screen::MainMenu)], host.tones);
  return 0;
}
