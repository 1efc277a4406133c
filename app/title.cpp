#include "app/game_flow.h"

namespace gs {

// Placeholder until the title sequence lands: straight on to the main menu.
Screen titleSequence(Game& /*g*/) {
  return Screen::MainMenu;
}

}  // namespace gs
