/*
 * Checks the collision step of a race frame and the crash show by placing cars and an obstacle in
 * a StageRig, calling resolveCollisions or playCrash, and comparing the race state, tones and
 * shown pages with worked-out values. The step has an order the numbers depend on: the obstacle
 * first, then the opponents against the player, then the opponents among themselves. Later stages
 * work on the speed and positions the earlier ones left. An empty result lets the race go on, and
 * FrameEnd::Crash reports a used-up body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/race_loop.h"
#include "race_rig.h"

namespace gs {
namespace {

using race_rig::pixelAt;
using race_rig::StageRig;

// Contacts of the player's car sound kHit, two opponents touching sound kBump, so the log tells
// which stage found a contact.
const Tone kHit{400, 0.5F};
const Tone kBump{600, 0.3F};

std::vector<Tone> repeated(Tone t, std::size_t n) {
  return std::vector<Tone>(n, t);
}

struct ObstacleCase {
  const char* what;
  float speed;
  float body;
  float playerX;
  float obstacleX;
  float obstacleY;
  float bodyAfter;
  float speedAfter;
  bool raceGoesOn;
};

// A hit takes the square of the speed from the body and then 5 from the speed: at 12, a body of
// 150 becomes 150 - 144 = 6 and the speed 7. At -4 the charge is still 16 and the speed drops to
// -9. The race ends once the body is 0 or less, so 4 - 4 = 0 is a crash while 6 - 4 = 2 is not.
TEST(ObstacleHit, ChargesTheSquareOfTheSpeedWhateverItsSign) {
  const std::vector<ObstacleCase> cases = {
      {"full speed", 10, 350, 100, 100, 150, 250, 5, true},
      {"standing: free, but knocked into reverse", 0, 350, 100, 100, 150, 350, -5, true},
      {"reversing into it", -1, 350, 100, 100, 150, 349, -6, true},
      {"reversing hard (unclamped speed)", -4, 350, 100, 100, 150, 334, -9, true},
      {"SPEEDSTER at its top speed", 12, 150, 100, 100, 150, 6, 7, true},
      {"second hit at 3 wrecks the car", 3, 6, 100, 100, 150, -3, -2, false},
      {"second hit at 2 leaves it standing", 2, 6, 100, 100, 150, 2, -3, true},
      {"exactly used up", 2, 4, 100, 100, 150, 0, -3, false},
      {"body 1 at speed 2", 2, 1, 100, 100, 150, -3, -3, false},
      {"just inside the top of the band", 10, 350, 100, 100, 121, 250, 5, true},
      {"past the row where it is still drawn", 10, 350, 100, 100, 171, 250, 5, true},
      {"just inside the bottom of the band", 10, 350, 100, 100, 195, 250, 5, true},
      {"obstacle's left edge half a pixel inside the car", 10, 350, 100, 113.5F, 150, 250, 5, true},
      {"car's left edge half a pixel inside the obstacle", 10, 350, 139.5F, 100, 150, 250, 5, true},
  };
  for (const ObstacleCase& c : cases) {
    SCOPED_TRACE(c.what);
    StageRig f;
    f.race.speed = c.speed;
    f.race.body = c.body;
    f.race.playerX = c.playerX;
    f.race.obstacleX = c.obstacleX;
    f.race.obstacleY = c.obstacleY;
    EXPECT_EQ(resolveCollisions(f.g), c.raceGoesOn ? std::nullopt : std::optional(FrameEnd::Crash));
    EXPECT_EQ(f.race.body, c.bodyAfter);
    EXPECT_EQ(f.race.speed, c.speedAfter);
    EXPECT_EQ(f.log.heard(), repeated(kHit, 1));
    // The obstacle stays where it is, so a lasting contact is charged again next frame.
    EXPECT_EQ(f.race.obstacleX, c.obstacleX);
    EXPECT_EQ(f.race.obstacleY, c.obstacleY);
    EXPECT_EQ(f.race.playerX, c.playerX);
  }
}

// The car is 14 wide and the obstacle 40, and edges that merely meet do not count: 100 + 14 = 114
// and 100 + 40 = 140 are both clear. The obstacle's top edge must likewise lie strictly between
// 120 and 196.
TEST(ObstacleHit, NoContactOnTheEdges) {
  struct Miss {
    const char* what;
    float playerX;
    float obstacleX;
    float obstacleY;
  };
  const std::vector<Miss> misses = {
      {"obstacle starts just right of the car", 100, 114, 150},
      {"car starts just right of the obstacle", 140, 100, 150},
      {"top edge exactly 120", 100, 100, 120},
      {"top edge exactly 196", 100, 100, 196},
      {"still far up the road", 100, 100, 60},
  };
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.what);
    StageRig f;
    f.race.speed = 10;
    f.race.playerX = m.playerX;
    f.race.obstacleX = m.obstacleX;
    f.race.obstacleY = m.obstacleY;
    EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
    EXPECT_EQ(f.race.body, 350);
    EXPECT_EQ(f.race.speed, 10);
    EXPECT_TRUE(f.log.tones.empty());
  }
}

TEST(ObstacleHit, ChargedInEveryFrameTheContactLasts) {
  StageRig f;
  f.race.speed = 4;
  f.race.obstacleX = 90;
  f.race.obstacleY = 150;
  resolveCollisions(f.g);  // 350 - 16, speed -1
  resolveCollisions(f.g);  // 334 - 1, speed -6
  EXPECT_EQ(f.race.body, 333);
  EXPECT_EQ(f.race.speed, -6);
  EXPECT_EQ(f.log.heard(), repeated(kHit, 2));
}

// The fields body, speed, playerX and opponentX hold changes, not end values; the test adds them
// to the starting state.
struct ContactCase {
  const char* what;
  float opponentY;
  float d;  // opponent's left edge minus the player's
  float body;
  float speed;
  float playerX;
  float opponentX;
  std::size_t tones;
};

// Cars are 14 wide and 26 tall and the player's rows start at 140, so contact needs d strictly
// between -14 and 14 and opponentY strictly between 114 and 166. Above row 153 it is a front
// contact and slows the player; below, a back contact that speeds the player up. From d = 4
// upward, 2 body and 1 speed are charged once and both cars move 5 apart; for smaller d the charge
// is made twice and nobody moves.
TEST(PlayerOpponentContact, NetResultForOneOpponent) {
  // The player starts at x 100, speed 5, body 350; the opponent at 100 + d.
  const std::vector<ContactCase> cases = {
      {"in line, touching the front", 130, 0, -4, -2, 0, 0, 2},
      {"in line, touching the back", 160, 0, -4, +2, 0, 0, 2},
      {"5 right, front: pushed apart", 130, 5, -2, -1, -5, +5, 1},
      {"5 right, back: pushed apart", 160, 5, -2, +1, -5, +5, 1},
      {"exactly 4 right: pushed apart", 130, 4, -2, -1, -5, +5, 1},
      {"3.5 right: charged twice, nobody moves", 130, 3.5F, -4, -2, 0, 0, 2},
      {"13.5 right: pushed apart", 130, 13.5F, -2, -1, -5, +5, 1},
      {"5 left: charged twice, nobody moves", 130, -5, -4, -2, 0, 0, 2},
      {"13.5 left, back", 160, -13.5F, -4, +2, 0, 0, 2},
      {"front contact half a pixel into the car", 114.5F, 0, -4, -2, 0, 0, 2},
      {"just above the middle row counts as front", 152.5F, 0, -4, -2, 0, 0, 2},
      {"just below the middle row counts as back", 153.5F, 0, -4, +2, 0, 0, 2},
      {"back contact half a pixel into the car", 165.5F, 0, -4, +2, 0, 0, 2},
      {"14 right: no contact", 130, 14, 0, 0, 0, 0, 0},
      {"14 left: no contact", 130, -14, 0, 0, 0, 0, 0},
      {"ends at the player's top row: no contact", 114, 0, 0, 0, 0, 0, 0},
      {"starts at the player's bottom edge: no contact", 166, 0, 0, 0, 0, 0, 0},
      {"exactly on the middle row: no contact", 153, 0, 0, 0, 0, 0, 0},
  };
  for (int k = 1; k <= 3; ++k) {
    for (const ContactCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "opponent " << k << ": " << c.what);
      StageRig f;
      f.race.speed = 5;
      f.race.opponentX[k] = 100 + c.d;
      f.race.opponentY[k] = c.opponentY;
      EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
      EXPECT_EQ(f.race.body, 350 + c.body);
      EXPECT_EQ(f.race.speed, 5 + c.speed);
      EXPECT_EQ(f.race.playerX, 100 + c.playerX);
      EXPECT_EQ(f.race.opponentX[k], 100 + c.d + c.opponentX);
      EXPECT_EQ(f.log.heard(), repeated(kHit, c.tones));
      EXPECT_EQ(f.race.opponentY[k], c.opponentY);
    }
  }
}

// The push has to clear the car width of 14: the distance grows from 105 - 100 = 5 to 110 - 95 =
// 15. Otherwise the second call would charge again and sound a second tone.
TEST(PlayerOpponentContact, PushedApartCarsNoLongerTouchNextFrame) {
  StageRig f;
  f.race.opponentX[1] = 105;
  f.race.opponentY[1] = 130;
  resolveCollisions(f.g);
  EXPECT_EQ(f.race.opponentX[1] - f.race.playerX, 15);
  resolveCollisions(f.g);
  EXPECT_EQ(f.race.body, 348);
  EXPECT_EQ(f.log.tones.size(), 1U);
}

TEST(PlayerOpponentContact, LaterOpponentsSeeThePlayerWhereEarlierOnesLeftIt) {
  StageRig f;
  f.race.speed = 5;
  // Pushes the player to 95, which brings opponent 2 (18 left of 100) within reach.
  f.race.opponentX[1] = 105;
  f.race.opponentY[1] = 130;
  f.race.opponentX[2] = 82;
  f.race.opponentY[2] = 160;
  EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
  // Opponent 1 is a front contact pushed apart, costing 2 body and 1 speed. Opponent 2 is then 82
  // - 95 = -13 from the player, a back contact charged twice: 4 body lost, 2 speed gained.
  // Measured from the old x of 100 it would be missed.
  EXPECT_EQ(f.race.body, 350 - 2 - 4);
  EXPECT_EQ(f.race.speed, 5 - 1 + 2);
  EXPECT_EQ(f.race.playerX, 95);
  EXPECT_EQ(f.race.opponentX[1], 110);
  EXPECT_EQ(f.race.opponentX[2], 82);
  EXPECT_EQ(f.log.heard(), repeated(kHit, 3));
}

// The order shows in the body: the obstacle met at speed 10 costs 100 and the opponent then 4,
// leaving 246. With the opponent first, the obstacle would be met at speed 8 and cost only 64.
TEST(PlayerOpponentContact, ObstacleHitComesFirstAndItsSpeedCarriesOn) {
  StageRig f;
  f.race.speed = 10;
  f.race.obstacleX = 90;
  f.race.obstacleY = 150;
  f.race.opponentX[3] = 100;
  f.race.opponentY[3] = 120;
  EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
  EXPECT_EQ(f.race.body, 350 - 100 - 4);
  EXPECT_EQ(f.race.speed, 10 - 5 - 2);
  EXPECT_EQ(f.log.heard(), repeated(kHit, 3));
}

struct WreckCase {
  const char* what;
  float body;
  float opponentY;
  bool raceGoesOn;
  float bodyAfter;
};

// Contact in line takes 2 twice, so a body of 4 is just used up and one of 5 survives with 1. A
// back contact can end the race too, although it raises the speed.
TEST(PlayerOpponentContact, UsedUpBodyEndsTheRace) {
  const std::vector<WreckCase> cases = {
      {"front contact in line takes the last 4", 4, 130, false, 0},
      {"front contact in line from 3", 3, 130, false, -1},
      {"one point left", 5, 130, true, 1},
      {"back contact in line takes the last 4", 4, 160, false, 0},
  };
  for (const WreckCase& c : cases) {
    SCOPED_TRACE(c.what);
    StageRig f;
    f.race.body = c.body;
    f.race.opponentX[2] = 100;
    f.race.opponentY[2] = c.opponentY;
    EXPECT_EQ(resolveCollisions(f.g), c.raceGoesOn ? std::nullopt : std::optional(FrameEnd::Crash));
    EXPECT_EQ(f.race.body, c.bodyAfter);
  }
}

TEST(Collisions, QuietRoadGoesOn) {
  StageRig f;
  f.race.speed = 7;
  EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
  EXPECT_EQ(f.race.body, 350);
  EXPECT_EQ(f.race.speed, 7);
  EXPECT_TRUE(f.log.tones.empty());
}

struct Car {
  float x;
  float y;
};

struct PairCase {
  const char* what;
  std::vector<Car> cars;  // opponents 1, 2, 3
  std::vector<float> speedsAfter;
  std::size_t tones;
};

// Two opponents touch when they are less than 14 apart in x and less than 26 in y, but not at the
// same y. The one with the larger y is behind and its speed becomes 0, whichever number it has. In
// the column of three, pairs 1-2, 1-3 and 2-3 overlap, which gives three tones but only two
// stopped cars.
TEST(OpponentPairs, TheRearCarOfAnOverlappingPairStops) {
  // Every opponent drives at 6 and is well above the player's car.
  const std::vector<PairCase> cases = {
      {"2 close behind 1", {{150, 100}, {155, 110}, {230, -500}}, {6, 0, 6}, 1},
      {"side by side at the same y never touch",
       {{150, 100}, {155, 100}, {230, -500}},
       {6, 6, 6},
       0},
      {"1 close behind 2", {{150, 30}, {150, 10}, {230, -500}}, {0, 6, 6}, 1},
      {"3 close behind 1", {{150, 10}, {230, -500}, {140, 30}}, {6, 6, 0}, 1},
      {"1 close behind 3", {{150, 60}, {230, -500}, {160, 40}}, {0, 6, 6}, 1},
      {"2 close behind 3", {{230, -500}, {120, 60}, {120, 40}}, {6, 0, 6}, 1},
      {"3 close behind 2", {{230, -500}, {120, 40}, {120, 60}}, {6, 6, 0}, 1},
      {"a column of three stops both rear cars, one tone per pair",
       {{150, 0}, {150, 10}, {150, 20}},
       {6, 0, 0},
       3},
      {"13.5 apart sideways still touch", {{150, 100}, {163.5F, 110}, {230, -500}}, {6, 0, 6}, 1},
      {"14 apart sideways do not", {{150, 100}, {164, 110}, {230, -500}}, {6, 6, 6}, 0},
      {"25.5 apart lengthwise still touch", {{150, 0}, {150, 25.5F}, {230, -500}}, {6, 0, 6}, 1},
      {"26 apart lengthwise do not", {{150, 0}, {150, 26}, {230, -500}}, {6, 6, 6}, 0},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.what);
    StageRig f;
    f.race.speed = 5;
    for (int n = 1; n <= 3; ++n) {
      f.race.opponentX[n] = c.cars[n - 1].x;
      f.race.opponentY[n] = c.cars[n - 1].y;
      f.race.opponentSpeed[n] = 6;
    }
    EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(f.race.opponentSpeed[n], c.speedsAfter[n - 1]) << "opponent " << n;
      EXPECT_EQ(f.race.opponentX[n], c.cars[n - 1].x);
      EXPECT_EQ(f.race.opponentY[n], c.cars[n - 1].y);
    }
    EXPECT_EQ(f.log.heard(), repeated(kBump, c.tones));
    EXPECT_EQ(f.race.body, 350);
    EXPECT_EQ(f.race.speed, 5);
    EXPECT_EQ(f.race.playerX, 100);
  }
}

// The push cuts the distance between opponents 1 and 2 from 18 to 13, below the car width of 14.
// Tested before it, the pair would be apart and opponent 2 would keep its speed.
TEST(OpponentPairs, PairsAreTestedAfterThePlayersContactsMovedThem) {
  StageRig f;
  f.race.speed = 5;
  // Opponent 1 is pushed 5 right by the player, onto opponent 2 just behind it.
  f.race.opponentX[1] = 105;
  f.race.opponentY[1] = 120;
  f.race.opponentX[2] = 123;
  f.race.opponentY[2] = 130;
  f.race.opponentSpeed = {0, 6, 6, 6};
  EXPECT_EQ(resolveCollisions(f.g), std::nullopt);
  EXPECT_EQ(f.race.opponentX[1], 110);
  EXPECT_EQ(f.race.opponentSpeed[2], 0);
  // Opponent 2 is out of the player's reach: one hit, then one bump.
  EXPECT_EQ(f.log.heard(), (std::vector<Tone>{kHit, kBump}));
}

// The ring tones climb by 150 from 180 to 2280, then eight tones fall by 250 from 1800 to 50,
// which makes 23 in all.
TEST(Crash, RisingRingsWithTheirTonesThenTheFallingRunThenTheBurst) {
  StageRig f;
  f.race.playerX = 100;
  playCrash(f.g);

  std::vector<Tone> expected;
  for (int r = 1; r <= 15; ++r) expected.push_back({static_cast<float>(150 * r + 30), 1});
  for (int hz = 1800; hz >= 50; hz -= 250) expected.push_back({static_cast<float>(hz), 1});
  EXPECT_EQ(f.log.heard(), expected);
  EXPECT_EQ(f.log.tones.front().freqHz, 180);
  EXPECT_EQ(f.log.tones[14].freqHz, 2280);
  EXPECT_EQ(f.log.tones.back().freqHz, 50);
  // Each red ring is shown right after its tone starts; the burst once the run has started.
  EXPECT_EQ(f.log.events, [] {
    // In the log string t is a tone and c a page copy, so the order of sound and picture is
    // checked, not just their number.
    std::string e;
    for (int r = 1; r <= 15; ++r) e += "tc";
    return e + std::string(8, 't') + "c";
  }());
}

// The colour of the rightmost point of the ring of radius r around the crash centre.
std::uint8_t ringColor(const Page& page, float playerX, int r) {
  // The centre is 7 right of playerX, half the car's width, at row 148. On this row a ring of
  // radius r lies r pixels from the centre, so one pixel tells whether it is drawn.
  return pixelAt(page, static_cast<int>(playerX) + 7 + r, 148);
}

// After copy n, for n up to 15, rings 1 to n are red (12) and the pixels beyond still show the
// background 3. Copy 16 is the yellow (14) burst of radius 18, wide enough to hide the red ring of
// radius 15.
TEST(Crash, RedRingsGrowOnePerCopyAndTheYellowBurstCoversThem) {
  for (const float playerX : {100.0F, 60.0F, 190.0F}) {
    SCOPED_TRACE(testing::Message() << "playerX " << playerX);
    StageRig f;
    f.race.playerX = playerX;
    // What the last frame left on the page stays under and around the rings.
    f.dos.fillBox(0, 0, 320, 200, 3);
    playCrash(f.g);
    ASSERT_EQ(f.log.copies.size(), 16U);
    for (int copy = 1; copy <= 15; ++copy) {
      const Page& page = f.log.copies[static_cast<std::size_t>(copy - 1)].page;
      for (int r = 1; r <= 18; ++r)
        EXPECT_EQ(ringColor(page, playerX, r), r <= copy ? 12 : 3)
            << "copy " << copy << " ring " << r;
      // Left and right of the centre alike.
      EXPECT_EQ(pixelAt(page, static_cast<int>(playerX) + 7 - copy, 148), 12);
    }
    const Page& last = f.log.copies.back().page;
    // Counting over the whole page also finds red left between the rings away from the centre row,
    // which ringColor can't see.
    int red = 0;
    int yellow = 0;
    for (const std::uint8_t p : last) {
      red += p == 12 ? 1 : 0;
      yellow += p == 14 ? 1 : 0;
    }
    EXPECT_EQ(red, 0);
    EXPECT_GT(yellow, 18 * 4);
    for (int r = 1; r <= 18; ++r) EXPECT_EQ(ringColor(last, playerX, r), 14) << "ring " << r;
    EXPECT_EQ(ringColor(last, playerX, 19), 3);
    // Rings are 5/6 as tall as wide: the largest reaches 15 rows up.
    EXPECT_EQ(pixelAt(last, static_cast<int>(playerX) + 7, 148 - 15), 14);
    EXPECT_EQ(pixelAt(last, static_cast<int>(playerX) + 7, 148 - 16), 3);
    EXPECT_EQ(pixelAt(last, 5, 5), 3);
  }
}

TEST(Crash, PausesASecondAfterTheBurstIsShown) {
  StageRig f;
  playCrash(f.g);
  EXPECT_NEAR(f.host.now() - f.log.lastCopySeconds(), 1.0, 1e-9);
}

TEST(Crash, APressEndsThePauseEarlyAndStaysQueued) {
  StageRig f;
  // Well after the burst is shown (about 23 ticks in), well before the pause ends.
  f.host.addKey(1.6, KeyPress{'r', 0});
  playCrash(f.g);
  // The clock stands at the moment of the press, so the pause ended there and did not run its full
  // second.
  EXPECT_NEAR(f.host.now(), 1.6, 1e-9);
  EXPECT_LT(f.log.lastCopySeconds(), 1.6);
  // The pause notices the key without taking it from the queue, so the next poll still receives
  // it.
  EXPECT_EQ(f.dos.pollKey(), "r");
}

}  // namespace
}  // namespace gs
