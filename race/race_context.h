#pragma once
// What the race reads and writes, handed by reference to every race stage: the services, the
// player's settings (owned by the front end, only read here), the race's own record, the sprite
// bank and whoever watches the frames. The race knows nothing of the screens around it; it ends
// with a FrameEnd that the game flow turns into the next screen.

#include <string>

namespace gs {

// Only referred to here, so a change to one of them rebuilds only the code that reads it.
class Services;
struct RaceState;
struct SpriteBank;

// The player's choices, kept for the whole run: the front end sets them, the race reads them.
struct GameSettings {
  float grassColor = 2.0F;
  float roadColor = 14.0F;
  float difficulty = 4.0F;
  float carChoice = 1.0F;
};

// How a race frame ended: ran to the end, ended at the obstacle test (a new leg), or ended the
// race in one of its three ways.
enum class FrameEnd { Next, Leg, Finished, Crash, Esc };
const char* frameEndName(FrameEnd e);

// Who watches the race: the simulator's trace and tests. Every hook is optional.
class RaceWatcher {
 public:
  virtual ~RaceWatcher() = default;
  // Right before the first frame, after the first startLeg.
  virtual void raceBegins(const RaceState& /*race*/, double /*t*/) {}
  // key is null when the frame ended before applyControls read one.
  virtual void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd /*end*/,
                         const RaceState& /*race*/, double /*t*/) {}
};

struct RaceContext {
  Services& dos;
  const GameSettings& settings;
  RaceState& race;
  const SpriteBank& bank;
  RaceWatcher& watcher;
};

}  // namespace gs
