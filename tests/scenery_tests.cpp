/*
 * Runs the scenery work of a race frame one stage at a time: the scroll of the obstacle and
 * bushes, the drawing of the scene with the player's car, and the engine tone. A test writes the
 * race fields it needs into a rig, calls one stage and reads back the fields, single pixels of the
 * page, or the log of random draws and tones. The tables sit on both sides of a threshold, so a
 * changed comparison or rounding shows up as a named case. The drawing tests need the page cleared
 * first, because a pixel of 0 is read as nothing drawn there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "race_rig.h"

namespace gs {
namespace {

using race_rig::kCarColors;
using race_rig::kObstacleColors;
using race_rig::RaceRig;

// Pins the order inside one frame. Speed is first lifted to at least -1, then an obstacle already
// past 170 ends the frame with nothing moved, then everything scrolls by the speed, and only after
// that is the speed capped. With car 2 at speed 15, an obstacle at 20 lands on 35, not 32, and the
// speed is left at 12.
TEST(AdvanceScenery, ScrollWrapFloorAndCap) {
  struct Case {
    const char* what;
    float car;
    float speed;
    float obstacleY, bushLeftY, bushRightY;
    bool goesOn;
    float speedAfter, obstacleYAfter, bushLeftYAfter, bushRightYAfter;
  };
  // The bush names give the position after the scroll: 176 + 10 = 186 wraps to -60, while 175 + 10
  // = 185 stays. The obstacle is judged before the scroll, so 170 may still move to 171.
  const std::vector<Case> cases = {
      {"plain scroll", 1, 10, 50, 90, 150, true, 10, 60, 100, 160},
      {"floor before the scroll", 1, -2, 50, 90, 150, true, -1, 49, 89, 149},
      {"reversing takes everything up", 1, -1, 1, 1, 1, true, -1, 0, 0, 0},
      {"obstacle exactly at 170 goes on", 1, 1, 170, 90, 150, true, 1, 171, 91, 151},
      {"obstacle past 170 ends the frame", 1, 10, 171, 90, 150, false, 10, 171, 90, 150},
      {"floor also in a frame that ends", 1, -3, 171, 90, 150, false, -1, 171, 90, 150},
      {"cap skipped in a frame that ends", 2, 15, 175, 90, 150, false, 15, 175, 90, 150},
      {"left bush at 186 wraps", 1, 10, 0, 176, 150, true, 10, 10, -60, 160},
      {"left bush at 185 stays", 1, 10, 0, 175, 150, true, 10, 10, 185, 160},
      {"right bush at 191 wraps", 1, 10, 0, 90, 181, true, 10, 10, 100, 0},
      {"right bush at 190 stays", 1, 10, 0, 90, 180, true, 10, 10, 100, 190},
      {"scroll by the lifted speed, then cap", 2, 15, 20, 90, 150, true, 12, 35, 105, 165},
      {"HAMMER capped at 10", 1, 11, 20, 90, 150, true, 10, 31, 101, 161},
      {"CHAMPION capped at 10", 3, 12, 20, 90, 150, true, 10, 32, 102, 162},
      {"SPEEDSTER keeps 12", 2, 12, 20, 90, 150, true, 12, 32, 102, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceRig rig;
    rig.quietRoad(c.car);
    rig.race.speed = c.speed;
    rig.race.obstacleY = c.obstacleY;
    rig.race.bushLeftY = c.bushLeftY;
    rig.race.bushRightY = c.bushRightY;
    // A returned value means the frame ends here; an empty result lets it go on.
    EXPECT_EQ(advanceScenery(rig.g).has_value(), !c.goesOn);
    EXPECT_EQ(rig.race.speed, c.speedAfter);
    EXPECT_EQ(rig.race.obstacleY, c.obstacleYAfter);
    EXPECT_EQ(rig.race.bushLeftY, c.bushLeftYAfter);
    EXPECT_EQ(rig.race.bushRightY, c.bushRightYAfter);
  }
}

// The scene stage on a page cleared to attribute 0, with the car standing so no dust falls.
struct SceneRig : RaceRig {
  explicit SceneRig(float car = 1) {
    quietRoad(car);
    dos.clearScreen();
  }
  void draw() { drawSceneryAndPlayerCar(g); }
};

TEST(DrawScenery, ObstacleImageByKind) {
  struct Case {
    float kind;
    int image;  // 0: none
  };
  // The kinds that divide the ranges, 5, 10 and 15, draw nothing, so each image needs a kind
  // strictly between two of them; 0 itself still gives image 1.
  const std::vector<Case> cases = {
      {0, 1},     {4.99F, 1}, {5, 0},  {5.01F, 2}, {9.99F, 2},  {10, 0},
      {10.5F, 3}, {14.9F, 3}, {15, 0}, {15.1F, 4}, {19.99F, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SceneRig rig;
    rig.race.obstacleX = 150;
    rig.race.obstacleY = 50;
    rig.race.obstacleKind = c.kind;
    rig.draw();
    // The last column and row of the image, then one pixel beyond each: 40 by 19 pixels, from
    // (150, 50) to (189, 68).
    EXPECT_EQ(rig.drawn(150, 50), kObstacleColors[c.image]);
    EXPECT_EQ(rig.drawn(189, 68), kObstacleColors[c.image]);
    EXPECT_EQ(rig.drawn(190, 68), 0);
    EXPECT_EQ(rig.drawn(189, 69), 0);
  }
}

TEST(DrawScenery, ObstacleDrawnOnlyStrictlyInsideItsWindow) {
  struct Case {
    float y;
    bool drawn;
  };
  const std::vector<Case> cases = {{-1, false}, {0, false},   {1, true},
                                   {169, true}, {170, false}, {175, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    SceneRig rig;
    rig.race.obstacleX = 180;
    rig.race.obstacleY = c.y;
    rig.draw();
    // Probes the obstacle's top row, held within rows 0 to 199 so the pixel read is on the page; y
    // = -1 is looked for on row 0.
    const int y = c.y < 0 ? 0 : static_cast<int>(c.y) < 200 ? static_cast<int>(c.y) : 199;
    EXPECT_EQ(rig.drawn(200, y), c.drawn ? kObstacleColors[1] : 0);
  }
}

TEST(DrawScenery, PlayerCarByCarChoice) {
  for (const float car : {1.0F, 2.0F, 3.0F}) {
    SCOPED_TRACE(car);
    SceneRig rig(car);
    rig.race.playerX = 120.5F;  // a half step rounds to the even pixel: 120
    rig.draw();
    const std::uint8_t c = kCarColors[static_cast<int>(car)];
    // Two opposite corners of the car, then a pixel just outside each side: columns 120 to 133 and
    // rows 140 to 165.
    EXPECT_EQ(rig.drawn(120, 140), c);
    EXPECT_EQ(rig.drawn(133, 165), c);
    EXPECT_EQ(rig.drawn(119, 150), 0);
    EXPECT_EQ(rig.drawn(134, 150), 0);
    EXPECT_EQ(rig.drawn(125, 139), 0);
    EXPECT_EQ(rig.drawn(125, 166), 0);
  }
}

// A car at -6 covers columns -6 to 7, so it is cut at the edge, neither moved nor dropped: 0 to 7
// show it and 8 is empty. At -30 it ends at column -17 and nothing is left to see.
TEST(DrawScenery, CarPushedOffTheLeftEdgeShowsWhatIsLeftOfIt) {
  SceneRig rig;
  rig.race.playerX = -6;
  rig.draw();
  EXPECT_EQ(rig.drawn(0, 150), kCarColors[1]);
  EXPECT_EQ(rig.drawn(7, 150), kCarColors[1]);
  EXPECT_EQ(rig.drawn(8, 150), 0);
  SceneRig gone;
  gone.race.playerX = -30;
  gone.draw();
  EXPECT_EQ(gone.drawn(0, 150), 0);
}

TEST(DrawScenery, BushOutlineAndFillThresholds) {
  struct Case {
    float y;
    bool outline;
    bool filled;
  };
  const std::vector<Case> cases = {
      {-60, false, false}, {0, false, false},   {5, true, false},
      {10, true, false},   {10.5F, true, true}, {90, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    SceneRig rig;
    rig.race.bushLeftY = c.y;
    rig.race.bushRightY = c.y;
    rig.draw();
    // The rightmost point of each outline is on the centre row.
    const int row = static_cast<int>(std::nearbyint(c.y));
    // A bush at -60 has its centre above the page, so row 0 is read instead and must be empty.
    const int visibleRow = row < 0 ? 0 : row;
    EXPECT_EQ(rig.drawn(40, visibleRow), c.outline ? 8 : 0);
    EXPECT_EQ(rig.drawn(295, visibleRow), c.outline ? 8 : 0);
    // Columns 29 and 284 lie 11 pixels inside the outline points at 40 and 295. The fill needs y
    // above 10, so at exactly 10 they are still 0.
    EXPECT_EQ(rig.drawn(29, visibleRow), c.filled ? 10 : 0);
    EXPECT_EQ(rig.drawn(284, visibleRow), c.filled ? 10 : 0);
    // The fill stays inside the outline.
    EXPECT_EQ(rig.drawn(50, visibleRow), 0);
    EXPECT_EQ(rig.drawn(15, 199), 0);
  }
}

TEST(DrawScenery, DustCountsAndPlace) {
  struct Case {
    float speed;
    std::size_t specks;
  };
  const std::vector<Case> cases = {{-1, 0}, {0, 0}, {0.25F, 0}, {0.5F, 1},
                                   {1, 2},  {3, 6}, {10, 20},   {12, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    SceneRig rig;
    rig.race.speed = c.speed;
    rig.race.playerX = 150.5F;
    rig.draw();
    // Each speck takes two random numbers, so the log gives the exact number of specks: speed 3
    // makes 6 specks and 12 draws.
    EXPECT_EQ(rig.log.rnd.size(), 2 * c.specks);
    int brown = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (rig.drawn(x, y) == 6) {
          ++brown;
          // dx in [0, 12) from the car's left edge, dy in [0, 8) from row 167.
          EXPECT_GE(x, 150);
          EXPECT_LE(x, 163);
          EXPECT_GE(y, 167);
          EXPECT_LE(y, 175);
        }
    // Pixels are counted here, and two specks can fall on the same one, so the specks are only an
    // upper limit.
    EXPECT_LE(static_cast<std::size_t>(brown), c.specks);
    EXPECT_EQ(brown > 0, c.specks > 0);
  }
}

TEST(DrawScenery, DrawingOrderObstacleCarBushesDust) {
  SceneRig rig;
  rig.race.speed = 12;
  // The obstacle under the car: the car covers it, the dust covers the obstacle's bottom rows.
  rig.race.playerX = 150;
  rig.race.obstacleX = 140;
  rig.race.obstacleY = 150;
  rig.draw();
  // Both images cover (155, 155), so its colour tells which was drawn last; (145, 155) is left of
  // the car and must still show the obstacle.
  EXPECT_EQ(rig.drawn(155, 155), kCarColors[1]);
  EXPECT_EQ(rig.drawn(145, 155), kObstacleColors[1]);
  // Rows 167 and 168 are the obstacle's last two and lie below the car, which ends at 165. Dust
  // seen there must have been drawn over the obstacle.
  int dustOnObstacle = 0;
  for (int y = 167; y <= 168; ++y)
    for (int x = 150; x < 162; ++x) dustOnObstacle += rig.drawn(x, y) == 6 ? 1 : 0;
  EXPECT_GT(dustOnObstacle, 0);
}

TEST(PlayEngineTone, ByTheSignOfTheSpeed) {
  struct Case {
    float speed;
    float freqHz;
    float ticks;
  };
  // Above zero the pitch is 60 + 20 * speed, rounded to a whole number: speed 10 gives 260.
  // Standing still and reversing have fixed pitches and a shorter tone, however fast the car
  // reverses.
  const std::vector<Case> cases = {
      {-1, 220, 0.3F},
      {-4, 220, 0.3F},
      {0, 200, 0.3F},
      {1, 80, 0.5F},
      {10, 260, 0.5F},
      {12, 300, 0.5F},
      {15, 360, 0.5F},
      {0.125F, 62, 0.5F},  // 62.5: a tie goes to the even
                           // number
      {0.375F, 68, 0.5F},  // 67.5
      {0.1F, 62, 0.5F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    RaceRig rig;
    rig.quietRoad();
    rig.race.speed = c.speed;
    playEngineTone(rig.g);
    ASSERT_EQ(rig.log.tones.size(), 1U);
    EXPECT_EQ(rig.log.tones[0].freqHz, c.freqHz);
    EXPECT_EQ(rig.log.tones[0].ticks, c.ticks);
  }
}

TEST(PlayEngineTone, WaitsForTheToneBefore) {
  RaceRig rig;
  rig.quietRoad();
  rig.race.speed = 10;
  playEngineTone(rig.g);
  playEngineTone(rig.g);
  rig.race.speed = 0;
  playEngineTone(rig.g);
  playEngineTone(rig.g);
  ASSERT_EQ(rig.log.tones.size(), 4U);
  // Each start is the sum of the lengths before it, in ticks of 1/18.2 s: 0.5, then 0.5 + 0.5 =
  // 1.0, then 1.0 + 0.3 = 1.3. The change to speed 0 does not cut short the tone already playing.
  EXPECT_NEAR(rig.log.tones[1].start, 0.5 / 18.2, 1e-9);
  EXPECT_NEAR(rig.log.tones[2].start, 1.0 / 18.2, 1e-9);
  EXPECT_NEAR(rig.log.tones[3].start, 1.3 / 18.2, 1e-6);
}

}  // namespace
}  // namespace gs
