/*
 * Checks the race's standings rule by itself, then the whole HUD as pixels on the drawing page.
 * The standings tests put opponents on chosen rows, call updatePosition and read the place back.
 * The HUD tests set up a fresh StageRig, call drawHud, then cut the page into 8x8 text cells and
 * compare them with glyphs printed by a separate Display. Where scrolling matters, coloured
 * stripes are painted before the call, because the bottom line's text pushes the scene up and the
 * stripes show by how much.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/services.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "race_rig.h"

namespace gs {
namespace {

using race_rig::StageRig;

// The three opponents in order, with the place held before the update and the one expected after
// it. The old place matters only when an opponent is exactly level.
struct StandingsCase {
  const char* what;
  std::array<float, 3> opponentY;
  float positionBefore;
  float positionAfter;
};

// The player's line is y 140 and smaller values are ahead, so {100, 100, 150} has two ahead and
// gives 1 + 2 = 3. Level means exactly 140: 139.5 counts as ahead and 140.5 as behind. In the
// cases without a level opponent the old place differs from the expected one, so an update that
// did nothing would fail.
TEST(Standings, OnePlacePerOpponentAheadUnlessOneIsLevel) {
  const std::vector<StandingsCase> cases = {
      {"starting places", {100, 100, 150}, 4, 3},
      {"all behind, one far off the screen", {141, 200, 3000}, 4, 1},
      {"all ahead, one just ahead", {-500, 139.5F, 139}, 1, 4},
      {"only 1 behind", {150, 100, 100}, 4, 3},
      {"only 2 behind", {100, 150, 100}, 4, 3},
      {"only 3 behind", {100, 100, 150}, 1, 3},
      {"only 3 ahead", {150, 150, 100}, 4, 2},
      {"only 2 ahead", {150, 100, 150}, 4, 2},
      {"only 1 ahead", {100, 150, 150}, 4, 2},
      {"half a pixel either side of the line", {140.5F, 139.5F, 140.5F}, 4, 2},
      {"opponent 1 level keeps 2", {140, 100, 200}, 2, 2},
      {"opponent 1 level keeps 4", {140, 100, 200}, 4, 4},
      {"opponent 2 level keeps 1", {100, 140, 150}, 1, 1},
      {"opponent 3 level keeps 3", {150, 150, 140}, 3, 3},
      {"all level keeps 2", {140, 140, 140}, 2, 2},
  };
  for (const StandingsCase& c : cases) {
    SCOPED_TRACE(c.what);
    RaceState race;
    // Opponents sit at indices 1 to 3. Index 0 holds 0, which would count as one more car ahead if
    // the update read it.
    race.opponentY = {0, c.opponentY[0], c.opponentY[1], c.opponentY[2]};
    race.position = c.positionBefore;
    updatePosition(race);
    EXPECT_EQ(race.position, c.positionAfter);
  }
}

// All three rows are past 140, so the place must be 1 whatever the columns, speeds and distance
// left say.
TEST(Standings, OnlyTheScreenRowsCount) {
  RaceState race;
  race.position = 4;
  race.opponentY = {0, 150, 160, 170};
  race.opponentX = {0, 75, 230, 150};
  race.distanceLeft = 9999;
  race.opponentSpeed = {0, 20, 0, 3};
  updatePosition(race);
  EXPECT_EQ(race.position, 1);
}

// The pixels of one text cell.
using Cell = std::array<std::uint8_t, 64>;

// Row and column count from 1, as in locate, so row 23, column 1 starts at pixel row 176, pixel
// column 0. Nothing is range-checked: callers must stay within 25 rows and 40 columns.
Cell cellAt(const Page& page, int row, int col) {
  Cell c{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      c[static_cast<std::size_t>(y * 8 + x)] =
          page[static_cast<std::size_t>(((row - 1) * 8 + y) * kScreenWidth + (col - 1) * 8 + x)];
  return c;
}

// A character as the display prints it in white on attribute 0.
Cell glyphCell(char ch) {
  Display ref;
  ref.locate(1, 1);
  ref.printText(std::string(1, ch), false);
  return cellAt(ref.drawingPage(), 1, 1);
}

Cell solidCell(std::uint8_t c) {
  Cell cell{};
  cell.fill(c);
  return cell;
}

// One text row as it should look: '#' a cell of the grey box, '?' a cell not checked, any other
// character that character printed on attribute 0 (a blank is a cell of attribute 0).
void expectTextRow(const Page& page, int row, const std::string& expected) {
  // The loop indexes the string by column, so a shorter one would be read past its end. A failed
  // assertion leaves only this helper, and the calling test carries on.
  ASSERT_EQ(expected.size(), 40U) << "row " << row << " must describe 40 cells";
  for (int col = 1; col <= 40; ++col) {
    const char ch = expected[static_cast<std::size_t>(col - 1)];
    if (ch == '?') continue;
    const Cell want = ch == '#' ? solidCell(8) : glyphCell(ch);
    EXPECT_EQ(cellAt(page, row, col), want) << "row " << row << " column " << col << " should be '"
                                            << ch << "' in \"" << expected << "\"";
  }
}

// Gives colours 1 to 7, so a stripe is never mistaken for a blank text cell (0) or the grey box
// (8). The pattern repeats every 7 rows, and shifts of 8 or 16 are not multiples of 7, so an
// unscrolled scene cannot match by chance.
std::uint8_t stripeColor(int drawnY) {
  return static_cast<std::uint8_t>(1 + drawnY % 7);
}

// Gives every row of the scene its own colour, so the scroll shows in every row.
void paintStripes(Services& dos) {
  for (int y = 0; y < kScreenHeight; ++y)
    dos.drawLine(0, static_cast<float>(y), 319, static_cast<float>(y),
                 static_cast<float>(stripeColor(y)));
}

struct HudCase {
  const char* what;
  float distanceLeft;
  float speed;
  float body;
  float positionBefore;
  std::array<float, 3> opponentY;
  int sceneShift;  // pixels the scene moved up
  std::string topRow;
  // Text row number and its 40 expected cells, after any scrolling.
  std::vector<std::pair<int, std::string>> bottomRows;
};

// The text starts in column 3, so 37 characters end in column 39 and 38 in column 40, and both
// scroll the scene by one text row, 8 pixels. With 10000 m and speed 10 the line is longer: "Km/h"
// wraps onto the next row and the scene moves 16. Speed is shown times ten, so -1 reads -10.
TEST(Hud, LinesLabelsNumbersAndTheScrollTheyCause) {
  // Without a font every text cell would look blank and the rows below would prove little.
  ASSERT_NE(glyphCell('0'), glyphCell(' '));
  // A letter O in place of a zero must also show up as a difference.
  ASSERT_NE(glyphCell('0'), glyphCell('O'));
  const std::string kBlankRow(40, ' ');
  const std::string kBoxRow(40, '#');
  const std::vector<HudCase> cases = {
      {"race start: 37 characters ending in column 39",
       10000,
       0,
       350,
       4,
       {100, 100, 150},
       8,
       "## POSITION:  3 /4     BODY :  350  % ##",
       {{23, "## m to finish :  10000 Speed :  0 Km/h#"}, {24, kBlankRow}, {25, kBoxRow}}},
      {"38 characters end exactly in column 40",
       9950,
       10,
       348,
       4,
       {141, 200, 100},
       8,
       "## POSITION:  2 /4     BODY :  348  % ##",
       {{23, "## m to finish :  9950 Speed :  100 Km/h"}, {24, kBlankRow}, {25, kBoxRow}}},
      {"reverse: the minus sign takes the blank's place",
       10000,
       -1,
       150,
       4,
       {-500, 139.5F, 139},
       8,
       "## POSITION:  4 /4     BODY :  150  % ##",
       {{23, "## m to finish :  10000 Speed : -10 Km/h"}, {24, kBlankRow}, {25, kBoxRow}}},
      {"small body, level opponent keeps the old position",
       420,
       3,
       2,
       2,
       {140, 100, 200},
       8,
       "## POSITION:  2 /4     BODY :  2  % ####",
       {{23, "## m to finish :  420 Speed :  30 Km/h##"}, {24, kBlankRow}, {25, kBoxRow}}},
      {"five-digit distance and three-digit speed scroll twice",
       10000,
       10,
       350,
       4,
       {141, 200, 3000},
       16,
       "?? POSITION:  1 /4     BODY :  350  % ??",
       {{22, "## m to finish :  10000 Speed :  100 ###"},
        {23, "Km/h" + std::string(36, ' ')},
        {24, kBlankRow},
        {25, kBoxRow}}},
  };
  for (const HudCase& c : cases) {
    SCOPED_TRACE(c.what);
    StageRig f;
    f.race.distanceLeft = c.distanceLeft;
    f.race.speed = c.speed;
    f.race.body = c.body;
    f.race.position = c.positionBefore;
    f.race.opponentY = {0, c.opponentY[0], c.opponentY[1], c.opponentY[2]};
    // Must come before drawHud, which draws its boxes over the stripes and scrolls them.
    paintStripes(f.dos);

    EXPECT_EQ(drawHud(f.g), std::nullopt);

    const Page& page = f.dos.display().drawingPage();
    expectTextRow(page, 1, c.topRow);
    for (const auto& [row, text] : c.bottomRows) expectTextRow(page, row, text);

    // The scene between the boxes, moved up with the text window.
    const int s = c.sceneShift;
    // Counted rather than asserted per pixel, so a wrong shift gives one failure instead of tens
    // of thousands. The range ends at 177 - s because row 178 is where the bottom box began before
    // the scroll.
    int wrongPixels = 0;
    for (int y = 8; y <= 177 - s; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (page[static_cast<std::size_t>(y * kScreenWidth + x)] != stripeColor(y + s))
          ++wrongPixels;
    EXPECT_EQ(wrongPixels, 0) << "scene rows not shifted up by " << s;
    // The bottom box's upper part follows the scene up; its last text row is never scrolled.
    for (int y = 178 - s; y < 184 - s; ++y)
      EXPECT_EQ(page[static_cast<std::size_t>(y * kScreenWidth + 160)], 8) << "y " << y;
    for (int y = 192; y < 200; ++y)
      EXPECT_EQ(page[static_cast<std::size_t>(y * kScreenWidth + 160)], 8) << "y " << y;
  }
}

// Speed is the same in each case, so only the distance decides. One metre still goes on, and so
// does 10001, more than the starting distance.
TEST(Hud, RaceEndsOnlyAtExactlyZeroMetres) {
  const std::vector<std::pair<float, bool>> cases = {
      {0, false}, {1, true}, {150, true}, {10000, true}, {10001, true}};
  for (const auto& [distance, goesOn] : cases) {
    StageRig f;
    f.race.distanceLeft = distance;
    f.race.speed = 5;
    EXPECT_EQ(drawHud(f.g), goesOn ? std::nullopt : std::optional(FrameEnd::Finished))
        << "distance " << distance;
  }
}

// One opponent is ahead of 140, so the place becomes 2 and is printed in the same call that ends
// the race. The body is not set here: the 350 expected in the top row is the rig's own starting
// value.
TEST(Hud, TheLastFrameStillShowsZeroMetresAndItsPosition) {
  StageRig f;
  f.race.distanceLeft = 0;
  f.race.speed = 5;
  f.race.opponentY = {0, 100, 150, 160};
  EXPECT_EQ(drawHud(f.g), FrameEnd::Finished);
  EXPECT_EQ(f.race.position, 2);
  const Page& page = f.dos.display().drawingPage();
  expectTextRow(page, 23, "## m to finish :  0 Speed :  50 Km/h####");
  expectTextRow(page, 1, "## POSITION:  2 /4     BODY :  350  % ##");
}

// The colour pair is set first and read back afterwards, so drawHud must leave it as it found it.
// It must also play no tone, draw no random number and make no copy.
TEST(Hud, SetsNoColourAndTouchesNoSound) {
  StageRig f;
  f.dos.setColor(15, 8);
  drawHud(f.g);
  EXPECT_EQ(f.dos.display().foregroundColor(), 15);
  EXPECT_EQ(f.dos.display().backgroundColor(), 8);
  EXPECT_TRUE(f.log.tones.empty());
  EXPECT_EQ(f.log.rndCount(), 0);
  EXPECT_EQ(f.dos.copies(), 0);
}

}  // namespace
}  // namespace gs
