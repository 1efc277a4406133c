/*
 * Draws on a Display and reads the pixels back, so the expected results are sets of points or
 * pixel counts rather than stored images. One helper gathers the non-zero pixels of the drawing
 * page, and the other counts one attribute on a chosen page. Many tests keep drawing on the same
 * page, each step in an attribute of its own, so a count is only meaningful at its place in the
 * sequence. Shapes that need an empty page for each case are drawn on a local Display instead of
 * the fixture's.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace gs {
namespace {

using Points = std::set<std::pair<int, int>>;

// Every pixel of the drawing page that is not attribute 0.
Points drawn(const Display& d) {
  Points p;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (d.pixel(Display::kDrawingPage, x, y) != 0) p.emplace(x, y);
  return p;
}

// Scans the whole page, so a count of kPageSize for attribute 0 means the page is blank.
int count(const Display& d, int page, std::uint8_t attr) {
  int n = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) n += d.pixel(page, x, y) == attr ? 1 : 0;
  return n;
}

// GoogleTest builds a new fixture for each test, so no drawing carries over from one test to the
// next.
struct Fresh : ::testing::Test {
  Fresh() { d.setScreenMode(); }
  Display d;
};

TEST(Palette, StandardColoursWithAttributeZeroShowingTheBackground) {
  const std::uint32_t hex[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    // The casts keep the low byte after each shift: 0xAA5500 gives 0xAA, then 0x55 out of 0xAA55,
    // then 0x00.
    const Rgb want{static_cast<std::uint8_t>(hex[i] >> 16), static_cast<std::uint8_t>(hex[i] >> 8),
                   static_cast<std::uint8_t>(hex[i])};
    EXPECT_EQ(egaColors()[static_cast<std::size_t>(i)], want) << i;
  }
  Display d;
  d.setScreenMode();
  EXPECT_EQ(d.shownPalette(), egaColors());
  d.fillBox(0, 0, 9, 9, 4);
  // The second argument is the background: entry 0 of the shown palette takes the colour of entry
  // 8, while the pixels keep their attributes. The box above covers 0 to 9 both ways, hence 100
  // pixels of 4.
  d.setColor(15, 8);
  Palette want = egaColors();
  want[0] = egaColors()[8];
  EXPECT_EQ(d.shownPalette(), want);
  // A palette change redraws nothing.
  EXPECT_EQ(count(d, Display::kDrawingPage, 4), 100);
  EXPECT_EQ(count(d, Display::kDrawingPage, 0), kPageSize - 100);
  EXPECT_EQ(d.foregroundColor(), 15);
  // With one argument only the foreground changes; the background stays at 8.
  d.setColor(3);
  EXPECT_EQ(d.backgroundColor(), 8);
  EXPECT_EQ(d.foregroundColor(), 3);
}

TEST(RoundToInt, NearestWithTiesToEven) {
  // Halves go to the even neighbour, so 0.5 and 2.5 round down but 1.5 rounds up. Large values
  // saturate at 32767 on either side, and NaN becomes 0.
  const std::vector<std::pair<float, int>> cases = {
      {0.5F, 0},
      {1.5F, 2},
      {2.5F, 2},
      {-0.5F, 0},
      {-1.5F, -2},
      {-2.5F, -2},
      {0.49F, 0},
      {2.51F, 3},
      {-2.51F, -3},
      {319.5F, 320},
      {1e9F, 32767},
      {-1e9F, -32767},
      // Far off any screen, and no number at all.
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32767},
      {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [v, want] : cases) EXPECT_EQ(roundToInt(v), want) << v;
}

TEST_F(Fresh, DrawingStaysOnTheDrawingPageUntilCopied) {
  d.fillBox(10, 10, 20, 20, 5);
  d.plot(100.5F, 50.5F, 7);  // ties to even: (100, 50)
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 100, 50), 7);
  EXPECT_EQ(count(d, Display::kVisiblePage, 0), kPageSize);
  d.copyPage();
  EXPECT_EQ(d.visiblePage(), d.drawingPage());
  // Clearing affects the drawing page alone, so the copied pixel stays visible until setScreenMode
  // blanks the visible page as well.
  d.clearScreen();
  EXPECT_EQ(count(d, Display::kDrawingPage, 0), kPageSize);
  EXPECT_EQ(d.pixel(Display::kVisiblePage, 100, 50), 7);
  d.setScreenMode();
  EXPECT_EQ(count(d, Display::kVisiblePage, 0), kPageSize);
}

TEST_F(Fresh, PlotOffTheScreenIsClipped) {
  // Coordinates are rounded before they are clipped: -0.6 becomes -1, 319.6 becomes 320, and 199.5
  // is a tie that goes to the even 200, one row too low.
  for (const auto& [x, y] : std::vector<std::pair<float, float>>{
           {-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-0.6F, 5}, {319.6F, 5}, {5, 199.5F}})
    d.plot(x, y, 9);
  EXPECT_TRUE(drawn(d).empty());
  // The counterpart just inside the edges: -0.4 rounds to 0 and 199.4 to 199.
  d.plot(-0.4F, 199.4F, 9);
  EXPECT_EQ(drawn(d), (Points{{0, 199}}));
}

TEST_F(Fresh, LineIncludesBothEndsAndIsTheSameEitherWay) {
  d.drawLine(0, 0, 4, 2, 1);
  // The exact heights are 0, 0.5, 1, 1.5 and 2. Both halves go to the larger y here, so x = 1 gets
  // row 1, unlike the ties to even of roundToInt.
  EXPECT_EQ(drawn(d), (Points{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));

  struct Case {
    int x1, y1, x2, y2;
  };
  // A single point, a horizontal and a vertical line, then shallow and steep slopes, some running
  // up or to the left. The loop draws each from both ends and expects the same pixels.
  const std::vector<Case> cases = {{10, 10, 10, 10}, {5, 7, 90, 7},    {30, 5, 30, 180},
                                   {3, 3, 200, 61},  {3, 150, 47, 2},  {300, 10, 12, 190},
                                   {0, 0, 319, 199}, {100, 20, 90, 25}};
  for (const auto& c : cases) {
    Display a;
    Display b;
    a.drawLine(c.x1, c.y1, c.x2, c.y2, 1);
    b.drawLine(c.x2, c.y2, c.x1, c.y1, 1);
    const Points p = drawn(a);
    EXPECT_EQ(p, drawn(b)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_TRUE(p.contains({c.x1, c.y1}));
    EXPECT_TRUE(p.contains({c.x2, c.y2}));
    // One pixel per step along the longer axis, each a king's move from the one before.
    const int major = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(static_cast<int>(p.size()), major + 1);
    for (const auto& [x, y] : p) {
      // The starting point is exempt because the single-point line has no neighbour at all.
      if (x == c.x1 && y == c.y1) continue;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && p.contains({x + dx, y + dy});
      EXPECT_GE(neighbours, 1);
    }
  }
}

TEST_F(Fresh, LineIsClippedAtEveryEdge) {
  d.drawLine(-10, 5, 330, 5, 2);
  EXPECT_EQ(count(d, Display::kDrawingPage, 2), kScreenWidth);
  d.drawLine(-10, -10, 10, 10, 3);  // only (0,0)..(10,10) is on the screen
  EXPECT_EQ(count(d, Display::kDrawingPage, 3), 11);
  // Only (310,190) to (319,199) is on the screen, which makes 10 pixels.
  d.drawLine(310, 190, 330, 210, 4);
  EXPECT_EQ(count(d, Display::kDrawingPage, 4), 10);
  d.drawLine(-5, -5, -50, 400, 6);  // wholly off the screen
  d.drawLine(1e9F, 0, 1e9F, 100, 6);
  EXPECT_EQ(count(d, Display::kDrawingPage, 6), 0);
}

TEST_F(Fresh, BoxIsInclusiveInAnyCornerOrderAndClipped) {
  // Both corners belong to the box: 5 columns by 4 rows, 20 points.
  const Points want = [] {
    Points p;
    for (int y = 20; y <= 23; ++y)
      for (int x = 10; x <= 14; ++x) p.emplace(x, y);
    return p;
  }();
  for (const auto& [x1, y1, x2, y2] : std::vector<std::tuple<float, float, float, float>>{
           {10, 20, 14, 23}, {14, 23, 10, 20}, {14, 20, 10, 23}, {10, 23, 14, 20}}) {
    Display b;
    b.fillBox(x1, y1, x2, y2, 12);
    EXPECT_EQ(drawn(b), want);
  }
  // The far corner lies one past the last column and row, so the clipped box is exactly the page.
  d.fillBox(0, 0, 320, 200, 13);
  EXPECT_EQ(count(d, Display::kDrawingPage, 13), kPageSize);
  // Columns 0 to 2 and rows 0 to 3 remain, 3 * 4 = 12 pixels; the next box keeps 5 * 5 = 25 in the
  // opposite corner.
  d.fillBox(-5, -5, 2, 3, 1);
  EXPECT_EQ(count(d, Display::kDrawingPage, 1), 12);
  d.fillBox(315, 195, 400, 300, 2);
  EXPECT_EQ(count(d, Display::kDrawingPage, 2), 25);
  // These two end one column before the screen and start one row below it, so an off-by-one in the
  // clipping would leave pixels of 3.
  d.fillBox(-20, 50, -1, 60, 3);
  d.fillBox(0, 200, 100, 250, 3);
  EXPECT_EQ(count(d, Display::kDrawingPage, 3), 0);
}

TEST_F(Fresh, FloodFillStaysInsideItsBorder) {
  // A closed frame with a patch of another colour inside and a gap only diagonally passable.
  d.fillBox(50, 50, 100, 90, 8);
  // Hollowing out the 51 by 41 box leaves a frame one pixel thick around a 49 by 39 interior.
  d.fillBox(51, 51, 99, 89, 0);
  d.fillBox(60, 60, 64, 64, 5);
  d.floodFill(70, 70, 4, 8);
  EXPECT_EQ(count(d, Display::kDrawingPage, 4), 49 * 39);  // the patch of 5 is painted too
  EXPECT_EQ(count(d, Display::kDrawingPage, 8), 51 * 41 - 49 * 39);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 49, 50), 0);

  // Only the border bounds the area: a wall of the fill colour is painted over and passed.
  Display wall;
  wall.fillBox(10, 10, 30, 30, 8);
  wall.fillBox(11, 11, 29, 29, 0);
  wall.fillBox(20, 11, 20, 29, 4);
  // The wall at x = 20 spans the full height of the interior, so the right half can only be
  // reached through it.
  wall.floodFill(12, 20, 4, 8);
  EXPECT_EQ(count(wall, Display::kDrawingPage, 4), 19 * 19);

  // A diagonal line stops a 4-connected fill.
  Display t;
  t.drawLine(0, 20, 20, 0, 8);
  t.floodFill(0, 0, 2, 8);
  // The line holds the points with x + y = 20. The corner above it has rows of 20, 19, down to 1
  // pixels, 210 in all; a fill that also moved diagonally would slip through.
  EXPECT_EQ(count(t, Display::kDrawingPage, 2), 20 * 21 / 2);
  EXPECT_EQ(t.pixel(Display::kDrawingPage, 20, 20), 0);
}

TEST_F(Fresh, FloodFillEdgeCases) {
  // Unbounded: the whole screen, without deep recursion.
  d.floodFill(160, 100, 6, 15);
  EXPECT_EQ(count(d, Display::kDrawingPage, 6), kPageSize);
  // The fill colour is already everywhere: it ends and changes nothing.
  d.floodFill(3, 3, 6, 15);
  EXPECT_EQ(count(d, Display::kDrawingPage, 6), kPageSize);
  // Starting on the border attribute does nothing; so does starting off the screen.
  d.fillBox(0, 0, 319, 0, 15);
  // Row 0 now holds the border attribute 15. The next two calls start one column left of the
  // screen and one row below it.
  d.floodFill(10, 0, 1, 15);
  d.floodFill(-1, 100, 1, 6);
  d.floodFill(160, 200, 1, 6);
  EXPECT_EQ(count(d, Display::kDrawingPage, 1), 0);
  // Fill equal to border (the steering wheel's ring): the area becomes border, nothing leaks.
  Display w;
  w.drawCircle(160, 100, 80, 8);
  w.drawCircle(160, 100, 50, 8);
  // The vertical radii are 67 and 42, so a start 55 above the centre lies between the two
  // outlines. The checks below look inside the inner one, outside the outer one and at the right
  // side of the ring.
  w.floodFill(160, 100 - 55, 8, 8);
  EXPECT_EQ(w.pixel(Display::kDrawingPage, 160, 100), 0);
  EXPECT_EQ(w.pixel(Display::kDrawingPage, 0, 0), 0);
  EXPECT_EQ(w.pixel(Display::kDrawingPage, 160 + 65, 100), 8);
}

TEST_F(Fresh, CircleHasTheScreensAspectAndAClosedCleanOutline) {
  for (int r = 1; r <= 95; ++r) {  // every radius that fits the screen
    Display c;
    c.drawCircle(160, 100, static_cast<float>(r), 14);
    const Points p = drawn(c);
    // Vertical radius is five sixths of the horizontal one, rounded with ties to even: r = 95
    // gives 79, and r = 3 gives 2.5 and so 2.
    const int ry = roundToInt(static_cast<float>(r) * 5.0F / 6.0F);
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (const auto& [x, y] : p) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      // Mirroring about the centre (160,100) maps x to 320 - x and y to 200 - y.
      EXPECT_TRUE(p.contains({320 - x, y}) && p.contains({x, 200 - y})) << "symmetry, r " << r;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && p.contains({x + dx, y + dy});
      // Exactly two neighbours means the outline has no gaps, spurs or doubled corners. At r = 1
      // the four pixels touch only diagonally, which still counts.
      EXPECT_EQ(neighbours, 2) << "r " << r << " at " << x << "," << y;
    }
    EXPECT_EQ(minX, 160 - r);
    EXPECT_EQ(maxX, 160 + r);
    EXPECT_EQ(minY, 100 - ry);
    EXPECT_EQ(maxY, 100 + ry);
    // The outline must also hold a fill from its centre; the page corner would change if it
    // leaked.
    c.floodFill(160, 100, 3, 14);
    EXPECT_EQ(c.pixel(Display::kDrawingPage, 0, 0), 0) << "fill leaked, r " << r;
  }
  d.drawCircle(50, 50, 0, 9);
  EXPECT_EQ(drawn(d), (Points{{50, 50}}));
}

TEST_F(Fresh, CircleIsClipped) {
  d.drawCircle(90, 220, 70, 8);  // centre below the screen: only the top arc shows
  const Points p = drawn(d);
  ASSERT_FALSE(p.empty());
  // The vertical radius for 70 is 58, so the arc starts no higher than row 162.
  for (const auto& pt : p) EXPECT_GE(pt.second, 220 - 58);
  d.drawCircle(0, 0, 1e7F, 8);  // far beyond the screen: ends, draws nothing visible
  EXPECT_EQ(drawn(d), p);
}

TEST_F(Fresh, CaptureAndPutSprites) {
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      d.plot(static_cast<float>(10 + x), static_cast<float>(20 + y),
             static_cast<float>(1 + x + 4 * y));
  // The pattern numbers the pixels 1 to 12 row by row, so a mirrored or transposed capture would
  // show up in the comparison.
  const Sprite s = d.captureSprite(13, 22, 10, 20);  // corners in either order
  ASSERT_EQ(s.width, 4);
  ASSERT_EQ(s.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.at(x, y), 1 + x + 4 * y);

  // Opaque replaces every pixel, attribute 0 included.
  d.fillBox(100, 100, 110, 110, 15);
  const Sprite blank = d.captureSprite(0, 0, 1, 1);
  d.putSprite(100, 100, blank, PutMode::Opaque);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 100, 100), 0);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 102, 100), 15);

  // Xor stores old ^ new, and a second Xor restores the picture.
  d.fillBox(200, 50, 203, 52, 6);
  // A copy of the whole page, taken before the first Xor, to compare with after the second.
  const Page before = d.drawingPage();
  d.putSprite(200, 50, s, PutMode::Xor);
  // The sprite holds 1 + 1 + 4 = 6 here, so equal attributes cancel to 0; its last pixel holds 12,
  // and 6 ^ 12 is 10.
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 201, 51), 6 ^ 6);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 203, 52), 6 ^ 12);
  d.putSprite(200, 50, s, PutMode::Xor);
  EXPECT_EQ(d.drawingPage(), before);
}

TEST_F(Fresh, SpritePartlyOffTheScreenDrawsItsVisiblePart) {
  for (int i = 0; i < 4; ++i) d.plot(static_cast<float>(i), 0, static_cast<float>(i + 1));
  const Sprite s = d.captureSprite(0, 0, 3, 0);  // attributes 1 2 3 4
  d.clearScreen();
  // The first two columns fall off the left edge, so attributes 3 and 4 land at x = 0 and 1. At
  // 317 the last column is lost instead.
  d.putSprite(-2, 10, s, PutMode::Opaque);
  d.putSprite(317, 11, s, PutMode::Opaque);
  // The capture reads the page after the put at (-2,10), so its top row is 3 4 and its bottom row
  // is empty.
  d.putSprite(100, 199, d.captureSprite(0, 10, 1, 11), PutMode::Opaque);
  d.putSprite(100, -1, d.captureSprite(0, 10, 1, 11), PutMode::Opaque);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 0, 10), 3);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 1, 10), 4);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 317, 11), 1);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 319, 11), 3);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 100, 199), 3);  // top row of the 2x2 capture
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 101, 199), 4);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 100, 0), 0);  // its bottom row: (0,11) was empty
  // Two pixels at the left edge, three at the right and two on the bottom row are non-zero.
  EXPECT_EQ(count(d, Display::kDrawingPage, 0), kPageSize - 7);
  d.putSprite(-100, -100, s, PutMode::Xor);
  d.putSprite(400, 50, s, PutMode::Opaque);
  EXPECT_EQ(count(d, Display::kDrawingPage, 0), kPageSize - 7);
}

}  // namespace
}  // namespace gs
