#include "race/race_loop.h"

namespace gs {

// Placeholders until the race lands.
Screen runRaceLoop(Game& /*g*/) {
  return Screen::GameOver;
}
bool advanceRace(Game& /*g*/) {
  return false;
}
void applyControls(Game& /*g*/) {}
void drawRoad(Game& /*g*/) {}
bool presentFrame(Game& /*g*/) {
  return false;
}

}  // namespace gs
