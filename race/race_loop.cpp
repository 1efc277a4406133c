#include "race/race_loop.h"

#include <cmath>

#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs {

namespace {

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

const char* frameEndName(FrameEnd e) {
  switch (e) {
    case FrameEnd::Next:
      return "next";
    case FrameEnd::Leg:
      return "leg";
    case FrameEnd::Finished:
      return "finished";
    case FrameEnd::Crash:
      return "crash";
    case FrameEnd::Esc:
      return "esc";
  }
  return "?";
}

namespace {

// One frame: the stages in order, up to the first that ends the frame. keyRead tells whether
// applyControls ran.
FrameEnd runFrame(RaceContext& g, bool& keyRead) {
  keyRead = false;
  if (const auto end = advanceRace(g)) return *end;
  applyControls(g);
  keyRead = true;
  drawRoad(g);
  steerAndDrawOpponents(g);
  // The obstacle has passed: this frame is dropped unseen, and its key with it.
  if (const auto end = advanceScenery(g)) return *end;
  drawSceneryAndPlayerCar(g);
  playEngineTone(g);
  drawOpponentDust(g);
  if (const auto end = drawHud(g)) return *end;
  // The wreck wins over an Esc read in the same frame.
  if (const auto end = resolveCollisions(g)) return *end;
  if (const auto end = presentFrame(g)) return *end;
  return FrameEnd::Next;
}

}  // namespace

FrameEnd runRaceLoop(RaceContext& g) {
  for (int n = 1;; ++n) {
    bool keyRead = false;
    const FrameEnd end = runFrame(g, keyRead);
    if (end == FrameEnd::Leg) startLeg(g);
    if (end == FrameEnd::Crash) playCrash(g);
    g.watcher.frameEnds(n, keyRead ? &g.race.raceKey : nullptr, end, g.race, g.dos.host().now());
    if (end != FrameEnd::Next && end != FrameEnd::Leg) return end;
  }
}

std::optional<FrameEnd> advanceRace(RaceContext& g) {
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
  if (race.distanceLeft < 0.0F) return FrameEnd::Finished;
  return std::nullopt;
}

void applyControls(RaceContext& g) {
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

void drawRoad(RaceContext& g) {
  Services& dos = g.dos;
  const RaceState& race = g.race;
  dos.waitVerticalRetrace();
  dos.fillBox(0, 0, 320, 200, std::nearbyint(g.settings.grassColor));
  dos.fillBox(kRoadLeftX, 0, kRoadRightX, 200, std::nearbyint(g.settings.roadColor));
  dos.drawLine(kRoadLeftX, 0, kRoadLeftX, 200, kRoadEdgeColor);
  dos.drawLine(kRoadRightX, 0, kRoadRightX, 200, kRoadEdgeColor);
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

std::optional<FrameEnd> presentFrame(RaceContext& g) {
  g.dos.copyPage();
  if (g.race.raceKey == kKeyEsc) return FrameEnd::Esc;
  return std::nullopt;
}

}  // namespace gs
