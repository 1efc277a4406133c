#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/display.h"

// The drawing primitives work in row runs and spans for speed; these tests hold them to plain
// pixel-by-pixel versions of the same rules on many random cases, edges of the screen included.

namespace gs {
namespace {

bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

std::size_t at(int x, int y) {
  return static_cast<std::size_t>(y * kScreenWidth + x);
}

// The 4-connected area around (x, y) bounded by the border attribute, one pixel at a time.
Page referenceFill(Page page, int x, int y, std::uint8_t fill, std::uint8_t border) {
  if (!onScreen(x, y) || page[at(x, y)] == border) return page;
  std::vector<bool> seen(kPageSize, false);
  std::vector<std::pair<int, int>> todo{{x, y}};
  seen[at(x, y)] = true;
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    page[at(px, py)] = fill;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
      const int nx = px + dx;
      const int ny = py + dy;
      if (!onScreen(nx, ny) || seen[at(nx, ny)] || page[at(nx, ny)] == border) continue;
      seen[at(nx, ny)] = true;
      todo.emplace_back(nx, ny);
    }
  }
  return page;
}

// Scatters a page with border-coloured blobs, lines and rings so fills meet every kind of
// shape: pockets, spirals, gaps one pixel wide and areas that run off the screen.
void scatter(Display& d, std::mt19937& rng, float border) {
  std::uniform_real_distribution<float> x(-20.0F, 340.0F);
  std::uniform_real_distribution<float> y(-20.0F, 220.0F);
  std::uniform_real_distribution<float> r(1.0F, 60.0F);
  std::uniform_int_distribution<int> colour(0, 15);
  for (int k = 0; k < 6; ++k) d.drawCircle(x(rng), y(rng), r(rng), border);
  for (int k = 0; k < 8; ++k) d.drawLine(x(rng), y(rng), x(rng), y(rng), border);
  for (int k = 0; k < 300; ++k) d.plot(x(rng), y(rng), k % 3 == 0 ? border : colour(rng));
  for (int k = 0; k < 4; ++k) d.fillBox(x(rng), y(rng), x(rng), y(rng), colour(rng));
}

TEST(DisplayFastPaths, FloodFillTakesTheSameAreaAsAPixelByPixelFill) {
  std::mt19937 rng(20240611);
  Display d;
  d.setScreenMode();
  for (int round = 0; round < 300; ++round) {
    if (round % 10 == 0) d.clearScreen();
    const auto border = static_cast<std::uint8_t>(rng() % 16);
    // A fill colour the area may already have, to show the fill still ends.
    const auto fill = static_cast<std::uint8_t>(round % 4 == 0 ? 0 : rng() % 16);
    scatter(d, rng, border);
    const int x = static_cast<int>(rng() % 330) - 5;
    const int y = static_cast<int>(rng() % 210) - 5;
    const Page expected = referenceFill(d.drawingPage(), x, y, fill, border);
    d.floodFill(static_cast<float>(x), static_cast<float>(y), fill, border);
    ASSERT_EQ(d.drawingPage(), expected) << "round " << round << " at " << x << "," << y;
  }
}

