/*
 * Pins down how the three opponents steer, how they are drawn and how their dust uses random
 * numbers. A test builds a StageRig, overwrites the race state it cares about, calls
 * steerAndDrawOpponents or drawOpponentDust, and then reads the state, the drawing page or the log
 * of random draws. Steering changes opponentX in place, so repeated calls on one rig play
 * successive frames, while a new rig starts a case afresh. Opponents are numbered 1 to 3, and slot
 * 0 of the state arrays is only filler here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "race_rig.h"

namespace gs {
namespace {

using race_rig::pixelAt;
using race_rig::StageRig;

// One start position and the column expected after successive calls. The length of xAfterEachFrame
// also sets how many frames are run, and a repeated last value shows that the car has settled.
struct SteeringCase {
  const char* what;
  int opponent;
  float startX;
  float obstacleX;
  std::vector<float> xAfterEachFrame;
};

// The rows fit a pull of 5 towards home plus a push of 5 away from the obstacle's side of column
// 160, or 10 when the car is near it. Opponent 3 at 200 with the obstacle at 170 gets -5 and -10,
// giving 185. With the obstacle at 150 it gets -5 and +5, and stays at 200.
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
    StageRig f;
    f.race.opponentX[c.opponent] = c.startX;
    f.race.obstacleX = c.obstacleX;
    std::vector<float> seen;
    for (std::size_t frame = 0; frame < c.xAfterEachFrame.size(); ++frame) {
      steerAndDrawOpponents(f.g);
      seen.push_back(f.race.opponentX[c.opponent]);
    }
    // Exact float comparison works because the expected positions are whole numbers, which float
    // holds without rounding.
    EXPECT_EQ(seen, c.xAfterEachFrame);
  }
}

// An obstacle on column 160 pushes neither way, so the movement left is the home pull: 90 goes to
// 95 and then 100.
TEST(OpponentSteering, EachOpponentHasItsOwnHomeColumn) {
  StageRig f;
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
    StageRig f;
    f.race.obstacleX = 100;
    f.race.obstacleY = 150;
    f.race.opponentY[1] = y;
    f.race.opponentSpeed[1] = 7;
    steerAndDrawOpponents(f.g);
    EXPECT_EQ(f.race.opponentX[1], 110) << "y " << y;
  }
}

// The expected specks are the whole part of twice the speed: 6.7 gives 13.4, so 13, and 0.4 gives
// 0.8, so none.
struct DustCase {
  float speed;
  int specks;
};

TEST(OpponentDust, TwoSpecksPerUnitOfSpeedRoundedDown) {
  const std::vector<DustCase> cases = {{0, 0},     {0.4F, 0}, {0.5F, 1},  {3, 6},
                                       {6.7F, 13}, {7, 14},   {12.9F, 25}};
  for (const DustCase& c : cases) {
    for (int n = 1; n <= 3; ++n) {
      StageRig f;
      f.race.opponentSpeed[n] = c.speed;
      drawOpponentDust(f.g);
      // Two numbers per speck, dx then dy.
      EXPECT_EQ(f.log.rndCount(), 2 * c.specks) << "opponent " << n << " speed " << c.speed;
    }
  }
}

// The draws come from a sequence shared between cars, so skipping an unseen car would shift the
// numbers of whatever draws next. Speeds 3, 2 and 1.5 give 6, 4 and 3 specks.
TEST(OpponentDust, CarsFarOffTheScreenStillTakeTheirNumbers) {
  StageRig f;
  f.race.opponentY = {0, -6000, 90, 9000};
  f.race.opponentSpeed = {0, 3, 2, 1.5F};
  drawOpponentDust(f.g);
  EXPECT_EQ(f.log.rndCount(), 2 * (6 + 4 + 3));
}

// The rows of the page where opponent n's colour shows in column x.
std::vector<int> rowsOfColor(const Page& page, int x, std::uint8_t color) {
  std::vector<int> rows;
  for (int y = 0; y < kScreenHeight; ++y)
    if (pixelAt(page, x, y) == color) rows.push_back(y);
  return rows;
}

// Both ends are included, so span(100, 125) is the 26 rows of a car image. It is empty when last
// is below first.
std::vector<int> span(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// Both limits are exclusive: 0 and 174 draw nothing, while 0.5 and 173.5 do. Those two halves
// round to the even rows 0 and 174, and from 174 the 26 rows end exactly on the last screen row,
// 199.
TEST(OpponentDrawing, OnlyInsideTheDrawingWindow) {
  struct WindowCase {
    float y;
    std::vector<int> rows;
  };
  const std::vector<WindowCase> cases = {
      {0, {}},
      {-30, {}},
      {174, {}},
      {500, {}},
      {173.5F, span(174, 199)},
      {0.5F, span(0, 25)},
      {1, span(1, 26)},
      {100, span(100, 125)},
  };
  for (const WindowCase& c : cases) {
    for (int n = 1; n <= 3; ++n) {
      StageRig f;
      f.race.obstacleX = 160;
      f.race.opponentX = {0, 100, 200, 150};
      f.race.opponentY[n] = c.y;
      steerAndDrawOpponents(f.g);
      // The test images have one colour per opponent, 11 to 13, so a row found belongs to car n
      // and no other.
      const auto color = static_cast<std::uint8_t>(10 + n);
      EXPECT_EQ(
          rowsOfColor(f.dos.display().drawingPage(), static_cast<int>(f.race.opponentX[n]), color),
          c.rows)
          << "opponent " << n << " at y " << c.y;
    }
  }
}

// The car starts at 100 and is pushed to 110 before it is drawn, so an image left at the old
// column would fail. It covers 14 columns, 110 to 123, and the 7s on either side show that nothing
// spills over.
TEST(OpponentDrawing, DrawnWhereTheSteeringLeftItOverWhatWasThere) {
  StageRig f;
  f.dos.fillBox(0, 0, 320, 200, 7);
  f.race.obstacleX = 100;
  f.race.opponentY[1] = 50;
  steerAndDrawOpponents(f.g);
  ASSERT_EQ(f.race.opponentX[1], 110);
  const Page& page = f.dos.display().drawingPage();
  // Opaque: the image's own colour, not mixed with the road under it.
  for (int x = 105; x <= 128; ++x)
    EXPECT_EQ(pixelAt(page, x, 60), x >= 110 && x <= 123 ? 11 : 7) << "x " << x;
}

TEST(OpponentDrawing, LaterOpponentsCoverEarlierOnes) {
  StageRig f;
  f.race.obstacleX = 160;
  // After the home pull: opponent 1 at 135, opponent 2 at 140, opponent 3 at 145.
  f.race.opponentX = {0, 140, 135, 140};
  f.race.opponentY = {0, 60, 60, 60};
  steerAndDrawOpponents(f.g);
  ASSERT_EQ(f.race.opponentX[1], 135);
  ASSERT_EQ(f.race.opponentX[2], 140);
  ASSERT_EQ(f.race.opponentX[3], 145);
  const Page& page = f.dos.display().drawingPage();
  std::string seen;
  // Steps of 5 between cars 14 columns wide leave 5 columns of car 1, 5 of car 2 and all 14 of car
  // 3, with one background pixel at each end.
  for (int x = 134; x <= 159; ++x) seen += static_cast<char>('0' + pixelAt(page, x, 70) % 10);
  // Colours 11, 12, 13 show as their last digit.
  EXPECT_EQ(seen, "01111122222333333333333330");
}

TEST(OpponentDust, SpecksBehindEachCarFromTheSharedSequence) {
  StageRig f;
  f.race.opponentX = {0, 90.5F, 180, 140};
  f.race.opponentY = {0, 20, 100.25F, 150};
  f.race.opponentSpeed = {0, 2, 1.5F, 0.5F};
  drawOpponentDust(f.g);

  // The same numbers the services hand out, in the same order: dx then dy, car by car.
  Random sequence;
  Page expected{};
  int specks = 0;
  for (int n = 1; n <= 3; ++n) {
    for (float k = 1; k <= f.race.opponentSpeed[n] * 2; k = k + 1) {
      // Separate statements fix the order of the two draws. Inside one expression or argument list
      // the compiler could choose it, and dx and dy might swap.
      const float dx = sequence.next() * 12;
      const float dy = sequence.next() * 8;
      const int x = roundToInt(f.race.opponentX[n] + dx);
      const int y = roundToInt(f.race.opponentY[n] + 27 + dy);
      expected[static_cast<std::size_t>(y * kScreenWidth + x)] = 6;
      ++specks;
    }
  }
  EXPECT_EQ(specks, 4 + 3 + 1);
  const Page& page = f.dos.display().drawingPage();
  EXPECT_TRUE(page == expected);
  // And every speck lies in its car's patch, 27 to 35 rows below its top edge.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (pixelAt(page, x, y) == 6) {
        const bool car1 = x >= 90 && x <= 103 && y >= 47 && y <= 55;
        const bool car2 = x >= 180 && x <= 192 && y >= 127 && y <= 135;
        const bool car3 = x >= 140 && x <= 152 && y >= 177 && y <= 185;
        EXPECT_TRUE(car1 || car2 || car3) << x << "," << y;
      }
}

// Car 2 at row 190 is the near miss: its dust starts at 190 + 27 = 217, below the last row.
// Nothing shows, yet three cars with 12 specks still take 72 numbers.
TEST(OpponentDust, SpecksOffTheScreenAreClipped) {
  StageRig f;
  f.race.opponentX = {0, 100, 200, 150};
  f.race.opponentY = {0, -5000, 190, 6000};
  f.race.opponentSpeed = {0, 6, 6, 6};
  drawOpponentDust(f.g);
  const Page& page = f.dos.display().drawingPage();
  int shown = 0;
  for (const std::uint8_t p : page) shown += p == 6 ? 1 : 0;
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(f.log.rndCount(), 2 * 36);
}

}  // namespace
}  // namespace gs
