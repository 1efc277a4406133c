#pragma once
// What the benchmarks share: the game on the simulated host with a clock that never runs out,
// the real sprite bank, and a race at its busiest.

#include <algorithm>
#include <limits>
#include <utility>

#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "race/race_context.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs::bench {

// A host that only keeps the clock: it shows nothing, sounds nothing and has no keys, so a frame
// on it is the game's own work alone.
class ClockOnlyHost final : public Host {
 public:
  double now() override { return now_; }
  double timeOfDayAtStart() override { return 0.0; }
  void waitUntil(double t, bool /*endOnKey*/) override { now_ = std::max(now_, t); }
  bool takeKeyEvent(KeyEvent& /*out*/) override { return false; }
  void present(const Page& /*visible*/, const Palette& /*palette*/) override {}
  void startTone(float /*freqHz*/, double /*startTime*/, double /*durationSeconds*/) override {}
  bool quitRequested() override { return false; }

 private:
  double now_ = 0.0;
};

// The simulated host, whose waits only move the virtual clock, with a clock that never reaches
// its end.
inline SimHost endlessSimHost() {
  return SimHost(0.0, std::numeric_limits<double>::infinity());
}

template <class HostType>
struct GameOn {
  HostType host;
  Services dos{host};
  GameSettings settings;
  RaceState race;
  SpriteBank bank;
  RaceWatcher watcher;
  RaceContext g{dos, settings, race, bank, watcher};

  explicit GameOn(HostType h) : host(std::move(h)) {
    dos.setScreenMode();
    buildSpriteBank(dos, bank);
    dos.setColor(15, 8);
  }
};

struct BenchGame : GameOn<SimHost> {
  BenchGame() : GameOn<SimHost>(endlessSimHost()) {}
};

// The sprite bank as the title builds it, for benchmarks that run races on hosts of their own.
inline SpriteBank builtBank() {
  return BenchGame{}.bank;
}

// The busiest frame the road shows: all three opponents, the obstacle and both bushes on the
// screen, the finish band in view, the player at the car's top speed and the opponents at the
// fastest the hardest difficulty rolls, so every car throws the most dust; nobody touches.
inline RaceState busyRace(GameSettings& settings) {
  settings.difficulty = 8;
  settings.carChoice = 1;
  const CarStats& car = carStats(settings.carChoice);
  RaceState r;
  r.steering = car.steering;
  r.acceleration = car.acceleration;
  r.body = car.body;
  r.position = 2;
  r.distanceLeft = 150;
  r.speed = car.topSpeed;
  r.playerX = 100;
  r.playerY = 140;
  r.bushLeftY = 90;
  r.bushRightY = 150;
  r.opponentX = {0, 95, 200, 150};
  r.opponentY = {0, 20, 60, 100};
  r.opponentSpeed = {0, 12.9F, 12.9F, 12.9F};
  r.finishY = 30;
  r.obstacleX = 180;
  r.obstacleKind = 12;
  r.obstacleY = 70;
  return r;
}

// Steers round the obstacle at full speed, one key a frame, so a race runs to the finish at the
// pace the engine tones set.
class Driver final : public RaceWatcher {
 public:
  explicit Driver(SimHost& host) : host_(&host) {}
  // Drives on another host from now on.
  void drive(SimHost& host) { host_ = &host; }
  void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd end, const RaceState& r,
                 double t) override {
    ++frames;
    if (end != FrameEnd::Next && end != FrameEnd::Leg) return;
    const float target = r.obstacleX >= 110.0F ? 90.0F : r.obstacleX + 48.0F;
    KeyPress k{0, 72};  // Up
    if (r.speed > 0.0F && r.playerX < target - 6.0F && r.playerX < 220.0F) k.scan = 77;
    if (r.speed > 0.0F && r.playerX > target + 6.0F && r.playerX > 87.0F) k.scan = 75;
    host_->addKey(t, k);
  }
  long frames = 0;

 private:
  SimHost* host_;
};

}  // namespace gs::bench
