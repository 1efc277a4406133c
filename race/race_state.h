#pragma once
// The figures of the three cars and every value of one race.

#include <array>
#include <string>

namespace gs {

struct CarStats {
  float steering = 0.0F;
  float acceleration = 0.0F;
  float topSpeed = 0.0F;
  float body = 0.0F;
};

// carChoice 1 HAMMER, 2 SPEEDSTER, 3 CHAMPION.
const CarStats& carStats(float carChoice);

// Opponent arrays are indexed 1..3, as the rules number the opponents; element 0 is unused.
struct RaceState {
  float steering = 0.0F;
  float body = 0.0F;
  float acceleration = 0.0F;
  float position = 0.0F;
  float distanceLeft = 0.0F;
  float speed = 0.0F;
  float playerX = 0.0F;
  float playerY = 0.0F;
  float bushLeftY = 0.0F;
  float bushRightY = 0.0F;
  std::array<float, 4> opponentX{};
  float finishY = 0.0F;
  std::array<float, 4> opponentY{};
  std::array<float, 4> opponentSpeed{};
  float obstacleX = 0.0F;
  float obstacleKind = 0.0F;
  float obstacleY = 0.0F;
  std::string raceKey;
};

}  // namespace gs
