#include "race/race_loop.h"

namespace gs {

const CarStats& carStats(float carChoice) {
  static constexpr CarStats kCars[] = {
      {2.0F, 1.0F, 10.0F, 350.0F}, {1.5F, 3.0F, 12.0F, 150.0F}, {2.0F, 2.0F, 10.0F, 250.0F}};
  const int i = carChoice >= 2.5F ? 2 : (carChoice >= 1.5F ? 1 : 0);
  return kCars[i];
}

// Placeholder until the race lands.
Screen startRace(Game& /*g*/) {
  return Screen::MainMenu;
}
void startLeg(Game& /*g*/) {}

}  // namespace gs
