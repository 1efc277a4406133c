#include <gtest/gtest.h>

#include <vector>

#include "race_rig.h"

namespace gs {
namespace {

using race_rig::FrameSeen;
using race_rig::keyName;
using race_rig::RaceRig;
using race_rig::StopRace;

// Runs the loop until it returns, or for at most maxFrames frames.
std::optional<FrameEnd> runFrames(RaceRig& rig, int maxFrames) {
  rig.frames.stopAfterFrames = maxFrames;
  try {
    return runRaceLoop(rig.g);
  } catch (const StopRace&) {
    return std::nullopt;
  }
}

TEST(ApplyControls, Steering) {
  struct Case {
    float car;
    float speed;
    float playerX;
    std::string key;
    float expectedX;
  };
  const std::vector<Case> cases = {
      {1, 10, 100, kKeyRight, 109},
      {1, 10, 100, kKeyLeft, 91},
      {1, 10, 100, "x", 116},
      {1, 10, 100, "z", 84},
      {3, 10, 100, kKeyRight, 109},
      {2, 3, 219, kKeyRight, 223.5F},  // the limit is tested before the step
      {2, 3, 223.5F, kKeyRight, 223.5F},
      {2, 3, 223.5F, "z", 216},
      {2, 12, 100, "x", 116.5F},
      {1, 10, 220, kKeyRight, 220},
      {1, 10, 220, "x", 220},
      {1, 10, 87, kKeyLeft, 87},
      {1, 10, 87, "z", 87},
      {1, 10, 219.5F, "x", 235.5F},
      {1, 10, 87.5F, "z", 71.5F},
      {1, 0, 100, kKeyRight, 100},  // standing: no steering
      {1, -1, 100, kKeyLeft, 100},  // reversing: none either
      {1, 10, 100, "X", 100},       // upper case means nothing
      {1, 10, 100, "Z", 100},
      {1, 10, 100, "", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("car " + std::to_string(c.car) + " speed " + std::to_string(c.speed) + " x " +
                 std::to_string(c.playerX) + " key " + keyName(c.key));
    RaceRig rig;
    rig.quietRoad(c.car);
    rig.race.speed = c.speed;
    rig.race.playerX = c.playerX;
    if (!c.key.empty()) rig.press(0, c.key);
    applyControls(rig.g);
    EXPECT_EQ(rig.race.raceKey, c.key);
    EXPECT_EQ(rig.race.playerX, c.expectedX);
    EXPECT_EQ(rig.race.speed, c.speed);
  }
}

TEST(ApplyControls, UpThenRightMovesAStandingCar) {
  RaceRig rig;
  rig.quietRoad(1);
  rig.press(0, kKeyRight);
  rig.press(0, kKeyUp);
  rig.press(0, kKeyRight);
  applyControls(rig.g);
  EXPECT_EQ(rig.race.playerX, 100);
  applyControls(rig.g);
  EXPECT_EQ(rig.race.speed, 1);
  applyControls(rig.g);
  EXPECT_EQ(rig.race.playerX, 104.5F);
}

// Stage 2 and stage 5 of one frame: the keys lift the speed without bounds, the scenery stage
// floors and caps it.
TEST(Speed, UpAndDownThenFloorAndCap) {
  struct Case {
    float car;
    float speed;
    std::string key;
    float afterControls;
    float afterScenery;
    bool brakeTone;
  };
  const std::vector<Case> cases = {
      {1, 0, kKeyUp, 1, 1, false},      {2, 0, kKeyUp, 3, 3, false},
      {3, 0, kKeyUp, 2, 2, false},      {1, 10, kKeyUp, 11, 10, false},
      {2, 12, kKeyUp, 15, 12, false},   {2, 11, kKeyUp, 14, 12, false},
      {3, 9, kKeyUp, 11, 10, false},    {1, 0, kKeyDown, -1, -1, false},
      {1, -1, kKeyDown, -2, -1, false}, {1, 1, kKeyDown, 0, 0, false},
      {1, 2, kKeyDown, 1, 1, true},     {1, 10, kKeyDown, 9, 9, true},
      {1, 14, "", 14, 10, false},  // left high by a collision: capped with no key at all
      {1, -4, "", -4, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("car " + std::to_string(c.car) + " speed " + std::to_string(c.speed) + " key " +
                 keyName(c.key));
    RaceRig rig;
    rig.quietRoad(c.car);
    rig.race.speed = c.speed;
    if (!c.key.empty()) rig.press(0, c.key);
    applyControls(rig.g);
    EXPECT_EQ(rig.race.speed, c.afterControls);
    if (c.brakeTone) {
      ASSERT_EQ(rig.log.tones.size(), 1U);
      EXPECT_EQ(rig.log.tones[0].freqHz, 600);
      EXPECT_EQ(rig.log.tones[0].ticks, 0.2F);
    } else {
      EXPECT_TRUE(rig.log.tones.empty());
    }
    EXPECT_EQ(advanceScenery(rig.g), std::nullopt);
    EXPECT_EQ(rig.race.speed, c.afterScenery);
  }
}

TEST(Speed, CapIsSkippedInAFrameThatEndsAtTheObstacleTest) {
  RaceRig rig;
  rig.quietRoad(2);
  rig.race.speed = 12;
  rig.race.distanceLeft = 1000;
  rig.race.obstacleY = 171;
  rig.press(0, kKeyUp);
  runFrames(rig, 2);
  ASSERT_EQ(rig.frames.frames.size(), 2U);
  const FrameSeen& first = rig.frames.frames[0];
  EXPECT_EQ(first.end, FrameEnd::Leg);
  EXPECT_EQ(first.state.speed, 15);
  // The next frame drives at the lifted speed until its own cap.
  const FrameSeen& second = rig.frames.frames[1];
  EXPECT_EQ(second.end, FrameEnd::Next);
  EXPECT_EQ(second.state.distanceLeft, 1000 - 12 - 15);
  EXPECT_EQ(second.state.obstacleY, 15);
  EXPECT_EQ(second.state.speed, 12);
}

TEST(AdvanceRace, StoppedOpponentCatchesUpToTheDifficulty) {
  struct Case {
    float difficulty;
    std::vector<float> speeds;  // after frames 1, 2, 3
  };
  const std::vector<Case> cases = {
      {4, {3, 6, 6}},
      {3, {3, 3, 3}},
      {0, {0, 0, 0}},
      {8, {3, 6, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    RaceRig rig;
    rig.quietRoad();
    rig.settings.difficulty = c.difficulty;
    rig.race.opponentSpeed = {0, 0, c.difficulty + 2, c.difficulty + 2};
    for (const float expected : c.speeds) {
      advanceRace(rig.g);
      EXPECT_EQ(rig.race.opponentSpeed[1], expected);
      EXPECT_EQ(rig.race.opponentSpeed[2], c.difficulty + 2);
    }
  }
}

TEST(AdvanceRace, OpponentsMoveByTheSpeedDifference) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 10;
  rig.race.opponentY = {0, 100, 100, 150};
  rig.race.opponentSpeed = {0, 6.5F, 10, 12.25F};
  EXPECT_EQ(advanceRace(rig.g), std::nullopt);
  EXPECT_EQ(rig.race.opponentY[1], 103.5F);
  EXPECT_EQ(rig.race.opponentY[2], 100);
  EXPECT_EQ(rig.race.opponentY[3], 147.75F);
  EXPECT_EQ(rig.race.distanceLeft, 9990);
  // Reversing: everything on the road moves up, and the distance grows.
  rig.race.speed = -1;
  advanceRace(rig.g);
  EXPECT_EQ(rig.race.opponentY[1], 96);
  EXPECT_EQ(rig.race.distanceLeft, 9991);
  // Own speed off first, then the player's added: in single precision the other groupings end
  // one unit in the last place higher here (70.0705032).
  rig.race.speed = 10;
  rig.race.opponentY[2] = 70.18994140625F;
  rig.race.opponentSpeed[2] = 10.119441F;
  advanceRace(rig.g);
  EXPECT_EQ(rig.race.opponentY[2], 70.0704956F);
}

TEST(FinishBand, ShowsAtTheTopThenScrollsWithTheRoad) {
  struct Step {
    float distanceAfter;
    float finishYAfter;
    bool drawn;
  };
  // From 167 metres at speed 10; then a frame at speed 0, and one at 5.
  RaceRig rig;
  rig.quietRoad();
  rig.race.distanceLeft = 177;
  const std::vector<std::pair<float, Step>> frames = {
      {10, {167, 0, false}}, {10, {157, 0, false}}, {1, {156, 0, true}},  {6, {150, 0, true}},
      {10, {140, 10, true}}, {0, {140, 10, true}},  {5, {135, 15, true}},
  };
  for (const auto& [speed, step] : frames) {
    SCOPED_TRACE(step.distanceAfter);
    rig.race.speed = speed;
    EXPECT_EQ(advanceRace(rig.g), std::nullopt);
    EXPECT_EQ(rig.race.distanceLeft, step.distanceAfter);
    EXPECT_EQ(rig.race.finishY, step.finishYAfter);
    drawRoad(rig.g);
    const int top = static_cast<int>(step.finishYAfter);
    // The banner's checker over the dark grey box: its 0 cells show 8, its 15 cells 7.
    EXPECT_EQ(rig.drawn(75, top + 2), step.drawn ? 8 : 14);
    EXPECT_EQ(rig.drawn(83, top + 2), step.drawn ? 7 : 14);
    EXPECT_EQ(rig.drawn(75, top + 32), step.drawn ? 8 : 14);
    EXPECT_EQ(rig.drawn(75, top + 33), 14);
    EXPECT_EQ(rig.drawn(69, top + 2), 2);  // the band spans the road only
  }
}

TEST(FinishBand, PushedOffTheBottomShowsItsVisiblePart) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.distanceLeft = 40;
  rig.race.finishY = 185;  // after reversing over the scroll mark and back
  drawRoad(rig.g);
  EXPECT_EQ(rig.drawn(75, 190), 8);
  EXPECT_EQ(rig.drawn(75, 199), 7);
  EXPECT_EQ(rig.drawn(75, 184), 14);
}

TEST(DrawRoad, WaitsForTheRetraceAndRoundsTheColours) {
  RaceRig rig;
  rig.quietRoad();
  rig.settings.grassColor = 2.5F;  // ties go to the even attribute
  rig.settings.roadColor = 13.5F;
  rig.dos.sleepSeconds(0.005F);
  drawRoad(rig.g);
  EXPECT_DOUBLE_EQ(rig.host.now(), 1.0 / 60.0);
  EXPECT_EQ(rig.drawn(0, 0), 2);
  EXPECT_EQ(rig.drawn(69, 199), 2);
  EXPECT_EQ(rig.drawn(70, 100), 8);
  EXPECT_EQ(rig.drawn(71, 100), 14);
  EXPECT_EQ(rig.drawn(249, 0), 14);
  EXPECT_EQ(rig.drawn(250, 199), 8);
  EXPECT_EQ(rig.drawn(319, 100), 2);
  // Already in the retrace: no wait.
  drawRoad(rig.g);
  EXPECT_DOUBLE_EQ(rig.host.now(), 1.0 / 60.0);
}

TEST(RaceLoop, FinishedAtTheTopOfAFrameReadsNoKeyAndDrawsNothing) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 10;
  rig.race.distanceLeft = 5;
  rig.press(0, kKeyLeft);
  EXPECT_EQ(runFrames(rig, 5), FrameEnd::Finished);
  ASSERT_EQ(rig.frames.frames.size(), 1U);
  EXPECT_FALSE(rig.frames.frames[0].key.has_value());
  EXPECT_EQ(rig.frames.frames[0].end, FrameEnd::Finished);
  EXPECT_EQ(rig.race.distanceLeft, -5);
  EXPECT_TRUE(rig.log.tones.empty());
  EXPECT_TRUE(rig.log.copies.empty());
  EXPECT_EQ(rig.dos.pollKey(), kKeyLeft);
}

TEST(RaceLoop, FinishedAtExactlyZeroBeforeAnyCollision) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 10;
  rig.race.distanceLeft = 10;
  rig.race.obstacleX = 100;  // right in front of the car, in the hit window
  rig.race.obstacleY = 150;
  EXPECT_EQ(runFrames(rig, 5), FrameEnd::Finished);
  ASSERT_EQ(rig.frames.frames.size(), 1U);
  EXPECT_EQ(rig.frames.frames[0].key, "");
  EXPECT_EQ(rig.frames.frames[0].end, FrameEnd::Finished);
  EXPECT_EQ(rig.race.distanceLeft, 0);
  EXPECT_EQ(rig.race.body, 350);
  ASSERT_EQ(rig.log.tones.size(), 1U);  // the engine, and no hit
  EXPECT_EQ(rig.log.tones[0].freqHz, 260);
  EXPECT_TRUE(rig.log.copies.empty());
}

TEST(RaceLoop, ReRollFrameShowsNothingNewAndLosesItsEsc) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 10;
  rig.race.distanceLeft = 1000;
  rig.race.obstacleY = 171;
  rig.race.obstacleKind = 3;
  rig.press(0, kKeyEsc);
  std::vector<std::size_t> rndAtFrameEnd;
  rig.frames.onFrame = [&](const FrameSeen&) { rndAtFrameEnd.push_back(rig.log.rnd.size()); };
  EXPECT_EQ(runFrames(rig, 2), std::nullopt);
  ASSERT_EQ(rig.frames.frames.size(), 2U);
  const FrameSeen& leg = rig.frames.frames[0];
  EXPECT_EQ(leg.end, FrameEnd::Leg);
  EXPECT_EQ(leg.key, kKeyEsc);
  EXPECT_EQ(leg.state.obstacleY, 0);  // the state after startLeg
  EXPECT_EQ(leg.state.obstacleKind, rig.log.rnd[4] * 20.0F);
  EXPECT_EQ(leg.state.distanceLeft, 990);
  EXPECT_EQ(leg.state.bushLeftY, 90);  // no scroll
  // Only the five draws of the new leg: no dust, and below no tone and no page.
  EXPECT_EQ(rndAtFrameEnd[0], 5U);
  const FrameSeen& next = rig.frames.frames[1];
  EXPECT_EQ(next.end, FrameEnd::Next);
  EXPECT_EQ(next.key, "");
  EXPECT_EQ(next.state.obstacleY, 10);
  ASSERT_EQ(rig.log.copies.size(), 1U);
  EXPECT_EQ(rig.log.tones.size(), 1U);
}

TEST(RaceLoop, ObstacleExactlyAt170IsNoReRoll) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 1;
  rig.race.obstacleY = 170;
  runFrames(rig, 1);
  EXPECT_EQ(rig.frames.frames[0].end, FrameEnd::Next);
  EXPECT_EQ(rig.race.obstacleY, 171);
}

