#include <cmath>

#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs {

namespace {

constexpr float kReverseFloor = -1.0F;
// Past this row the obstacle is behind the player's car and the next leg begins.
constexpr float kObstaclePassedY = 170.0F;
constexpr float kObstacleDrawBottomY = 170.0F;

constexpr float kBushRadius = 10.0F;
constexpr float kBushOutlineColor = 8.0F;
constexpr float kBushColor = 10.0F;
constexpr float kBushLeftX = 30.0F;
constexpr float kBushRightX = 285.0F;
constexpr float kBushLeftWrapY = 185.0F;
constexpr float kBushLeftRestartY = -60.0F;
constexpr float kBushRightWrapY = 190.0F;
constexpr float kBushRightRestartY = 0.0F;

constexpr float kPlayerDustY = kPlayerTopY + kDustBelowTop;
static_assert(kPlayerDustY == 167.0F);

// Which of the four obstacle images a kind shows; 0 for the kinds on a boundary, which match no
// image (an invisible obstacle that still hits).
int obstacleImageFor(float kind) {
  if (kind < 5.0F) return 1;
  if (kind > 5.0F && kind < 10.0F) return 2;
  if (kind > 10.0F && kind < 15.0F) return 3;
  if (kind > 15.0F) return 4;
  return 0;
}

int carNumber(float carChoice) {
  if (carChoice == 2.0F) return 2;
  if (carChoice == 3.0F) return 3;
  return 1;
}

void drawBush(Services& dos, float x, float y) {
  if (y > 0.0F) dos.drawCircle(x, y, kBushRadius, kBushOutlineColor);
  // Near the top edge the screen cuts the outline open, and a fill would leak out over the grass.
  if (y > kBushRadius) dos.floodFill(x - 1.0F, y, kBushColor, kBushOutlineColor);
}

}  // namespace

std::optional<FrameEnd> advanceScenery(RaceContext& g) {
  RaceState& race = g.race;
  if (race.speed < kReverseFloor) race.speed = kReverseFloor;
  if (race.obstacleY > kObstaclePassedY) return FrameEnd::Leg;

  // The scroll uses the speed before the cap: a press of Up at the top speed moves the scenery
  // by the lifted speed once.
  race.obstacleY = race.obstacleY + race.speed;
  race.bushLeftY = race.bushLeftY + race.speed;
  race.bushRightY = race.bushRightY + race.speed;
  if (race.bushLeftY > kBushLeftWrapY) race.bushLeftY = kBushLeftRestartY;
  if (race.bushRightY > kBushRightWrapY) race.bushRightY = kBushRightRestartY;

  const float topSpeed = carStats(g.settings.carChoice).topSpeed;
  if (race.speed > topSpeed) race.speed = topSpeed;
  return std::nullopt;
}

void drawSceneryAndPlayerCar(RaceContext& g) {
  Services& dos = g.dos;
  const RaceState& race = g.race;
  const SpriteBank& bank = g.bank;

  if (race.obstacleY > 0.0F && race.obstacleY < kObstacleDrawBottomY) {
    const int image = obstacleImageFor(race.obstacleKind);
    if (image != 0)
      dos.putSprite(race.obstacleX, race.obstacleY, bank.obstacleImage[image], PutMode::Opaque);
  }

  // Steering keeps the car on the road, but a run of contacts can push it past the left edge of
  // the screen. putSprite clips, so the player then sees the part of the car still on the
  // screen, which is where the collisions go on testing it.
  dos.putSprite(race.playerX, race.playerY, bank.playerCarImage[carNumber(g.settings.carChoice)],
                PutMode::Opaque);

  drawBush(dos, kBushLeftX, race.bushLeftY);
  drawBush(dos, kBushRightX, race.bushRightY);

  const float limit = race.speed * 2.0F;
  for (float k = 1.0F; k <= limit; k = k + 1.0F) {
    const float dx = dos.rnd() * kDustWidth;
    const float dy = dos.rnd() * kDustDepth;
    dos.plot(race.playerX + dx, kPlayerDustY + dy, kDustColor);
  }
}

void playEngineTone(RaceContext& g) {
  const float speed = g.race.speed;
  if (speed < 0.0F) {
    g.dos.sound(220.0F, 0.3F);
  } else if (speed == 0.0F) {
    g.dos.sound(200.0F, 0.3F);
  } else {
    g.dos.sound(std::nearbyint(speed * 20.0F + 60.0F), 0.5F);
  }
}

}  // namespace gs