TEST(DisplayFastPaths, BoxesAndSpritesMatchPixelByPixelDrawingAtEveryEdge) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-400.0F, 720.0F);
  std::uniform_real_distribution<float> y(-300.0F, 500.0F);
  std::uniform_real_distribution<float> near(-45.0F, 365.0F);
  Display d;
  d.setScreenMode();
  Page expected{};
  for (int round = 0; round < 400; ++round) {
    const auto c = static_cast<std::uint8_t>(rng() % 16);
    if (round % 2 == 0) {
      // Boxes of any size, from one pixel to wider than the screen, in either corner order.
      const bool small = round % 4 == 0;
      const float x1 = small ? near(rng) : x(rng);
      const float y1 = small ? near(rng) * 0.6F : y(rng);
      const float x2 = small ? x1 + static_cast<float>(rng() % 40) - 20.0F : x(rng);
      const float y2 = small ? y1 + static_cast<float>(rng() % 40) - 20.0F : y(rng);
      d.fillBox(x1, y1, x2, y2, c);
      const int l = std::min(roundToInt(x1), roundToInt(x2));
      const int r = std::max(roundToInt(x1), roundToInt(x2));
      const int t = std::min(roundToInt(y1), roundToInt(y2));
      const int b = std::max(roundToInt(y1), roundToInt(y2));
      for (int py = std::max(t, 0); py <= std::min(b, kScreenHeight - 1); ++py)
        for (int px = std::max(l, 0); px <= std::min(r, kScreenWidth - 1); ++px)
          expected[at(px, py)] = c;
    } else {
      // Sprites of the game's sizes and odd ones up to wider than the screen, partly or wholly
      // off the screen, both modes.
      Sprite s;
      s.width = 1 + static_cast<int>(rng() % (round % 8 == 1 ? 340 : 50));
      s.height = 1 + static_cast<int>(rng() % 40);
      s.pixels.resize(static_cast<std::size_t>(s.width * s.height));
      for (auto& p : s.pixels) p = static_cast<std::uint8_t>(rng() % 16);
      const float sx = near(rng);
      const float sy = near(rng) * 0.6F;
      const PutMode mode = rng() % 2 == 0 ? PutMode::Opaque : PutMode::Xor;
      d.putSprite(sx, sy, s, mode);
      for (int v = 0; v < s.height; ++v)
        for (int u = 0; u < s.width; ++u) {
          const int px = roundToInt(sx) + u;
          const int py = roundToInt(sy) + v;
          if (!onScreen(px, py)) continue;
          std::uint8_t& dst = expected[at(px, py)];
          dst = mode == PutMode::Xor ? static_cast<std::uint8_t>((dst ^ s.at(u, v)) & 15U)
                                     : s.at(u, v);
        }
    }
    ASSERT_EQ(d.drawingPage(), expected) << "round " << round;
  }
}

// copyPage lets both pages share one buffer until the next drawing. A display that is never
// copied, with the visible page kept by hand, shows what every step must leave on each page.
TEST(DisplayFastPaths, PagesAfterACopyAreThoseOfARealCopy) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> x(-20.0F, 340.0F);
  std::uniform_real_distribution<float> y(-20.0F, 220.0F);
  Display d;
  Display reference;
  d.setScreenMode();
  reference.setScreenMode();
  Page visible{};
  Sprite image;
  image.width = 30;
  image.height = 20;
  image.pixels.assign(600, 9);
  for (int step = 0; step < 2000; ++step) {
    const auto c = static_cast<float>(rng() % 16);
    const float px = x(rng);
    const float py = y(rng);
    const float px2 = x(rng);
    const float py2 = y(rng);
    const auto row = static_cast<float>(1 + rng() % 25);
    const auto both = [&](const auto& draw) {
      draw(d);
      draw(reference);
    };
    switch (rng() % 9) {
      case 0:
      case 1:
        // It tells whether the picture is new.
        ASSERT_EQ(d.copyPage(), reference.drawingPage() != visible) << "step " << step;
        visible = reference.drawingPage();
        break;
      case 2:  // the whole page, as a race frame begins
        both([&](Display& e) { e.fillBox(0, 0, 320, 200, c); });
        break;
      case 3:
        both([&](Display& e) { e.fillBox(px, py, px2, py2, c); });
        break;
      case 4:
        both([&](Display& e) { e.plot(px, py, c); });
        break;
      case 5:
        both([&](Display& e) { e.floodFill(px, py, c, 15); });
        break;
      case 6:
        both([&](Display& e) { e.putSprite(px, py, image, PutMode::Xor); });
        break;
      case 7:  // a scroll now and then
        both([&](Display& e) {
          e.locate(row, 1);
          e.printText("row", true);
        });
        break;
      default:
        both([&](Display& e) { e.clearScreen(); });
        break;
    }
    ASSERT_EQ(d.drawingPage(), reference.drawingPage()) << "step " << step;
    ASSERT_EQ(d.visiblePage(), visible) << "step " << step;
  }
}

