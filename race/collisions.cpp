#include <array>
#include <utility>

#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_loop.h"
#include "race/race_state.h"

namespace gs {

namespace {

// The obstacle reaches the player's car only inside this band of its top edge.
constexpr float kObstacleHitTopY = 120.0F;
constexpr float kObstacleHitBottomY = 196.0F;
// The player's car: middle row and first row below it.
constexpr float kPlayerMiddleY = 153.0F;
constexpr float kPlayerBelowY = 166.0F;
constexpr float kPush = 5.0F;
constexpr float kContactDamage = 2.0F;
constexpr float kObstacleSlowdown = 5.0F;

constexpr float kHitHz = 400.0F;
constexpr float kHitTicks = 0.5F;
constexpr float kBumpHz = 600.0F;
constexpr float kBumpTicks = 0.3F;

// Front car j, rear car k.
constexpr std::array<std::pair<int, int>, 6> kOpponentPairs{
    {{1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 2}, {3, 1}}};

constexpr float kCrashCentreY = 148.0F;
constexpr float kCrashRedColor = 12.0F;
constexpr float kCrashYellowColor = 14.0F;

void hitObstacle(RaceContext& g) {
  RaceState& race = g.race;
  if (race.obstacleY > kObstacleHitTopY && race.obstacleY < kObstacleHitBottomY &&
      race.playerX + kCarWidth > race.obstacleX && race.obstacleX + kObstacleWidth > race.playerX) {
    // Squared, so reversing into it hurts as much as driving into it.
    race.body = race.body - race.speed * race.speed;
    race.speed = race.speed - kObstacleSlowdown;
    g.dos.sound(kHitHz, kHitTicks);
  }
}

bool touchesPlayer(const RaceState& race, int k) {
  return race.playerX + kCarWidth > race.opponentX[k] &&
         race.opponentX[k] + kCarWidth > race.playerX &&
         race.opponentY[k] + kCarHeight > kPlayerTopY && race.opponentY[k] < kPlayerBelowY;
}

// One contact: the player pushed by playerStep, the opponent the other way, speed by speedStep.
void contact(RaceContext& g, int k, float playerStep, float speedStep) {
  RaceState& race = g.race;
  race.body = race.body - kContactDamage;
  race.playerX = race.playerX + playerStep;
  race.opponentX[k] = race.opponentX[k] - playerStep;
  race.speed = race.speed + speedStep;
  g.dos.sound(kHitHz, kHitTicks);
}

void bumpOpponent(RaceContext& g, int k) {
  RaceState& race = g.race;
  // The second test of each row sees the first one's push; only a car at least 4 pixels to the
  // player's right comes out of it pushed apart, the rest are charged twice and stay put.
  if (touchesPlayer(race, k) && race.opponentY[k] < kPlayerMiddleY &&
      race.playerX + 26.0F > race.opponentX[k] + 5.0F)
    contact(g, k, -kPush, -1.0F);
  if (touchesPlayer(race, k) && race.opponentY[k] < kPlayerMiddleY &&
      race.playerX + 2.0F < race.opponentX[k] + 26.0F)
    contact(g, k, kPush, -1.0F);
  // From behind: a shove forward.
  if (touchesPlayer(race, k) && race.opponentY[k] > kPlayerMiddleY &&
      race.playerX + 26.0F > race.opponentX[k] + 5.0F)
    contact(g, k, -kPush, 1.0F);
  if (touchesPlayer(race, k) && race.opponentY[k] > kPlayerMiddleY &&
      race.playerX + 2.0F < race.opponentX[k] + 26.0F)
    contact(g, k, kPush, 1.0F);
}

void bumpOpponentPairs(RaceContext& g) {
  RaceState& race = g.race;
  for (const auto& [j, k] : kOpponentPairs) {
    if (race.opponentX[k] + kCarWidth > race.opponentX[j] &&
        race.opponentX[j] + kCarWidth > race.opponentX[k] &&
        race.opponentY[j] + kCarHeight > race.opponentY[k] &&
        race.opponentY[k] > race.opponentY[j]) {
      race.opponentSpeed[k] = 0.0F;
      g.dos.sound(kBumpHz, kBumpTicks);
    }
  }
}

}  // namespace

std::optional<FrameEnd> resolveCollisions(RaceContext& g) {
  hitObstacle(g);
  for (int k = 1; k <= 3; ++k) bumpOpponent(g, k);
  bumpOpponentPairs(g);
  const float body = g.race.body;
  if (body == 0.0F || body < 0.0F) return FrameEnd::Crash;
  return std::nullopt;
}

void playCrash(RaceContext& g) {
  Services& dos = g.dos;
  const RaceState& race = g.race;
  // One red ring per tick, each shown with its rising tone.
  for (float r = 1.0F; r <= 15.0F; r = r + 1.0F) {
    dos.drawCircle(race.playerX + 7.0F, kCrashCentreY, r, kCrashRedColor);
    dos.sound(150.0F * r + 30.0F, 1.0F);
    dos.copyPage();
  }
  for (float f = 1800.0F; f >= 50.0F; f = f - 250.0F) dos.sound(f, 1.0F);
  // The yellow burst covers the red rings and shows all at once.
  for (float r = 1.0F; r <= 18.0F; r = r + 1.0F)
    dos.drawCircle(race.playerX + 7.0F, kCrashCentreY, r, kCrashYellowColor);
  dos.copyPage();
  dos.sleepSeconds(1.0F);
}

}  // namespace gs
