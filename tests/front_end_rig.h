#pragma once
// A small rig for front-end screen tests: the simulated host, the services, a Game and a record
// of every page copy; a reader of the menus' text; and the driving of the scripted players that
// play whole games.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_flow.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"
#include "tests/screen_text.h"
#include "tests/service_log.h"

namespace gs::rig {

// n cells of a page from (row, col) on, read in the menus' dark grey; by default to the end of
// the row.
inline std::string row(const Page& page, int r, int c, int n = -1) {
  static const ScreenText reader(8);
  return reader.read(page, r, c, n);
}

// Scan codes of the arrow keys the scripted players press.
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanLeft = 75;
constexpr std::uint8_t kScanRight = 77;

// Where a car keeps clear of the obstacle: left of it when there is room, otherwise right of it.
inline float besideTheObstacle(const RaceState& race) {
  return race.obstacleX >= 110.0F ? 90.0F : race.obstacleX + 48.0F;
}

// A scripted player's key for the frame just ended: steer towards targetX when there is room to
// and the car is moving, otherwise speed up.
inline void steerTowards(SimHost& host, const RaceState& race, float targetX, double t) {
  if (race.speed > 0 && race.playerX < targetX - 6.0F && race.playerX < 220.0F)
    host.addKey(t, KeyPress{0, kScanRight});
  else if (race.speed > 0 && race.playerX > targetX + 6.0F && race.playerX > 87.0F)
    host.addKey(t, KeyPress{0, kScanLeft});
  else
    host.addKey(t, KeyPress{0, kScanUp});
}

struct GameRig {
  SimHost host;
  ServiceLog log;
  Services dos{host, log};
  GameSettings settings;
  RaceState race;
  SpriteBank bank;
  GameWatcher watcher;
  Game g{dos, settings, race, bank, watcher};

  GameRig() { dos.setScreenMode(); }

  void press(double t, char c) { host.addKey(t, KeyPress{static_cast<std::uint8_t>(c), 0}); }
  // A line typed briskly, one key every 10 ms (at once they would overflow the 15-key
  // buffer), with Enter arriving at time t.
  void type(double t, std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i)
      press(t - 0.01 * static_cast<double>(line.size() - i), line[i]);
    host.addKey(t, KeyPress{kCodeEnter, 0});
  }
  const std::vector<CopySeen>& copies() const { return log.copies; }
};

}  // namespace gs::rig