// copyPage compares the pages in blocks of words: a picture drawn again the same is no news,
// and a single pixel changed anywhere is, whichever block, word and byte it falls in, the page's
// first and last included, and whatever bits of it change.
TEST(DisplayFastPaths, ACopySeesEverySinglePixelChange) {
  struct Case {
    int x;
    int y;
    float colour;
  };
  // Grass (2) and road (14) under them: 3 on the grass and 10 on the road change one bit.
  const std::vector<Case> cases{
      {0, 0, 3},     {1, 0, 3},     {7, 0, 3},     {8, 0, 3},     {63, 0, 3},    {64, 0, 3},
      {255, 0, 3},   {256, 0, 3},   {319, 0, 3},   {0, 1, 3},     {160, 100, 2}, {160, 100, 10},
      {160, 100, 8}, {317, 199, 3}, {318, 199, 3}, {319, 199, 3}, {319, 199, 10}};
  const auto draw = [](Display& d) {
    d.fillBox(0, 0, 320, 200, 2);
    d.fillBox(70, 0, 250, 200, 14);
    d.locate(8, 13);
    d.printText(" GRAVELSPRINT ", true);
  };
  for (const Case& c : cases) {
    Display d;
    d.setScreenMode();
    d.setColor(8, 14);
    draw(d);
    ASSERT_TRUE(d.copyPage());
    draw(d);
    EXPECT_FALSE(d.copyPage()) << "the same picture again, case " << c.x << "," << c.y;
    draw(d);
    const std::uint8_t before = d.pixel(Display::kDrawingPage, c.x, c.y);
    d.plot(static_cast<float>(c.x), static_cast<float>(c.y), c.colour);
    ASSERT_NE(d.pixel(Display::kDrawingPage, c.x, c.y), before) << c.x << "," << c.y;
    EXPECT_TRUE(d.copyPage()) << "pixel " << c.x << "," << c.y << " changed";
  }
}

// The display keeps the last outline it traced; one display drawing many radii in turn, the
// same radius twice in a row included, draws each as a fresh display does.
TEST(DisplayFastPaths, EllipsesDrawnInTurnMatchFreshOnes) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> radius(0.0F, 70.0F);
  // 9.6 and 10.4 both have a horizontal radius of 10, but vertical radii of 8 and 9.
  std::vector<float> radii{9.6F, 10.4F, 10.4F, 9.6F};
  for (int k = 0; k < 300; ++k)
    radii.push_back(k % 3 == 2 ? radius(rng) : static_cast<float>(k % 20));
  Display d;
  d.setScreenMode();
  for (const float r : radii) {
    const float cx = static_cast<float>(rng() % 320);
    const float cy = static_cast<float>(rng() % 200);
    d.clearScreen();
    d.drawCircle(cx, cy, r, 12);
    Display fresh;
    fresh.setScreenMode();
    fresh.drawCircle(cx, cy, r, 12);
    ASSERT_EQ(d.drawingPage(), fresh.drawingPage()) << "radius " << r;
  }
}

TEST(DisplayFastPaths, RoundingIsToNearestWithTiesToEven) {
  // Every quarter and a scatter of other fractions over the whole coordinate range, and the
  // values just beside each half.
  std::vector<float> values;
  for (float v = -33000.0F; v <= 33000.0F; v += 0.25F) values.push_back(v);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(-40000.0F, 40000.0F);
  for (int k = 0; k < 200000; ++k) values.push_back(any(rng));
  for (float h = -1000.5F; h <= 1000.5F; h += 1.0F) {
    values.push_back(std::nextafter(h, 0.0F));
    values.push_back(std::nextafter(h, h * 2.0F));
  }
  for (const float v : values) {
    const float held = std::fmin(std::fmax(v, -32767.0F), 32767.0F);
    ASSERT_EQ(roundToInt(v), static_cast<int>(std::nearbyint(held))) << v;
  }
  EXPECT_EQ(roundToInt(2.5F), 2);
  EXPECT_EQ(roundToInt(3.5F), 4);
  EXPECT_EQ(roundToInt(-2.5F), -2);
  EXPECT_EQ(roundToInt(-0.4F), 0);
}

}  // namespace
}  // namespace gs
