// A pad as a keyboard: what each control types, the stick's dead zone, and a whole session
// played with a pad alone.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/gamepad.h"
#include "hostkit/pause_host.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "race/race_state.h"

namespace gs {
namespace {

std::vector<KeyEvent> list(const PadEvents& e) {
  return {e.events.begin(), e.events.begin() + static_cast<std::ptrdiff_t>(e.count)};
}

TEST(Gamepad, ControlsTypeTheKeysOfTheGame) {
  struct Case {
    PadControl control;
    std::vector<KeyPress> presses;
  };
  const std::vector<Case> cases = {
      {PadControl::DpadUp, {{0, kScanUp}}},
      {PadControl::DpadDown, {{0, kScanDown}}},
      {PadControl::DpadLeft, {{0, kScanLeft}}},
      {PadControl::DpadRight, {{0, kScanRight}}},
      {PadControl::StickLeft, {{0, kScanLeft}}},
      {PadControl::LeftShoulder, {{'z', 0}}},
      {PadControl::RightShoulder, {{'x', 0}}},
      {PadControl::Start, {{kCodeEsc, 0}}},
      {PadControl::Back, {{kCodeEsc, 0}}},
      {PadControl::South, {{'n', 0}, {'r', 0}}},
      {PadControl::East, {{'m', 0}}},
      {PadControl::North, {{'e', 0}}},
      {PadControl::West, {kPausePress}},
  };
  for (const Case& c : cases) {
    const PadPresses p = padPresses(c.control);
    EXPECT_EQ(std::vector<KeyPress>(p.presses.begin(),
                                    p.presses.begin() + static_cast<std::ptrdiff_t>(p.count)),
              c.presses)
        << static_cast<int>(c.control);
  }
}

TEST(Gamepad, AButtonGoesDownOnceAndUpOnce) {
  PadKeys pad(1);
  const auto down = list(pad.button(1.0, PadControl::DpadRight, true));
  ASSERT_EQ(down.size(), 1U);
  EXPECT_EQ(down[0].kind, KeyEventKind::Down);
  EXPECT_TRUE(PadKeys::isPadKey(down[0].key));
  EXPECT_TRUE(list(pad.button(1.1, PadControl::DpadRight, true)).empty()) << "still down";
  const auto up = list(pad.button(1.5, PadControl::DpadRight, false));
  ASSERT_EQ(up.size(), 1U);
  EXPECT_EQ(up[0].kind, KeyEventKind::Up);
  EXPECT_EQ(up[0].key, down[0].key);
  // Two pads' keys differ.
  PadKeys other(2);
  EXPECT_NE(list(other.button(0, PadControl::DpadRight, true))[0].key, down[0].key);
  // The two-press button: a tap of the first, the second held.
  const auto south = list(pad.button(2.0, PadControl::South, true));
  ASSERT_EQ(south.size(), 2U);
  EXPECT_EQ(south[0].kind, KeyEventKind::Press);
  EXPECT_EQ(south[1].kind, KeyEventKind::Down);
  EXPECT_EQ(south[1].press, (KeyPress{'r', 0}));
}

TEST(Gamepad, TheStickHasADeadZoneThatDoesNotChatter) {
  PadKeys pad(0);
  struct Step {
    float x;
    std::vector<KeyEventKind> kinds;
  };
  const std::vector<Step> steps = {
      {0.2F, {}},                                      // resting near the centre
      {0.45F, {}},                                     // not yet pushed
      {0.6F, {KeyEventKind::Down}},                    // right
      {0.45F, {}},                                     // wobbling back, still held
      {0.35F, {KeyEventKind::Up}},                     // let go
      {-0.9F, {KeyEventKind::Down}},                   // left
      {0.9F, {KeyEventKind::Up, KeyEventKind::Down}},  // a flick across: left up, right down
      {std::numeric_limits<float>::quiet_NaN(), {KeyEventKind::Up}},
  };
  double t = 0;
  for (const Step& s : steps) {
    std::vector<KeyEventKind> kinds;
    for (const KeyEvent& e : list(pad.stickX(t += 0.1, s.x))) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, s.kinds) << s.x;
  }
}

class ScreenLog final : public GameWatcher {
 public:
  void screenBegins(Screen s, double /*t*/) override { screens.push_back(screenName(s)); }
  void frameEnds(int /*n*/, const std::string* /*key*/, FrameEnd /*end*/, const RaceState& race,
                 double /*t*/) override {
    if (race.speed > topSpeed) topSpeed = race.speed;
  }
  std::vector<std::string> screens;
  float topSpeed = 0;
};

TEST(Gamepad, APadAloneStartsARaceDrivesGivesUpAndRacesAgain) {
  SimHost host(0.0, 40.0);
  PadKeys pad(0);
  std::vector<KeyEvent> events;
  const auto add = [&events](const PadEvents& e) {
    for (std::size_t i = 0; i < e.count; ++i) events.push_back(e.events[i]);
  };
  add(pad.button(8.0, PadControl::South, true));  // the main menu: a new race
  add(pad.button(8.1, PadControl::South, false));
  add(pad.button(11.0, PadControl::DpadUp, true));  // accelerate, held
  add(pad.button(13.0, PadControl::DpadUp, false));
  add(pad.button(14.0, PadControl::Start, true));  // give up
  add(pad.button(14.1, PadControl::Start, false));
  add(pad.button(16.0, PadControl::South, true));  // the game-over screen: race again
  add(pad.button(16.1, PadControl::South, false));
  host.addKeyEvents(events);
  ScreenLog log;
  Services dos(host);
  gameFlow(dos, log);
  const std::vector<std::string> expected = {"Title", "MainMenu", "RaceStart", "GameOver",
                                             "RaceStart"};
  ASSERT_GE(log.screens.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.screens.begin(), log.screens.begin() + 5), expected);
  // Two seconds of a held D-pad, the press and then repeats from 0.5 s at 10.9 a second, take
  // the car to its top speed.
  EXPECT_EQ(log.topSpeed, carStats(1).topSpeed);
}

}  // namespace
}  // namespace gs
