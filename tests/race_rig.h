#pragma once
// A race on the simulated host for the tests of the race: the services with a record of tones,
// random numbers and page copies, a record of every frame, and a sprite bank of solid test
// images so a pixel tells which image was drawn.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/game_context.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"
#include "tests/service_log.h"

namespace gs::race_rig {

struct FrameSeen {
  int n = 0;
  std::optional<std::string> key;  // empty when the frame ended before a key was read
  FrameEnd end = FrameEnd::Next;
  RaceState state;
  double t = 0.0;
};

// Thrown by the frame log to leave a race after a chosen number of frames.
struct StopRace {};

class FrameLog final : public GameWatcher {
 public:
  void raceBegins(const RaceState& race, double t) override {
    begun = race;
    beginT = t;
    if (onBegin) onBegin(race);
    if (stopAtBegin) throw StopRace{};
  }
  void frameEnds(int n, const std::string* key, FrameEnd end, const RaceState& race,
                 double t) override {
    frames.push_back({n, key ? std::optional<std::string>(*key) : std::nullopt, end, race, t});
    if (onFrame) onFrame(frames.back());
    if (stopAfterFrames > 0 && static_cast<int>(frames.size()) >= stopAfterFrames) throw StopRace{};
  }

  bool stopAtBegin = false;
  int stopAfterFrames = 0;
  std::function<void(const RaceState&)> onBegin;
  std::function<void(const FrameSeen&)> onFrame;
  std::optional<RaceState> begun;
  double beginT = -1.0;
  std::vector<FrameSeen> frames;
};

// Solid images in colours nothing else of the race scene uses, so one pixel names the image.
// The opponents share two colours with the player's cars; no test looks at both at once.
constexpr std::uint8_t kObstacleColors[5] = {0, 1, 4, 5, 9};
constexpr std::uint8_t kCarColors[4] = {0, 12, 13, 15};
constexpr std::uint8_t kOpponentColors[4] = {0, 11, 12, 13};

inline Sprite solid(int w, int h, std::uint8_t c) {
  return Sprite{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), c)};
}

inline SpriteBank testBank() {
  SpriteBank bank;
  for (int k = 1; k <= 4; ++k) bank.obstacleImage[k] = solid(40, 19, kObstacleColors[k]);
  for (int c = 1; c <= 3; ++c) bank.playerCarImage[c] = solid(14, 26, kCarColors[c]);
  for (int n = 1; n <= 3; ++n) bank.opponentImage[n] = solid(14, 26, kOpponentColors[n]);
  // A checker of 0 and 15, like the tiled banner: XOR over the grey band gives 8 and 7.
  bank.finishBanner = solid(181, 33, 0);
  for (int y = 0; y < 33; ++y)
    for (int x = 0; x < 181; ++x)
      bank.finishBanner.pixels[static_cast<std::size_t>(y * 181 + x)] = ((x / 8 + y / 8) % 2) * 15;
  return bank;
}

inline std::uint8_t pixelAt(const Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y * kScreenWidth + x)];
}

struct RaceRig {
  SimHost host;
  ServiceLog log;
  Services dos{host, log};
  GameSettings settings;
  RaceState race;
  SpriteBank bank = testBank();
  FrameLog frames;
  Game game{dos, settings, race, bank, frames};
  RaceContext g = game.raceContext();

  explicit RaceRig(double timeOfDay = 0.0) : host(timeOfDay) { dos.setScreenMode(); }

  // A race in progress on an empty stretch of road: the car's figures, the player where a race
  // starts, the opponents far ahead and too fast to come back, the obstacle at the top.
  void quietRoad(float carChoice = 1.0F) {
    settings.carChoice = carChoice;
    race = RaceState{};
    setStartingValues(race, carChoice);
    race.opponentX = {0, 100, 200, 150};
    race.opponentY = {0, -5000, -6000, -7000};
    race.opponentSpeed = {0, 20, 20, 20};
    race.obstacleX = 180;
    race.obstacleKind = 1;
    race.obstacleY = 0;
  }

  void press(double t, const std::string& key) {
    if (key.size() == 2)
      host.addKey(t, KeyPress{0, static_cast<std::uint8_t>(key[1])});
    else
      host.addKey(t, KeyPress{static_cast<std::uint8_t>(key[0]), 0});
  }

  std::uint8_t drawn(int x, int y) const {
    return dos.display().pixel(Display::kDrawingPage, x, y);
  }
};

// For the tests of one stage of a frame: the quiet road with the opponents standing far up
// it, so they draw no dust and take no random numbers, and a test places only what it needs.
struct StageRig : RaceRig {
  StageRig() {
    quietRoad();
    race.opponentSpeed = {0, 0, 0, 0};
  }
};

inline std::string keyName(const std::string& k) {
  if (k == kKeyUp) return "Up";
  if (k == kKeyDown) return "Down";
  if (k == kKeyLeft) return "Left";
  if (k == kKeyRight) return "Right";
  if (k == kKeyEsc) return "Esc";
  return k;
}

}  // namespace gs::race_rig
