#include "app/game_flow.h"

namespace gs {

// Placeholders until the input screens land: back to the main menu.
Screen setupScreen(Game& /*g*/) {
  return Screen::MainMenu;
}
Screen garageScreen(Game& /*g*/) {
  return Screen::MainMenu;
}

}  // namespace gs
