#pragma once
// The PC's Pause key, for every host: it stops the game where it stands (its clock, its sound,
// its key repeats) until the next key goes down, and that key only ends the pause; nobody else
// sees it. The game never knows it was paused: its clock simply did not move meanwhile.
//
// PauseHost sits right under the game's services, above any recording or replay, and is a pure
// function of what the host below it answers. A recording therefore holds the pause key, the
// wait and the key that ended it, and a replay pauses where, and as long as, the session did.
// When no Pause key comes, every call goes through unchanged, one for one, so sessions
// recorded before the key existed replay as they always did.

#include <functional>
#include <limits>

#include "platform/forwarding_host.h"

namespace gs {

// What the Pause key (or a pad's pause button) delivers: no character, and a scan code no key
// the game reads has.
inline constexpr KeyPress kPausePress{0, 0x45};

class PauseHost final : public ForwardingHost {
 public:
  // Told true when a pause begins and false when it ends, for the title and the speaker.
  using Listener = std::function<void(bool paused)>;

  explicit PauseHost(Host& inner, Listener listener = {})
      : ForwardingHost(inner), listener_(std::move(listener)) {}

  double now() override;
  void waitUntil(double t, bool endOnKey) override;
  bool takeKeyEvent(KeyEvent& out) override;
  void startTone(float freqHz, double startTime, double durationSeconds) override;

  // The host seconds the game has been paused so far.
  double pausedSeconds() const { return paused_; }

  // How long one look at the host lasts while paused: a key or a quit ends it at once, so this
  // only bounds what a recording holds for a long pause.
  static constexpr double kPauseLookSeconds = 1.0;

 private:
  // Holds until a key goes down (or the program is to stop); returns the host time it ended.
  double holdPaused();

  Listener listener_;
  double paused_ = 0.0;
  // The last host clock reading handed to the game, where its clock stops when a pause begins.
  double lastRead_ = 0.0;
  // The last wait asked for, on the game's clock and on the host's.
  double waitedForGame_ = 0.0;
  double waitedFor_ = std::numeric_limits<double>::infinity();
  // No event handed over after a pause is earlier than the game's clock when it ended.
  double resumedAt_ = 0.0;
};

}  // namespace gs
