#include "race/race_loop.h"

namespace gs {

// Placeholders until the opponents land.
void steerAndDrawOpponents(Game& /*g*/) {}
void drawOpponentDust(Game& /*g*/) {}

}  // namespace gs
