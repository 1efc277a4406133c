#include "app/game_flow.h"
#include "platform/services.h"

namespace gs {

Screen setupScreen(Game& g) {
  Services& dos = g.dos;
  dos.setColor(8, 14);
  // No clearScreen: the backdrop covers the whole drawing page.
  drawMenuBackdrop(dos);
  dos.locate(8, 10);
  dos.printText(" Choose diff. level", true);
  // The row names 0 to 6, but the check below lets 7 and 8 through as well: the row keeps
  // its old wording.
  dos.locate(9, 10);
  dos.printText("      ( 0 - 6 )    ", true);
  dos.copyPage();

  // Prompt and typing land on the drawing page only; the player sees them with the next copy.
  dos.locate(12, 12);
  const float v = dos.inputNumber(" Your choice :    ");
  dos.copyPage();
  dos.sleepSeconds(1);

  if (v < 0 || v > 8) {
    // At the cursor the entry left: column 1 of the row below the typed line.
    dos.printText(" ERROR !!!!!!!!!!!!! ", true);
    dos.copyPage();
    dos.sleepSeconds(1);
    return Screen::Setup;
  }
  g.settings.difficulty = v;
  dos.sleepSeconds(1);
  return Screen::MainMenu;
}

namespace {

struct GarageRow {
  float row;
  const char* text;
};

constexpr GarageRow kGarageRows[] = {
    {3, " CHOOSE YOUR CAR  "}, {5, " HAMMER   (1)"},   {6, " Akc.  = *   "},
    {7, " Speed = **   "},     {8, " Ste.  = ***  "},  {9, " Body  = ***  "},
    {12, " SPEEDSTER (2)"},    {13, " Akc.  =  *** "}, {14, " Speed =  *** "},
    {15, " Ste.  =  **  "},    {16, " Body  =  *   "}, {18, " CHAMPION  (3)"},
    {19, " Akc.  =  **  "},    {20, " Speed =  **  "}, {21, " Ste.  =  *** "},
    {22, " Body  =  **  "},
};

}  // namespace

Screen garageScreen(Game& g) {
  Services& dos = g.dos;
  dos.clearScreen();
  drawMenuBackdrop(dos);
  dos.setColor(8, 14);
  for (const GarageRow& r : kGarageRows) {
    dos.locate(r.row, 13);
    dos.printText(r.text, true);
  }
  dos.copyPage();

  dos.locate(23, 13);
  const float v = dos.inputNumber(" Your choice : ");
  if (v != 1 && v != 2 && v != 3) {
    // Silently again: the rejected entry was never copied, and clearScreen wipes it.
    return Screen::Garage;
  }
  g.settings.carChoice = v;
  dos.copyPage();
  dos.sleepSeconds(2);
  return Screen::MainMenu;
}

}  // namespace gs
