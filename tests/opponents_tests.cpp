#include <gtest/gtest.h>

#include <vector>

#include "race/race_loop.h"
#include "race_stage_fixture.h"

namespace gs {
namespace {

struct SteeringCase {
  const char* what;
  int opponent;
  float startX;
  float obstacleX;
  std::vector<float> xAfterEachFrame;
};

TEST(OpponentSteering, FollowsTheWorkedSequences) {
  const std::vector<SteeringCase> cases = {
      {"obstacle right of the middle keeps a car just left of home", 1, 100, 180, {95, 95, 95}},
      {"obstacle straight ahead drives the car right until it clears",
       1,
       100,
       100,
       {110, 115, 120, 125, 130, 135, 140, 140, 140}},
      {"obstacle far left: pulled home, pushed back out", 2, 200, 100, {205, 205, 205}},
      {"obstacle right of the middle walks a car left",
       2,
       200,
       180,
       {190, 185, 180, 175, 170, 165, 160, 160, 160}},
      {"away from home and the obstacle at once", 3, 200, 170, {185, 170, 155, 145, 145, 145}},
      {"home pull and obstacle push cancel", 3, 200, 150, {200, 200, 200}},
      {"obstacle on the middle column: home pull only, on home", 2, 200, 160, {200, 200}},
      {"obstacle on the middle column: home pull only, off home", 1, 112, 160, {107, 102, 97, 97}},
      {"three pixels left of home stays put", 1, 97, 160, {97, 97}},
      {"pushed past the right wall comes back to it", 3, 235, 100, {230, 230, 230}},
      {"pushed past the left wall comes back to it", 1, 60, 200, {75, 75, 75}},
  };
  for (const SteeringCase& c : cases) {
    SCOPED_TRACE(c.what);
    RaceStageFixture f;
    f.race.opponentX[c.opponent] = c.startX;
    f.race.obstacleX = c.obstacleX;
    std::vector<float> seen;
    for (std::size_t frame = 0; frame < c.xAfterEachFrame.size(); ++frame) {
      steerAndDrawOpponents(f.g);
      seen.push_back(f.race.opponentX[c.opponent]);
    }
    EXPECT_EQ(seen, c.xAfterEachFrame);
  }
}

TEST(OpponentSteering, EachOpponentHasItsOwnHomeColumn) {
  RaceStageFixture f;
  f.race.obstacleX = 160;
  f.race.opponentX = {0, 90, 190, 140};
  steerAndDrawOpponents(f.g);
  EXPECT_EQ(f.race.opponentX[1], 95);
  EXPECT_EQ(f.race.opponentX[2], 195);
  EXPECT_EQ(f.race.opponentX[3], 145);
  steerAndDrawOpponents(f.g);
  EXPECT_EQ(f.race.opponentX[1], 100);
  EXPECT_EQ(f.race.opponentX[2], 200);
  EXPECT_EQ(f.race.opponentX[3], 150);
}

TEST(OpponentSteering, NeitherYNorSpeedPlaysAPart) {
  for (float y : {-5000.0F, 50.0F, 173.5F, 4000.0F}) {
    RaceStageFixture f;
    f.race.obstacleX = 100;
    f.race.obstacleY = 150;
    f.race.opponentY[1] = y;
    f.race.opponentSpeed[1] = 7;
    steerAndDrawOpponents(f.g);
    EXPECT_EQ(f.race.opponentX[1], 110) << "y " << y;
  }
}

struct DustCase {
  float speed;
  int specks;
};

TEST(OpponentDust, TwoSpecksPerUnitOfSpeedRoundedDown) {
  const std::vector<DustCase> cases = {{0, 0},     {0.4F, 0}, {0.5F, 1},  {3, 6},
                                       {6.7F, 13}, {7, 14},   {12.9F, 25}};
  for (const DustCase& c : cases) {
    for (int n = 1; n <= 3; ++n) {
      RaceStageFixture f;
      f.race.opponentSpeed[n] = c.speed;
      drawOpponentDust(f.g);
      // Two numbers per speck, dx then dy.
      EXPECT_EQ(f.recorder.rndCount, 2 * c.specks) << "opponent " << n << " speed " << c.speed;
    }
  }
}

TEST(OpponentDust, CarsFarOffTheScreenStillTakeTheirNumbers) {
  RaceStageFixture f;
  f.race.opponentY = {0, -6000, 90, 9000};
  f.race.opponentSpeed = {0, 3, 2, 1.5F};
  drawOpponentDust(f.g);
  EXPECT_EQ(f.recorder.rndCount, 2 * (6 + 4 + 3));
}

}  // namespace
}  // namespace gs
