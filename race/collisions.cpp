#include "race/race_loop.h"

namespace gs {

// Placeholders until the collisions land.
bool resolveCollisions(Game& /*g*/) {
  return true;
}
void playCrash(Game& /*g*/) {}

}  // namespace gs
