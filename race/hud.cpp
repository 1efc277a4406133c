#include "race/race_loop.h"

namespace gs {

// Placeholders until the HUD lands.
bool drawHud(Game& /*g*/) {
  return true;
}
void updatePosition(RaceState& /*race*/) {}

}  // namespace gs
