#pragma once
// The three records and the services, handed by reference to every screen and race stage.

#include <string>

#include "platform/services.h"
#include "race/race_state.h"
#include "sprites/sprite_bank.h"

namespace gs {

struct GameSettings {
  float grassColor = 2.0F;
  float roadColor = 14.0F;
  float difficulty = 4.0F;
  float carChoice = 1.0F;
};

enum class Screen { Title, MainMenu, Setup, Garage, RaceStart, Finished, GameOver, Quit };
const char* screenName(Screen s);

// How a race frame ended: ran to the end, ended at the obstacle test (a new leg), or ended the
// race in one of its four ways.
enum class FrameEnd { Next, Leg, Finished, Crash, Esc };
const char* frameEndName(FrameEnd e);

// Who watches the game: the simulator's trace and tests. Every hook is optional.
class GameWatcher {
 public:
  virtual ~GameWatcher() = default;
  virtual void screenBegins(Screen /*s*/, double /*t*/) {}
  // Right before the first frame, after the first startLeg.
  virtual void raceBegins(const RaceState& /*race*/, double /*t*/) {}
  // key is null when the frame ended before applyControls read one.
  virtual void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd /*end*/,
                         const RaceState& /*race*/, double /*t*/) {}
};

struct Game {
  Services& dos;
  GameSettings& settings;
  RaceState& race;
  SpriteBank& bank;
  GameWatcher& watcher;
};

}  // namespace gs
