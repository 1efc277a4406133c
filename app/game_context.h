#pragma once
// The three records and the services, handed by reference to every screen.

#include "race/race_context.h"

namespace gs {

enum class Screen { Title, MainMenu, Setup, Garage, RaceStart, Finished, GameOver, Quit };
const char* screenName(Screen s);

// Who watches the game: the simulator's trace and tests. Every hook is optional.
class GameWatcher : public RaceWatcher {
 public:
  virtual void screenBegins(Screen /*s*/, double /*t*/) {}
};

struct Game {
  Services& dos;
  GameSettings& settings;
  RaceState& race;
  SpriteBank& bank;
  GameWatcher& watcher;

  RaceContext raceContext() { return RaceContext{dos, settings, race, bank, watcher}; }
};

// The screen that follows a race that ended so.
Screen screenAfterRace(FrameEnd end);

}  // namespace gs