TEST(RaceLoop, EscEndsTheRaceAfterThePageCopy) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 4;
  rig.press(0, kKeyEsc);
  EXPECT_EQ(runFrames(rig, 5), FrameEnd::Esc);
  ASSERT_EQ(rig.frames.frames.size(), 1U);
  EXPECT_EQ(rig.frames.frames[0].end, FrameEnd::Esc);
  EXPECT_EQ(rig.log.copies.size(), 1U);
}

TEST(RaceLoop, AWreckWinsOverEscInTheSameFrame) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.body = 1;
  rig.race.speed = 2;
  rig.race.obstacleX = 100;
  rig.race.obstacleY = 150;
  rig.press(0, kKeyEsc);
  EXPECT_EQ(runFrames(rig, 5), FrameEnd::Crash);
  ASSERT_EQ(rig.frames.frames.size(), 1U);
  EXPECT_EQ(rig.frames.frames[0].end, FrameEnd::Crash);
  EXPECT_EQ(rig.frames.frames[0].key, kKeyEsc);
  EXPECT_EQ(rig.race.body, -3);
  // The hook comes after the crash sequence: its last tone has started by then.
  ASSERT_FALSE(rig.log.tones.empty());
  EXPECT_EQ(rig.log.tones.back().freqHz, 50);
  EXPECT_GE(rig.frames.frames[0].t, rig.log.tones.back().start);
}

