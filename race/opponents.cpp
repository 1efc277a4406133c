#include <array>

#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs {

namespace {

// Each opponent drifts back towards its own column; element 0 is unused like the race arrays.
constexpr std::array<float, 4> kOpponentHomeX{0.0F, 100.0F, 200.0F, 150.0F};

constexpr float kSideStep = 5.0F;
// An obstacle right of this column sends the opponents left of it, one left of it sends them right.
constexpr float kObstacleSideX = 160.0F;
constexpr float kLeftWallX = 75.0F;
constexpr float kRightWallX = 230.0F;
// Beyond these rows the 26-pixel image would leave the screen.
constexpr float kDrawTopY = 0.0F;
constexpr float kDrawBottomY = 174.0F;

float steerOpponent(float x, float homeX, float obstacleX) {
  // Both pulls run every frame, so a car 3 pixels off home steps over and straight back.
  if (x < homeX) x = x + kSideStep;
  if (x > homeX) x = x - kSideStep;

  if (obstacleX > kObstacleSideX) {
    if (x + kCarWidth > obstacleX) x = x - kSideStep;
    if (obstacleX + kObstacleWidth > x) x = x - kSideStep;
  }
  if (obstacleX < kObstacleSideX) {
    if (x + kCarWidth > obstacleX) x = x + kSideStep;
    if (obstacleX + kObstacleWidth > x) x = x + kSideStep;
  }

  if (x > kRightWallX) x = kRightWallX;
  if (x < kLeftWallX) x = kLeftWallX;
  return x;
}

}  // namespace

void steerAndDrawOpponents(RaceContext& g) {
  RaceState& race = g.race;
  for (int n = 1; n <= 3; ++n) {
    race.opponentX[n] = steerOpponent(race.opponentX[n], kOpponentHomeX[n], race.obstacleX);
    if (race.opponentY[n] > kDrawTopY && race.opponentY[n] < kDrawBottomY)
      g.dos.putSprite(race.opponentX[n], race.opponentY[n], g.bank.opponentImage[n],
                      PutMode::Opaque);
  }
}

void drawOpponentDust(RaceContext& g) {
  const RaceState& race = g.race;
  for (int n = 1; n <= 3; ++n) {
    const float limit = race.opponentSpeed[n] * 2.0F;
    // Specks far off the screen still take their random numbers; plot clips them.
    for (float k = 1.0F; k <= limit; k = k + 1.0F) {
      const float dx = g.dos.rnd() * kDustWidth;
      const float dy = g.dos.rnd() * kDustDepth;
      g.dos.plot(race.opponentX[n] + dx, race.opponentY[n] + kDustBelowTop + dy, kDustColor);
    }
  }
}

}  // namespace gs
