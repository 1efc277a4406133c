#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_loop.h"
#include "race/race_state.h"

namespace gs {

namespace {

constexpr float kHudColor = 8.0F;

}  // namespace

std::optional<FrameEnd> drawHud(RaceContext& g) {
  Services& dos = g.dos;
  RaceState& race = g.race;

  dos.fillBox(0, 0, 320, 15, kHudColor);
  dos.fillBox(0, 178, 320, 200, kHudColor);

  // The line end on row 24 scrolls the whole drawing page up a text row; the game has always
  // looked like that, so the picture is shifted on purpose.
  dos.locate(24, 3);
  dos.printText(" m to finish : ", false);
  dos.printNumber(race.distanceLeft);
  dos.printText("Speed : ", false);
  dos.printNumber(race.speed * 10.0F);
  dos.printText("Km/h", true);

  updatePosition(race);

  dos.locate(1, 3);
  dos.printText(" POSITION: ", false);
  dos.printNumber(race.position);
  dos.printText("/4", false);
  dos.printText("     BODY : ", false);
  dos.printNumber(race.body);
  dos.printText(" % ", true);

  // Speeds change by whole numbers, so the distance can land on 0 exactly.
  if (race.distanceLeft == 0.0F) return FrameEnd::Finished;
  return std::nullopt;
}

void updatePosition(RaceState& race) {
  // One place for every opponent ahead; an opponent exactly level with the player's top row
  // leaves the standings as they were.
  float ahead = 0.0F;
  for (int k = 1; k <= 3; ++k) {
    const float y = race.opponentY[k];
    if (y < kPlayerTopY) {
      ahead = ahead + 1.0F;
    } else if (!(y > kPlayerTopY)) {
      return;
    }
  }
  race.position = ahead + 1.0F;
}

}  // namespace gs