TEST(RaceLoop, KeysApplyInSuccessiveFramesInTheOrderTyped) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 4;
  rig.press(0, kKeyUp);
  rig.press(0, kKeyRight);
  runFrames(rig, 3);
  ASSERT_EQ(rig.frames.frames.size(), 3U);
  EXPECT_EQ(rig.frames.frames[0].key, kKeyUp);
  EXPECT_EQ(rig.frames.frames[0].state.speed, 5);
  EXPECT_EQ(rig.frames.frames[1].key, kKeyRight);
  EXPECT_EQ(rig.frames.frames[1].state.playerX, 100 + 4 + 2.5F);
  EXPECT_EQ(rig.frames.frames[2].key, "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.frames.frames[i].n, i + 1);
}

TEST(RaceLoop, EveryForwardFrameLastsOneEngineTone) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 10;
  rig.race.playerX = 240;  // right of every obstacle a new leg can bring
  runFrames(rig, 40);
  ASSERT_EQ(rig.frames.frames.size(), 40U);
  // The obstacle starts at 0 and moves 10 a frame: frame 19 finds it past 170, and frame 38.
  for (const FrameSeen& f : rig.frames.frames)
    EXPECT_EQ(f.end, f.n == 19 || f.n == 38 ? FrameEnd::Leg : FrameEnd::Next) << f.n;
  // A re-roll frame plays no tone; every other frame one, back to back: 36.4 frames a second.
  ASSERT_EQ(rig.log.tones.size(), 38U);
  for (std::size_t i = 0; i < rig.log.tones.size(); ++i) {
    EXPECT_EQ(rig.log.tones[i].freqHz, 260);
    EXPECT_NEAR(rig.log.tones[i].start, static_cast<double>(i) * 0.5 / 18.2, 1e-9);
  }
}

}  // namespace
}  // namespace gs
