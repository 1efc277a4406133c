/*
 * Redraws the main menu and polls one key per pass until n, s, g or e picks the next screen.
 */
#include "app/game_flow.h"
#include "platform/services.h"

namespace gs {

Screen mainMenu(Game& g) {
  Services& dos = g.dos;
  dos.setColor(8, 14);
  for (;;) {
    drawMenuBackdrop(dos);
    const std::string key = dos.pollKey();
    dos.locate(8, 13);
    dos.printText(" GRAVELSPRINT ", true);
    dos.locate(14, 13);
    dos.printText(" New race   (N)", true);
    dos.locate(15, 13);
    dos.printText(" Setup      (S)", true);
    dos.locate(16, 13);
    dos.printText(" Garage     (G)", true);
    dos.locate(17, 13);
    dos.printText(" Exit       (E)", true);
    // Copying before the key checks means the menu is shown at least once, even when a key was
    // already waiting.
    dos.copyPage();
    if (key == "n") return Screen::RaceStart;
    if (key == "s") return Screen::Setup;
    if (key == "g") return Screen::Garage;
    if (key == "e") return Screen::Quit;
  }
}

}  // namespace gs
