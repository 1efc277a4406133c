#include "race/race_loop.h"

#include <cmath>

namespace gs {

namespace {

constexpr float kRoadLeftX = 70.0F;
constexpr float kRoadRightX = 250.0F;
constexpr float kEdgeColor = 8.0F;

// The finish band: drawn at the top of the road once this close, and scrolling with the road
// from kFinishScrollMetres on.
constexpr float kFinishShowMetres = 157.0F;
constexpr float kFinishScrollMetres = 150.0F;
constexpr float kFinishBandHeight = 32.0F;
constexpr float kFinishBandColor = 8.0F;

// The steering rules test the car's place before the step, so one step may carry it past these.
constexpr float kSteerRightLimitX = 220.0F;
constexpr float kSteerLeftLimitX = 87.0F;

constexpr float kBrakeHz = 600.0F;
constexpr float kBrakeTicks = 0.2F;

}  // namespace

Screen runRaceLoop(Game& g) {
  RaceState& race = g.race;
  const auto frameEnds = [&g](int n, const std::string* key, FrameEnd end) {
    g.watcher.frameEnds(n, key, end, g.race, g.dos.host().now());
  };
  for (int n = 1;; ++n) {
    if (advanceRace(g)) {
      frameEnds(n, nullptr, FrameEnd::Finished);
      return Screen::Finished;
    }
    applyControls(g);
    drawRoad(g);
    steerAndDrawOpponents(g);
    if (!advanceScenery(g)) {
      // The obstacle has passed: this frame is dropped unseen, and its key with it.
      startLeg(g);
      frameEnds(n, &race.raceKey, FrameEnd::Leg);
      continue;
    }
    drawSceneryAndPlayerCar(g);
    playEngineTone(g);
    drawOpponentDust(g);
    if (!drawHud(g)) {
      frameEnds(n, &race.raceKey, FrameEnd::Finished);
      return Screen::Finished;
    }
    if (!resolveCollisions(g)) {
      // The wreck wins over an Esc read in the same frame.
      playCrash(g);
      frameEnds(n, &race.raceKey, FrameEnd::Crash);
      return Screen::GameOver;
    }
    if (presentFrame(g)) {
      frameEnds(n, &race.raceKey, FrameEnd::Esc);
      return Screen::GameOver;
    }
    frameEnds(n, &race.raceKey, FrameEnd::Next);
  }
}

bool advanceRace(Game& g) {
  RaceState& race = g.race;
  const float difficulty = g.settings.difficulty;
  // Only an opponent stopped in a collision is ever below the difficulty: it picks up again.
  for (int n = 1; n <= 3; ++n) {
    if (race.opponentSpeed[n] < difficulty) race.opponentSpeed[n] = race.opponentSpeed[n] + 3.0F;
  }
  for (int n = 1; n <= 3; ++n)
    race.opponentY[n] = race.opponentY[n] - race.opponentSpeed[n] + race.speed;
  race.distanceLeft = race.distanceLeft - race.speed;
  if (race.distanceLeft < kFinishScrollMetres) race.finishY = race.finishY + race.speed;
  return race.distanceLeft < 0.0F;
}

void applyControls(Game& g) {
  RaceState& race = g.race;
  race.raceKey = g.dos.pollKey();
  const std::string& key = race.raceKey;

  // A car that stands or reverses cannot steer.
  if (key == kKeyRight && race.speed > 0.0F && race.playerX < kSteerRightLimitX)
    race.playerX = race.playerX + 2.0F * race.steering + race.speed / 2.0F;
  if (key == kKeyLeft && race.speed > 0.0F && race.playerX > kSteerLeftLimitX)
    race.playerX = race.playerX - 2.0F * race.steering - race.speed / 2.0F;
  if (key == "x" && race.speed > 0.0F && race.playerX < kSteerRightLimitX)
    race.playerX = race.playerX + 3.0F * race.steering + race.speed;
  if (key == "z" && race.speed > 0.0F && race.playerX > kSteerLeftLimitX)
    race.playerX = race.playerX - 3.0F * race.steering - race.speed;

  // No bounds here: the floor and the car's cap come later in the frame, in advanceScenery.
  if (key == kKeyUp) race.speed = race.speed + race.acceleration;
  if (key == kKeyDown) race.speed = race.speed - 1.0F;

  if (race.speed > 0.0F && key == kKeyDown) g.dos.sound(kBrakeHz, kBrakeTicks);
}

void drawRoad(Game& g) {
  Services& dos = g.dos;
  const RaceState& race = g.race;
  dos.waitVerticalRetrace();
  dos.fillBox(0, 0, 320, 200, std::nearbyint(g.settings.grassColor));
  dos.fillBox(kRoadLeftX, 0, kRoadRightX, 200, std::nearbyint(g.settings.roadColor));
  dos.drawLine(kRoadLeftX, 0, kRoadLeftX, 200, kEdgeColor);
  dos.drawLine(kRoadRightX, 0, kRoadRightX, 200, kEdgeColor);
  if (race.distanceLeft < kFinishShowMetres) {
    // Reversing back over the scroll mark and crossing it again pushes the band further than the
    // distance alone would, even off the bottom of the screen. putSprite clips, and so does
    // fillBox, so the band then slides off the road by its visible part instead of vanishing
    // from one frame to the next.
    dos.fillBox(kRoadLeftX, race.finishY, kRoadRightX, race.finishY + kFinishBandHeight,
                kFinishBandColor);
    dos.putSprite(kRoadLeftX, race.finishY, g.bank.finishBanner, PutMode::Xor);
  }
}

bool presentFrame(Game& g) {
  g.dos.copyPage();
  return g.race.raceKey == kKeyEsc;
}

}  // namespace gs
