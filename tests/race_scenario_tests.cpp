#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/game_flow.h"
#include "platform/services.h"
#include "race/race_state.h"
#include "race_rig.h"
#include "sprites/sprite_bank.h"

namespace gs {
namespace {

using race_rig::FrameSeen;
using race_rig::RaceRig;

constexpr double kTick = 1.0 / 18.2;
// Half a tick an engine tone: 1000 frames at speed 10 take about 27.5 s.
static_assert(1000 * 0.5 * kTick > 27.45 && 1000 * 0.5 * kTick < 27.55);
constexpr double kHeldKeyRepeatSeconds = 0.05;

enum class Driver { UpHeldFromTheMenu, UpHeldAndDodging };

// A whole race from the main menu: "n", then Up held, the keyboard repeating it about every
// 0.05 s.
// - UpHeldFromTheMenu: the repeats start right after "n" and never stop, so they also cut the
//   countdown's pauses short and fill the keyboard buffer before the first frame.
// - UpHeldAndDodging: Up is held from GO on, and the player steers around the obstacle: after a
//   frame that leaves the car in the obstacle's path, one press of Left or Right instead of the
//   next repeat (a keyboard repeats only the last key pressed).
struct MenuRace {
  RaceRig rig;
  Screen after = Screen::MainMenu;
  std::vector<Screen> screens;
  double lastUpT = -1.0;

  MenuRace(float difficulty, float carChoice, double timeOfDay, Driver driver) : rig(timeOfDay) {
    rig.bank = SpriteBank{};
    buildSpriteBank(rig.dos, rig.bank);
    rig.dos.seedRandom(rig.dos.timerSeconds());
    rig.settings.difficulty = difficulty;
    rig.settings.carChoice = carChoice;
    const double t0 = rig.host.now();
    rig.press(t0 + 0.1, "n");
    if (driver == Driver::UpHeldFromTheMenu) {
      for (int i = 0; i < 1200; ++i) rig.press(t0 + 0.15 + kHeldKeyRepeatSeconds * i, kKeyUp);
    } else {
      rig.frames.onBegin = [this](const RaceState&) { pressUp(); };
      rig.frames.onFrame = [this](const FrameSeen& f) { drive(f.state); };
    }
    screens.push_back(mainMenu(rig.game));
    if (screens.back() == Screen::RaceStart)
      screens.push_back(runScreen(rig.game, Screen::RaceStart));
    after = screens.back();
  }

  void pressUp() {
    lastUpT = rig.host.now();
    rig.press(lastUpT, kKeyUp);
  }

  // At most one press per frame, so nothing piles up in the keyboard buffer.
  void drive(const RaceState& r) {
    const bool inPath = r.playerX + 14 > r.obstacleX && r.obstacleX + 40 > r.playerX;
    if (inPath && r.obstacleY <= 170 && r.speed > 0) {
      // To the nearer side that the steering limits (87 and 220) let the car reach.
      const float leftGap = r.playerX - (r.obstacleX - 14);
      const float rightGap = r.obstacleX + 40 - r.playerX;
      const bool leftReachable = r.obstacleX - 14 >= 87;
      const bool rightReachable = r.obstacleX + 40 <= 220;
      const bool goLeft = leftReachable && (!rightReachable || leftGap <= rightGap);
      rig.press(rig.host.now(), goLeft ? kKeyLeft : kKeyRight);
    } else if (rig.host.now() - lastUpT >= kHeldKeyRepeatSeconds) {
      pressUp();
    }
  }

