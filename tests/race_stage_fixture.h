#pragma once
// A race on the simulated host, for running single frame stages on prepared values.

#include <string>
#include <vector>

#include "app/game_context.h"
#include "platform/sim/sim_host.h"

namespace gs {

struct Tone {
  float freqHz = 0.0F;
  float ticks = 0.0F;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class StageRecorder : public ServiceWatcher {
 public:
  void toneStarted(float freqHz, float ticks, double /*t*/) override {
    tones.push_back({freqHz, ticks});
    events += 't';
  }
  void pageCopied(int /*n*/, const Page& visible, int /*bg*/, double t) override {
    copied.push_back(visible);
    lastCopySeconds = t;
    events += 'c';
  }
  void rndDrawn(float /*v*/) override { ++rndCount; }

  std::vector<Tone> tones;
  std::vector<Page> copied;
  // 't' for every tone and 'c' for every page copy, in the order they happened.
  std::string events;
  double lastCopySeconds = 0.0;
  int rndCount = 0;
};

inline Sprite solidSprite(int width, int height, std::uint8_t color) {
  Sprite s;
  s.width = width;
  s.height = height;
  s.pixels.assign(static_cast<std::size_t>(width * height), color);
  return s;
}

inline std::uint8_t pixelAt(const Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y * kScreenWidth + x)];
}

struct RaceStageFixture {
  RaceStageFixture() {
    // A quiet road: the player's car where a race starts, the opponents far ahead and the
    // obstacle at the top, so a test places only what it needs.
    race.steering = 2;
    race.acceleration = 1;
    race.body = 350;
    race.position = 4;
    race.distanceLeft = 10000;
    race.speed = 0;
    race.playerX = 100;
    race.playerY = 140;
    race.bushLeftY = 90;
    race.bushRightY = 150;
    race.opponentX = {0, 100, 200, 200};
    race.opponentY = {0, -1000, -2000, -3000};
    race.opponentSpeed = {0, 0, 0, 0};
    race.obstacleX = 180;
    race.obstacleKind = 1;
    race.obstacleY = 0;
    // Plain blocks of one colour each, so a test can tell the cars apart on the page.
    for (int n = 1; n <= 3; ++n) {
      bank.opponentImage[n] = solidSprite(14, 26, static_cast<std::uint8_t>(10 + n));
      bank.playerCarImage[n] = solidSprite(14, 26, 9);
    }
    for (int n = 1; n <= 4; ++n) bank.obstacleImage[n] = solidSprite(40, 19, 5);
  }

  SimHost host;
  StageRecorder recorder;
  Services dos{host, recorder};
  GameSettings settings;
  RaceState race;
  SpriteBank bank;
  GameWatcher watcher;
  Game g{dos, settings, race, bank, watcher};
};

}  // namespace gs
