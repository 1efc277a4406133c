#include "race/race_loop.h"

namespace gs {

// Placeholders until the scenery lands.
bool advanceScenery(Game& /*g*/) {
  return true;
}
void drawSceneryAndPlayerCar(Game& /*g*/) {}
void playEngineTone(Game& /*g*/) {}

}  // namespace gs
