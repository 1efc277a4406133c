#include "app/game_flow.h"
#include "platform/services.h"
#include "race/race_state.h"

namespace gs {

// Both end screens look only at the key polled in the pass, so a key queued during the race
// acts in the first pass: "r" and "m" leave before the page was ever copied, "e" right after
// the first copy.

Screen finishedScreen(Game& g) {
  Services& dos = g.dos;
  dos.setColor(8, 14);
  for (;;) {
    const std::string key = dos.pollKey();
    drawMenuBackdrop(dos);
    dos.locate(7, 12);
    dos.printText(" YOU'VE FINISHED", true);
    dos.locate(8, 12);
    dos.printText("    THE RACE    ", true);
    dos.locate(10, 13);
    dos.printNumber(g.race.position);
    dos.printText(".  position ", true);
    dos.locate(12, 13);
    dos.printNumber(g.settings.difficulty);
    dos.printText(". diff. level ", true);
    dos.locate(15, 13);
    dos.printText(" RESTART (R) ", true);
    dos.locate(16, 13);
    dos.printText(" MENU    (M) ", true);
    dos.locate(17, 13);
    dos.printText(" EXIT    (E) ", true);
    if (key == "r") return Screen::RaceStart;
    if (key == "m") return Screen::MainMenu;
    dos.copyPage();
    if (key == "e") return Screen::Quit;
  }
}

Screen gameOverScreen(Game& g) {
  Services& dos = g.dos;
  dos.clearScreen();
  dos.setColor(8, 14);
  for (;;) {
    drawMenuBackdrop(dos);
    const std::string key = dos.pollKey();
    dos.locate(8, 14);
    dos.printText(" GAME OVER ", true);
    dos.locate(14, 13);
    dos.printText(" Restart  (R) ", true);
    dos.locate(15, 13);
    dos.printText(" Menu     (M) ", true);
    dos.locate(16, 13);
    dos.printText(" EXIT     (E) ", true);
    if (key == "r") return Screen::RaceStart;
    if (key == "m") return Screen::MainMenu;
    dos.copyPage();
    if (key == "e") return Screen::Quit;
  }
}

}  // namespace gs
