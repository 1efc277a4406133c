#include <array>

#include "platform/services.h"
#include "race/race_geometry.h"
#include "race/race_loop.h"
#include "race/race_state.h"

namespace gs {

namespace {

// Indexed by carChoice; element 0 is unused, as the Garage only ever accepts 1, 2 or 3.
constexpr std::array<CarStats, 4> kCars{{
    {},
    {2.0F, 1.0F, 10.0F, 350.0F},  // HAMMER: heavy, slow to pick up speed
    {1.5F, 3.0F, 12.0F, 150.0F},  // SPEEDSTER: quick and fragile, steers less
    {2.0F, 2.0F, 10.0F, 250.0F},  // CHAMPION
}};

constexpr float kSweepTopHz = 2500.0F;
constexpr float kSweepBottomHz = 50.0F;
constexpr float kSweepStepHz = 200.0F;
constexpr float kSweepTicks = 0.8F;

struct CountdownStep {
  float color;
  const char* text;
  float freqHz;
  float ticks;
};
constexpr std::array<CountdownStep, 3> kCountdown{{
    {12.0F, " READY...", 600.0F, 5.0F},
    {14.0F, " ZOOMY...", 600.0F, 5.0F},
    // One cell longer, so it also wipes what the others left behind.
    {10.0F, " GO !!!   ", 800.0F, 7.0F},
}};
constexpr float kCountdownRow = 17.0F;
constexpr float kCountdownColumn = 17.0F;

// The view from the driver's seat. Every fill spreads up to the border colour as the calls before
// it left the page, so the order of these calls is the picture.
void drawStartPicture(Services& dos) {
  dos.drawLine(0, 200, 110, 140, 8);    // left road edge
  dos.drawLine(320, 200, 205, 140, 8);  // right road edge
  dos.drawLine(0, 140, 320, 140, 8);    // horizon
  dos.floodFill(110, 150, 14, 8);       // road
  dos.floodFill(0, 0, 11, 8);           // sky
  dos.floodFill(5, 195, 2, 8);          // grass, left
  dos.floodFill(315, 195, 2, 8);        // grass, right
  dos.fillBox(40, 150, 45, 130, 6);     // left tree: trunk
  dos.drawCircle(43, 118, 15, 8);       // crown outline
  dos.floodFill(44, 115, 2, 8);         // crown
  dos.fillBox(295, 180, 310, 120, 6);   // right tree: trunk
  dos.drawCircle(300, 85, 45, 8);       // crown outline
  dos.floodFill(310, 80, 2, 8);         // crown
  dos.drawLine(10, 190, 80, 170, 0);    // body outline
  dos.drawLine(10, 190, 0, 120, 0);     // left window pillar
  dos.drawLine(80, 170, 225, 170, 0);   // dashboard top edge
  dos.drawLine(225, 170, 295, 190, 0);  // body outline
  dos.drawLine(295, 190, 320, 120, 0);  // right window pillar
  dos.drawLine(10, 190, 295, 190, 0);   // dashboard lower edge
  dos.drawLine(10, 190, 0, 196, 0);     // body outline
  dos.drawLine(295, 190, 320, 199, 0);  // body outline
  // The black lines just drawn close the dashboard strip off from the road and the grass.
  dos.floodFill(230, 180, 7, 0);      // dashboard
  dos.drawLine(0, 80, 320, 80, 0);    // roof edge
  dos.floodFill(0, 0, 7, 0);          // roof, over the sky and the top of the right crown
  dos.fillBox(155, 78, 165, 110, 8);  // mirror stem
  dos.fillBox(120, 85, 210, 115, 8);  // mirror frame
  dos.fillBox(125, 90, 205, 110, 3);  // mirror glass
  dos.floodFill(160, 199, 7, 0);      // lower body
  dos.drawLine(10, 190, 10, 200, 0);
  dos.drawLine(295, 190, 295, 200, 0);
  dos.drawLine(215, 189, 175, 170, 0);  // dashboard lines
  dos.drawLine(95, 189, 135, 170, 0);
  dos.drawLine(55, 189, 115, 170, 0);
  dos.drawLine(265, 189, 205, 170, 0);
  dos.drawCircle(90, 220, 70, 8);  // steering wheel: outer rim
  dos.drawCircle(90, 220, 50, 8);  // inner rim
  dos.floodFill(90, 170, 8, 8);    // the ring between them
  dos.drawLine(80, 30, 40, 0, 8);  // roof lines
  dos.drawLine(240, 30, 280, 0, 8);
  dos.drawLine(80, 30, 240, 30, 8);
}

}  // namespace

const CarStats& carStats(float carChoice) {
  if (carChoice == 2.0F) return kCars[2];
  if (carChoice == 3.0F) return kCars[3];
  return kCars[1];
}

void setStartingValues(RaceState& race, float carChoice) {
  const CarStats& car = carStats(carChoice);
  race.steering = car.steering;
  race.body = car.body;
  race.acceleration = car.acceleration;
  race.position = 4;
  race.distanceLeft = 10000;
  race.speed = 0;
  race.playerX = 100;
  race.playerY = kPlayerTopY;
  race.bushLeftY = 90;
  race.bushRightY = 150;
  race.opponentX[1] = 100;
  race.opponentX[2] = 200;
  race.opponentX[3] = 200;
  race.finishY = 0;
  race.opponentY[1] = 100;
  race.opponentY[2] = 100;
  race.opponentY[3] = 150;
}

FrameEnd startRace(RaceContext& g) {
  Services& dos = g.dos;
  RaceState& race = g.race;

  for (float f = kSweepTopHz; f >= kSweepBottomHz; f = f - kSweepStepHz) dos.sound(f, kSweepTicks);
  dos.setColor(15, 0);
  dos.clearScreen();
  drawStartPicture(dos);
  dos.copyPage();
  dos.sleepSeconds(1);

  for (std::size_t step = 0; step < kCountdown.size(); ++step) {
    const CountdownStep& c = kCountdown[step];
    dos.setColor(c.color);
    dos.locate(kCountdownRow, kCountdownColumn);
    dos.printText(c.text, true);
    // The tone sounds through the pause; after GO the race starts while it still sounds.
    dos.sound(c.freqHz, c.ticks);
    dos.copyPage();
    if (step + 1 < kCountdown.size()) dos.sleepSeconds(1);
  }
  dos.setColor(15);

  setStartingValues(race, g.settings.carChoice);
  // The race's dark grey: the HUD's text cells and the sprites' attribute-0 pixels.
  dos.setColor(15, 8);
  startLeg(g);
  g.watcher.raceBegins(race, dos.host().now());
  return runRaceLoop(g);
}

void startLeg(RaceContext& g) {
  Services& dos = g.dos;
  RaceState& race = g.race;
  const float difficulty = g.settings.difficulty;
  // The draws come in this order: 2, 1, 3, then the obstacle's place and kind.
  race.opponentSpeed[2] = dos.rnd() * 3.0F + difficulty + 2.0F;
  race.opponentSpeed[1] = dos.rnd() * 3.0F + difficulty + 2.0F;
  race.opponentSpeed[3] = dos.rnd() * 3.0F + difficulty + 2.0F;
  race.obstacleX = dos.rnd() * 125.0F + 75.0F;
  race.obstacleKind = dos.rnd() * 20.0F;
  race.obstacleY = 0.0F;
}

}  // namespace gs