  const std::vector<FrameSeen>& frames() const { return rig.frames.frames; }
  double raceSeconds() const { return frames().back().t - rig.frames.beginT; }
  int count(FrameEnd e) const {
    return static_cast<int>(std::count_if(frames().begin(), frames().end(),
                                          [e](const FrameSeen& f) { return f.end == e; }));
  }
  // Tones of the race frames: GO's starts just as the race begins, theirs after it.
  std::vector<ToneSeen> raceTones() const {
    std::vector<ToneSeen> tones;
    for (const auto& t : rig.log.tones)
      if (t.start > rig.frames.beginT) tones.push_back(t);
    return tones;
  }
};

TEST(RaceScenario, UpHeldReachesTheFinishAtTheEnginesPace) {
  // Difficulty 8: every opponent is faster than a HAMMER and pulls away from the start, so the
  // obstacle is the only thing on the road, and the driver steers around it.
  for (const double timeOfDay : {1000.0, 40000.0, 70000.0}) {
    SCOPED_TRACE(timeOfDay);
    MenuRace race(8, 1, timeOfDay, Driver::UpHeldAndDodging);
    ASSERT_EQ(race.screens, (std::vector<Screen>{Screen::RaceStart, Screen::Finished}));
    const auto& frames = race.frames();
    ASSERT_FALSE(frames.empty());
    const FrameSeen& last = frames.back();
    EXPECT_EQ(last.end, FrameEnd::Finished);
    EXPECT_LE(last.state.distanceLeft, 0);
    EXPECT_EQ(last.state.body, 350);  // nothing was hit

    // 10000 metres at no more than 10 a frame: 1000 frames, and some more for the start, where
    // the first steering presses take the place of repeats of Up.
    const int n = static_cast<int>(frames.size());
    EXPECT_GE(n, 1000);
    EXPECT_LE(n, 1030);
    for (int i = 0; i < n; ++i) ASSERT_EQ(frames[static_cast<std::size_t>(i)].n, i + 1);

    // Every frame but the re-roll frames plays one engine tone of 0.5 tick; the only other
    // tones are the 0.3-tick knocks of opponents running into each other far up the road.
    const auto tones = race.raceTones();
    const int legs = race.count(FrameEnd::Leg);
    // A race that ends at the top of a frame ends before that frame's tone.
    const int toneFrames = n - legs - (last.key.has_value() ? 0 : 1);
    EXPECT_GE(legs, 50);
    int engineTones = 0;
    int knocks = 0;
    double tonesTicks = 0;
    for (const auto& t : tones) {
      if (t.ticks == 0.5F && t.freqHz <= 260) ++engineTones;
      if (t.ticks == 0.3F && t.freqHz == 600) ++knocks;
      tonesTicks += t.ticks;
    }
    EXPECT_EQ(engineTones, toneFrames);
    EXPECT_EQ(engineTones + knocks, static_cast<int>(tones.size()));

    // Each tone waits for the one before, and the first for GO's 7 ticks: the race lasts the
    // tones it played, back to back. Without the knocks that is half a tick a frame, 36.4
    // frames a second: 1000 frames at speed 10 take about 27.5 s.
    const double goToneLeft = tones.front().start - race.rig.frames.beginT;
    EXPECT_NEAR(goToneLeft, 7 * kTick, 1e-6);
    for (std::size_t i = 1; i < tones.size(); ++i)
      ASSERT_NEAR(tones[i].start, tones[i - 1].start + tones[i - 1].ticks * kTick, 1e-6) << i;
    const double lastTicks = tones.back().ticks;
    EXPECT_NEAR(race.raceSeconds(), goToneLeft + (tonesTicks - lastTicks) * kTick, 1e-6);
    const double engineSeconds = race.raceSeconds() - goToneLeft - knocks * 0.3 * kTick;
    EXPECT_NEAR(toneFrames / engineSeconds, 36.4, 0.05);

    const std::string at = std::to_string(static_cast<int>(timeOfDay));
    RecordProperty("frames" + at, n);
    RecordProperty("legs" + at, legs);
    RecordProperty("knocks" + at, knocks);
    RecordProperty("seconds" + at, std::to_string(race.raceSeconds()));
  }
}

TEST(RaceScenario, UpHeldWithoutSteeringEndsAndEveryFrameKeepsItsTones) {
  // Straight ahead the car runs into the obstacles. Whatever follows, each frame lasts exactly
  // as long as the tones it waits for: nothing else sets the race's pace.
  MenuRace race(4, 1, 1000.0, Driver::UpHeldFromTheMenu);
  ASSERT_EQ(race.screens.front(), Screen::RaceStart);
  EXPECT_TRUE(race.after == Screen::Finished || race.after == Screen::GameOver);
  const auto& frames = race.frames();
  ASSERT_GE(frames.size(), 10U);
  // The repeats cut each countdown pause short, down to the READY and ZOOMY tones that the next
  // step's tone waits for; the presses waiting in the keyboard buffer then take the car up to
  // speed in the first ten frames.
  ASSERT_FALSE(race.rig.log.tones.empty());
  const double sweepStart = race.rig.log.tones.front().start;
  const double countdownFloor = (12 * 0.8 + 5 + 5) * kTick;
  EXPECT_GE(race.rig.frames.beginT - sweepStart, countdownFloor - 1e-9);
  EXPECT_LT(race.rig.frames.beginT - sweepStart, countdownFloor + kHeldKeyRepeatSeconds);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(frames[i].key, kKeyUp);
    EXPECT_EQ(frames[i].state.speed, static_cast<float>(i + 1));
  }
  EXPECT_NE(frames.back().end, FrameEnd::Esc);
  EXPECT_EQ(race.count(FrameEnd::Esc), 0);
  const auto tones = race.raceTones();
  // While driving forward every tone is at least as long as a refresh, so the tones run back to
  // back with no silence between them, up to the crash (whose rings start as its tones start).
  std::size_t checked = 0;
  for (std::size_t i = 1; i < tones.size(); ++i) {
    if (tones[i - 1].ticks < 0.5F) continue;  // a short tone may end before the next retrace
    EXPECT_NEAR(tones[i].start, tones[i - 1].start + tones[i - 1].ticks * kTick, 1e-6) << i;
    ++checked;
  }
  EXPECT_GT(checked, 100U);
  RecordProperty("frames", static_cast<int>(frames.size()));
  RecordProperty("end", frameEndName(frames.back().end));
}

}  // namespace
}  // namespace gs
