#include "app/game_flow.h"

namespace gs {

// Placeholders until the end screens land: back to the main menu.
Screen finishedScreen(Game& /*g*/) {
  return Screen::MainMenu;
}
Screen gameOverScreen(Game& /*g*/) {
  return Screen::MainMenu;
}

}  // namespace gs
