#include "app/game_flow.h"
#include "platform/services.h"
#include "sprites/sprite_bank.h"

namespace gs {

Screen titleSequence(Game& g) {
  Services& dos = g.dos;
  dos.clearScreen();
  dos.setColor(8, 14);
  drawMenuBackdrop(dos);
  dos.locate(8, 14);
  dos.printText(" ZANDROVELKIN ", true);
  dos.locate(10, 14);
  dos.printText("  presents   ", true);
  dos.copyPage();

  // Each tone waits for the one before it, so the sweep paces itself and the last tone runs on
  // into the pause.
  for (float i = 1; i <= 20; ++i) dos.sound(50 * i, 1);
  dos.sleepSeconds(1);

  dos.locate(15, 14);
  dos.printText(" GRAVELSPRINT ", true);
  dos.copyPage();

  // 25000 Hz is above hearing: those two tones are the gaps between the notes.
  dos.sound(100, 3);
  dos.sound(25000, 2);
  dos.sound(100, 3);
  dos.sound(25000, 2);
  dos.sound(200, 5);
  dos.sleepSeconds(3);

  buildSpriteBank(dos, g.bank);
  return Screen::MainMenu;
}

}  // namespace gs
