/*
 * Checks how a race is prepared: the figures of each car, the sweep and countdown tones, the drawn
 * picture, the countdown texts, the starting state and the random draws of a leg. The StartRace
 * tests run startRace on the simulated host, leave it through an exception, and then read what the
 * rig recorded on the way: tones, page copies, random numbers and a snapshot of the race state.
 * The StartLeg tests call startLeg directly on a quiet road. Expected times are plain sums of
 * pauses and tone lengths, because the rig's clock begins at 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/services.h"
#include "race/race_state.h"
#include "race_rig.h"

namespace gs {
namespace {

using race_rig::FrameSeen;
using race_rig::RaceRig;
using race_rig::StopRace;

// Runs startRace up to the moment the first frame would begin.
void runSetUp(RaceRig& rig) {
  // The frame log throws StopRace from raceBegins, after it has stored the race state and the
  // time, so no frame runs and the rig keeps its records for the test to read.
  rig.frames.stopAtBegin = true;
  EXPECT_THROW(startRace(rig.g), StopRace);
  // The frame log throws the same type from frameEnds too; a stored snapshot shows that the race
  // did get as far as raceBegins.
  ASSERT_TRUE(rig.frames.begun.has_value());
}

// The figures are written out here as literals, since StartingValuesForEachCar takes its expected
// values from carStats itself and could not notice a wrong table.
TEST(CarStats, FiguresByCarChoice) {
  struct Case {
    float carChoice;
    CarStats expected;
  };
  const std::vector<Case> cases = {
      {1, {2.0F, 1.0F, 10.0F, 350.0F}},
      {2, {1.5F, 3.0F, 12.0F, 150.0F}},
      {3, {2.0F, 2.0F, 10.0F, 250.0F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carChoice);
    const CarStats& s = carStats(c.carChoice);
    EXPECT_EQ(s.steering, c.expected.steering);
    EXPECT_EQ(s.acceleration, c.expected.acceleration);
    EXPECT_EQ(s.topSpeed, c.expected.topSpeed);
    EXPECT_EQ(s.body, c.expected.body);
  }
}

TEST(StartRace, SweepThenCountdownTones) {
  RaceRig rig;
  runSetUp(rig);
  // Thirteen tones falling by 200 Hz, so tone i is 2500 - 200 * i; the last, i = 12, is 100 Hz and
  // starts at 12 * 0.8 / 18.2, about 0.527 s.
  const std::vector<float> sweep = {2500, 2300, 2100, 1900, 1700, 1500, 1300,
                                    1100, 900,  700,  500,  300,  100};
  ASSERT_EQ(rig.log.tones.size(), sweep.size() + 3);
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rig.log.tones[i].freqHz, sweep[i]);
    EXPECT_EQ(rig.log.tones[i].ticks, 0.8F);
    // Back to back: each waits for the one before it.
    EXPECT_NEAR(rig.log.tones[i].start, static_cast<double>(i) * 0.8 / 18.2, 1e-6);
  }
  // The picture appears as the last sweep tone starts; a second later each countdown step.
  const double pictureT = 12 * 0.8 / 18.2;
  // One copy for the finished picture and one for each of the three countdown texts. The count is
  // asserted because the loop below indexes up to copies[3].
  ASSERT_EQ(rig.log.copies.size(), 4U);
  EXPECT_NEAR(rig.log.copies[0].t, pictureT, 1e-6);
  const std::vector<std::pair<float, float>> countdown = {{600, 5}, {600, 5}, {800, 7}};
  for (std::size_t i = 0; i < countdown.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& tone = rig.log.tones[sweep.size() + i];
    EXPECT_EQ(tone.freqHz, countdown[i].first);
    EXPECT_EQ(tone.ticks, countdown[i].second);
    // READY, ZOOMY and GO fall about 1.527, 2.527 and 3.527 s after the start. The tones are
    // shorter than the one-second pauses, so the pauses set the pace here.
    EXPECT_NEAR(tone.start, pictureT + 1.0 + static_cast<double>(i), 1e-6);
    // Each tone starts before its page copy and sounds through the pause.
    EXPECT_NEAR(rig.log.copies[i + 1].t, tone.start, 1e-9);
  }
  // No pause after GO: the race begins at once, with the 800 Hz tone still sounding.
  EXPECT_NEAR(rig.frames.beginT, pictureT + 3.0, 1e-6);
}

TEST(StartRace, PictureFillsFollowTheirOrder) {
  RaceRig rig;
  runSetUp(rig);
  // The first copy is taken before any countdown text is printed, so the points below see the bare
  // picture.
  const Page& picture = rig.log.copies[0].page;
  const auto at = [&](int x, int y) { return picture[static_cast<std::size_t>(y * 320 + x)]; };
  struct Case {
    int x, y;
    int expected;
    const char* what;
  };
  // Colours are attribute numbers. Many points lie where one shape overlaps another or a fill has
  // to stop at an outline, so drawing the steps in another order, or a fill leaking through a gap,
  // changes at least one of them.
  const std::vector<Case> cases = {
      {160, 10, 7, "roof above the roof lines"},
      {160, 50, 7, "sky above the roof edge turned grey"},
      {300, 60, 7, "right crown above the roof edge turned grey"},
      {300, 100, 2, "right crown below the roof edge"},
      {100, 120, 11, "sky between roof edge and horizon"},
      {44, 115, 2, "left crown"},
      {160, 150, 14, "road"},
      {150, 165, 14, "road just above the dashboard: the dashboard fill stays in its strip"},
      {230, 180, 7, "dashboard strip"},
      {300, 195, 7, "lower body below the dashboard lower edge"},
      {160, 30, 8, "roof line"},
      {165, 100, 3, "mirror glass"},
      {125, 87, 8, "mirror frame"},
      {160, 80, 8, "mirror stem over the roof edge"},
      {0, 80, 0, "roof edge"},
      {5, 150, 2, "grass left of the road"},
      // One row for each outline, trunk and line not named above.
      {92, 150, 8, "left road edge"},
      {224, 150, 8, "right road edge"},
      {100, 140, 8, "horizon"},
      {42, 145, 6, "left trunk"},
      {28, 118, 8, "left crown outline"},
      {309, 148, 6, "right trunk"},
      {255, 85, 8, "right crown outline below the roof edge"},
      {5, 155, 0, "left window pillar"},
      {310, 148, 0, "right window pillar over the right trunk"},
      {3, 194, 0, "body outline down to the left"},
      {315, 197, 0, "body outline down to the right"},
      {10, 195, 0, "body line under the left pillar"},
      {295, 195, 0, "body line under the right pillar"},
      {215, 189, 0, "dashboard line, right"},
      {95, 189, 0, "dashboard line inside the wheel"},
      {265, 189, 0, "dashboard line, far right"},
      {55, 189, 8, "dashboard line under the wheel's ring, painted over by the ring"},
      {90, 170, 8, "steering wheel ring"},
      {90, 185, 7, "dashboard inside the wheel's inner rim"},
      {40, 0, 8, "left roof line"},
      {280, 0, 8, "right roof line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(at(c.x, c.y), c.expected);
  }
  // Before the race begins attribute 0 shows black; during it, dark grey.
  EXPECT_EQ(rig.dos.display().backgroundColor(), 8);
  EXPECT_EQ(rig.dos.display().foregroundColor(), 15);
}

TEST(StartRace, CountdownTextsOverwriteEachOtherInPlace) {
  RaceRig rig;
  runSetUp(rig);
  struct Step {
    float color;
    const char* text;
  };
  const std::vector<Step> steps = {{12, " READY..."}, {14, " ZOOMY..."}, {10, " GO !!!   "}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].text);
    // A second, blank display prints the same text and serves as the reference; only the text's
    // own cells are compared, as the picture around them is missing from it.
    Display expected;
    expected.setScreenMode();
    expected.setColor(steps[i].color);
    expected.locate(17, 17);
    expected.printText(steps[i].text, true);
    const Page& shown = rig.log.copies[i + 1].page;
    // Row 17 from column 17 on, ten cells: the longest text; the shorter ones leave the tenth
    // cell as the picture had it.
    const int cells = i == 2 ? 10 : 9;
    // Whole cells are compared, background included, so remains of the previous text count as
    // differences. GO relies on its three trailing spaces for this: they wipe the last dots of
    // ZOOMY.
    int differing = 0;
    // Cells are 8 pixels square and counted from 1, so row 17 and column 17 both begin at pixel
    // (17 - 1) * 8 = 128.
    for (int y = 128; y < 136; ++y)
      for (int x = 128; x < 128 + 8 * cells; ++x) {
        const auto idx = static_cast<std::size_t>(y * 320 + x);
        if (shown[idx] != expected.drawingPage()[idx]) ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

// Each car gets a new rig whose state is first filled with values that differ from the expected
// ones, so a field that the set-up forgets to write shows up.
TEST(StartRace, StartingValuesForEachCar) {
  for (const float car : {1.0F, 2.0F, 3.0F}) {
    SCOPED_TRACE(car);
    RaceRig rig;
    rig.settings.carChoice = car;
    rig.settings.difficulty = 4;
    // Leftovers of an earlier race must not survive.
    rig.race.body = -7;
    rig.race.position = 1;
    rig.race.speed = 9;
    rig.race.playerX = 3;
    rig.race.finishY = 99;
    rig.race.distanceLeft = -5;
    rig.race.bushLeftY = 1;
    rig.race.bushRightY = 1;
    rig.race.opponentX = {0, 1, 1, 1};
    rig.race.opponentY = {0, 1, 1, 1};
    rig.race.opponentSpeed = {0, 0, 0, 0};
    rig.race.obstacleY = 150;
    runSetUp(rig);
    const RaceState& r = *rig.frames.begun;
    const CarStats& stats = carStats(car);
    EXPECT_EQ(r.steering, stats.steering);
    EXPECT_EQ(r.acceleration, stats.acceleration);
    EXPECT_EQ(r.body, stats.body);
    EXPECT_EQ(r.position, 4);
    EXPECT_EQ(r.distanceLeft, 10000);
    EXPECT_EQ(r.speed, 0);
    EXPECT_EQ(r.playerX, 100);
    EXPECT_EQ(r.playerY, 140);
    EXPECT_EQ(r.bushLeftY, 90);
    EXPECT_EQ(r.bushRightY, 150);
    EXPECT_EQ(r.opponentX[1], 100);
    EXPECT_EQ(r.opponentX[2], 200);
    EXPECT_EQ(r.opponentX[3], 200);
    EXPECT_EQ(r.finishY, 0);
    EXPECT_EQ(r.opponentY[1], 100);
    EXPECT_EQ(r.opponentY[2], 100);
    EXPECT_EQ(r.opponentY[3], 150);
    EXPECT_EQ(r.obstacleY, 0);
    // The first leg's five draws are the only random numbers of the set-up.
    EXPECT_EQ(rig.log.rnd.size(), 5U);
  }
}

// Pins which draw feeds which value: opponent 2 comes first, then 1, then 3, then the obstacle's
// place and kind. Swapping two draws would change every race played from a given seed. With
// difficulty 4, a draw of 0.5 gives a speed of 0.5 * 3 + 4 + 2 = 7.5, and for the obstacle x =
// 137.5 and kind 10.
TEST(StartLeg, FiveDrawsInTheirOrder) {
  RaceRig rig;
  rig.quietRoad();
  for (const float difficulty : {0.0F, 4.0F, 8.0F, 2.5F}) {
    SCOPED_TRACE(difficulty);
    rig.settings.difficulty = difficulty;
    // The quiet road already has the obstacle at 0, so it is moved away first; otherwise the reset
    // to 0 could not be seen.
    rig.race.obstacleY = 171;
    const RaceState before = rig.race;
    // The log keeps growing over the loop, and v[0] must be this leg's first draw.
    rig.log.rnd.clear();
    startLeg(rig.g);
    ASSERT_EQ(rig.log.rnd.size(), 5U);
    const std::vector<float>& v = rig.log.rnd;
    const RaceState& r = rig.race;
    EXPECT_EQ(r.opponentSpeed[2], v[0] * 3.0F + difficulty + 2.0F);
    EXPECT_EQ(r.opponentSpeed[1], v[1] * 3.0F + difficulty + 2.0F);
    EXPECT_EQ(r.opponentSpeed[3], v[2] * 3.0F + difficulty + 2.0F);
    EXPECT_EQ(r.obstacleX, v[3] * 125.0F + 75.0F);
    EXPECT_EQ(r.obstacleKind, v[4] * 20.0F);
    EXPECT_EQ(r.obstacleY, 0);
    // Nothing else moves.
    EXPECT_EQ(r.opponentX, before.opponentX);
    EXPECT_EQ(r.opponentY, before.opponentY);
    EXPECT_EQ(r.playerX, before.playerX);
    EXPECT_EQ(r.distanceLeft, before.distanceLeft);
    EXPECT_EQ(r.bushLeftY, before.bushLeftY);
    EXPECT_EQ(r.finishY, before.finishY);
  }
}

TEST(StartLeg, SpeedsLieInTheirRangeAndReplaceAStoppedOpponent) {
  for (const float difficulty : {0.0F, 8.0F}) {
    SCOPED_TRACE(difficulty);
    RaceRig rig;
    rig.quietRoad();
    rig.settings.difficulty = difficulty;
    for (int leg = 0; leg < 200; ++leg) {
      // Zeroed before every leg: the lower bound of difficulty + 2 then fails if startLeg keeps a
      // stopped opponent's speed.
      rig.race.opponentSpeed[1] = 0;  // stopped in a collision
      startLeg(rig.g);
      for (int n = 1; n <= 3; ++n) {
        EXPECT_GE(rig.race.opponentSpeed[n], difficulty + 2);
        EXPECT_LT(rig.race.opponentSpeed[n], difficulty + 5);
      }
      EXPECT_GE(rig.race.obstacleX, 75);
      EXPECT_LT(rig.race.obstacleX, 200);
      EXPECT_GE(rig.race.obstacleKind, 0);
      EXPECT_LT(rig.race.obstacleKind, 20);
    }
  }
}

// The key ends the pause it arrives in but stays in the keyboard buffer. It does not shorten the
// later pauses, and the first frame still reads it as its own key.
TEST(StartRace, UpPressedDuringTheCountdownCutsThePauseAndDrivesTheFirstFrame) {
  RaceRig rig;
  // Here the race must run past raceBegins, so the log stops it after one frame instead of using
  // runSetUp.
  rig.frames.stopAfterFrames = 1;
  const double pictureT = 12 * 0.8 / 18.2;
  rig.press(pictureT + 0.5, kKeyUp);  // half way through the first pause
  EXPECT_THROW(startRace(rig.g), StopRace);
  // READY came half a second early; the other two pauses ran in full.
  ASSERT_GE(rig.log.tones.size(), 16U);
  // Index 13 is READY, the first tone after the thirteen of the sweep; 14 is ZOOMY and 15 is GO.
  EXPECT_NEAR(rig.log.tones[13].start, pictureT + 0.5, 1e-6);
  EXPECT_NEAR(rig.log.tones[14].start, pictureT + 1.5, 1e-6);
  EXPECT_NEAR(rig.frames.beginT, pictureT + 2.5, 1e-6);
  ASSERT_EQ(rig.frames.frames.size(), 1U);
  const FrameSeen& f = rig.frames.frames[0];
  EXPECT_EQ(f.key, kKeyUp);
  EXPECT_EQ(f.state.speed, 1);
  // The first frame's engine tone waits for GO's 7 ticks, so the frame shows only then.
  ASSERT_EQ(rig.log.tones.size(), 17U);
  // The engine tone is speed * 20 + 60 Hz, which at speed 1 gives 80.
  EXPECT_EQ(rig.log.tones[16].freqHz, 80);
  EXPECT_NEAR(rig.log.tones[16].start, pictureT + 2.5 + 7 / 18.2, 1e-6);
}

// Both races share one rig, so the second starts from the first one's state. Car 2 differs from
// car 1 in all three figures checked, so any figure left over would be noticed.
TEST(StartRace, ChoosingHammerBeforeASecondRaceGivesItsFigures) {
  RaceRig rig;
  rig.settings.carChoice = 2;
  runSetUp(rig);
  EXPECT_EQ(rig.frames.begun->body, 150);
  rig.settings.carChoice = 1;
  // Without this the old snapshot would satisfy runSetUp's check even if the second race never
  // began.
  rig.frames.begun.reset();
  runSetUp(rig);
  EXPECT_EQ(rig.frames.begun->steering, 2);
  EXPECT_EQ(rig.frames.begun->acceleration, 1);
  EXPECT_EQ(rig.frames.begun->body, 350);
}

}  // namespace
}  // namespace gs
