// The sprite bank built on the simulated host: the pixel tables as text, the reader, every image
// against its table, the finish banner cut from the tiled screen, and what the player sees of
// the attribute-0 pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hostkit/crc32.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "sprites/sprite_bank.h"

namespace gs {
namespace {

constexpr int kTileLines = 8;
constexpr int kCarLines = 26;
constexpr int kObstacleLines = 19;

// Our own reading of the text, independent of PixelReader: split at the commas.
std::vector<int> lineValues(std::string_view line) {
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t comma = std::min(line.find(',', start), line.size());
    values.push_back(std::stoi(std::string(line.substr(start, comma - start))));
    start = comma + 1;
  }
  return values;
}

std::vector<int> allValues() {
  std::vector<int> values;
  for (std::string_view line : pixelDataLines()) {
    const std::vector<int> v = lineValues(line);
    values.insert(values.end(), v.begin(), v.end());
  }
  return values;
}

// Table k of w x h values starting at line `first`, row by row.
std::vector<int> tableValues(int first, int lines) {
  std::vector<int> values;
  for (int i = first; i < first + lines; ++i) {
    const std::vector<int> v = lineValues(pixelDataLines()[static_cast<std::size_t>(i)]);
    values.insert(values.end(), v.begin(), v.end());
  }
  return values;
}

std::vector<int> spriteValues(const Sprite& s) {
  return {s.pixels.begin(), s.pixels.end()};
}

struct PageCopy {
  Page page{};
  int background = 0;
};

class CopyLog final : public ServiceWatcher {
 public:
  void pageCopied(int /*n*/, const Page& visible, int bg, double /*t*/) override {
    copies.push_back(PageCopy{visible, bg});
  }
  std::vector<PageCopy> copies;
};

std::uint8_t at(const Page& p, int x, int y) {
  return p[static_cast<std::size_t>(y * kScreenWidth + x)];
}

// One build, shared by the tests that only look at its results.
struct Built {
  SimHost host;
  CopyLog log;
  Services dos{host, log};
  SpriteBank bank;
  PixelReader reader;

  Built() {
    dos.setScreenMode();
    buildSpriteBank(dos, bank, reader);
  }

  // The images in build order, each with the first line of its table.
  std::vector<std::pair<const Sprite*, int>> imagesInBuildOrder() const {
    std::vector<std::pair<const Sprite*, int>> images{{&bank.tileImage, 0}};
    const Sprite* cars[] = {&bank.playerCarImage[1], &bank.opponentImage[1],
                            &bank.opponentImage[2],  &bank.opponentImage[3],
                            &bank.playerCarImage[2], &bank.playerCarImage[3]};
    int line = kTileLines;
    for (const Sprite* car : cars) {
      images.emplace_back(car, line);
      line += kCarLines;
    }
    for (std::size_t k = 1; k <= 4; ++k) {
      images.emplace_back(&bank.obstacleImage[k], line);
      line += kObstacleLines;
    }
    return images;
  }
};

const Built& built() {
  static const Built b;
  return b;
}

// True when line is `blanks` blanks and then `values` two-digit numbers separated by commas.
bool hasTableFormat(std::string_view line, std::size_t blanks, std::size_t values) {
  if (line.size() != blanks + values * 3 - 1) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (i < blanks) {
      if (c != ' ') return false;
    } else if ((i - blanks) % 3 == 2) {
      if (c != ',') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

TEST(PixelData, EveryLineIsWrittenInItsTablesFormat) {
  const auto& lines = pixelDataLines();
  ASSERT_EQ(lines.size(), 240U);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool ok = i < 8            ? hasTableFormat(lines[i], 2, 8)
                    : i < 8 + 6 * 26 ? hasTableFormat(lines[i], 1, 14)
                                     : hasTableFormat(lines[i], 1, 40);
    EXPECT_TRUE(ok) << "line " << i + 1 << ": \"" << lines[i] << "\"";
  }
  const std::vector<int> values = allValues();
  EXPECT_EQ(values.size(), 5288U);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_TRUE(values[i] >= 0 && values[i] <= 15) << "value " << i << " is " << values[i];
    EXPECT_TRUE(values[i] != 5 && values[i] != 13) << "value " << i << " is " << values[i];
  }
}

TEST(PixelData, TheTablesAreTheOnesDrawn) {
  // Every table as written, lines and blanks alike, in one digest: a value changed by accident
  // anywhere in the 240 lines changes it.
  std::string all;
  for (const std::string_view line : pixelDataLines()) {
    all += line;
    all += '\n';
  }
  EXPECT_EQ(all.size(), 16112U);
  EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()), 0x7493def8U);
}

TEST(PixelReader, TakesEveryValueInOrderAcrossTheLineEnds) {
  PixelReader reader;
  const std::vector<int> values = allValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_FALSE(reader.atEnd()) << "value " << i;
    ASSERT_EQ(reader.nextPixelValue(), static_cast<float>(values[i])) << "value " << i;
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.valuesRead(), 5288);
}

TEST(SpriteBank, ReadsEveryValueExactlyOnce) {
  EXPECT_EQ(built().reader.valuesRead(), 5288);
  EXPECT_TRUE(built().reader.atEnd());
}

TEST(SpriteBank, EveryImageHoldsExactlyItsTable) {
  const std::vector<int> values = allValues();
  std::vector<int> captured;
  for (const auto& [image, firstLine] : built().imagesInBuildOrder()) {
    const std::vector<int> v = spriteValues(*image);
    captured.insert(captured.end(), v.begin(), v.end());
  }
  EXPECT_EQ(captured, values);
}

TEST(SpriteBank, CapturesIncludeBothCorners) {
  const SpriteBank& bank = built().bank;
  struct Case {
    const char* name;
    const Sprite& image;
    int width;
    int height;
  };
  const std::vector<Case> cases{
      {"tile", bank.tileImage, 8, 8},
      {"banner", bank.finishBanner, 181, 33},
      {"HAMMER", bank.playerCarImage[1], 14, 26},
      {"SPEEDSTER", bank.playerCarImage[2], 14, 26},
      {"CHAMPION", bank.playerCarImage[3], 14, 26},
      {"opponent 1", bank.opponentImage[1], 14, 26},
      {"opponent 2", bank.opponentImage[2], 14, 26},
      {"opponent 3", bank.opponentImage[3], 14, 26},
      {"stones", bank.obstacleImage[1], 40, 19},
      {"pool", bank.obstacleImage[2], 40, 19},
      {"bush", bank.obstacleImage[3], 40, 19},
      {"trunk", bank.obstacleImage[4], 40, 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.image.width, c.width) << c.name;
    EXPECT_EQ(c.image.height, c.height) << c.name;
    EXPECT_EQ(c.image.pixels.size(), static_cast<std::size_t>(c.width * c.height)) << c.name;
  }
}

TEST(SpriteBank, FinishBannerIsTheTilingCutAtItsOffset) {
  const Sprite& banner = built().bank.finishBanner;
  ASSERT_EQ(banner.width, 181);
  ASSERT_EQ(banner.height, 33);
  // The first column and row of squares are 2 wide, the last ones 3.
  struct Named {
    int u, v, attribute;
  };
  for (const Named& p : std::vector<Named>{{0, 0, 8},
                                           {2, 0, 7},
                                           {0, 2, 7},
                                           {2, 2, 8},
                                           {1, 1, 8},
                                           {177, 0, 8},
                                           {178, 0, 7},
                                           {180, 0, 7},
                                           {0, 29, 7},
                                           {0, 30, 8},
                                           {0, 32, 8},
                                           {180, 32, 7},
                                           {177, 29, 7},
                                           {180, 29, 8}}) {
    EXPECT_EQ(banner.at(p.u, p.v), p.attribute) << "(" << p.u << "," << p.v << ")";
  }
  for (int v = 0; v < 33; ++v) {
    for (int u = 0; u < 181; ++u) {
      const bool dark = ((u + 6) % 8 < 4) == ((v + 6) % 8 < 4);
      ASSERT_EQ(banner.at(u, v), dark ? 8 : 7) << "(" << u << "," << v << ")";
    }
  }
}

TEST(SpriteBank, CarCornersAreYellow) {
  const SpriteBank& bank = built().bank;
  const Sprite* cars[] = {&bank.playerCarImage[1], &bank.playerCarImage[2], &bank.playerCarImage[3],
                          &bank.opponentImage[1],  &bank.opponentImage[2],  &bank.opponentImage[3]};
  for (const Sprite* car : cars) {
    EXPECT_EQ(car->at(0, 0), 14);
    EXPECT_EQ(car->at(13, 0), 14);
    EXPECT_EQ(car->at(0, 25), 14);
    EXPECT_EQ(car->at(13, 25), 14);
  }
}

TEST(SpriteBank, TilesCoverTheScreenButTheTopAndLeftStrips) {
  const Built& b = built();
  ASSERT_GE(b.log.copies.size(), 2U);
  const Page& tiled = b.log.copies[1].page;
  const Sprite& tile = b.bank.tileImage;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int expected = x < 8 || y < 8 ? 0 : tile.at(x % 8, y % 8);
      ASSERT_EQ(at(tiled, x, y), expected) << "(" << x << "," << y << ")";
    }
  }
  // The tile alone, shown before: its table on white.
  EXPECT_EQ(b.log.copies[0].page[static_cast<std::size_t>(kScreenWidth + 1)], 8);
  EXPECT_EQ(b.log.copies[0].page[static_cast<std::size_t>(5 * kScreenWidth + 1)], 7);
  EXPECT_EQ(b.log.copies[0].page[static_cast<std::size_t>(kScreenWidth + 9)], 0);
}

TEST(SpriteBank, HammerIsPlottedOverTheTilesYetHoldsOnlyItsTable) {
  const Built& b = built();
  ASSERT_EQ(b.log.copies.size(), 12U);
  const Page& tiled = b.log.copies[1].page;
  const Page& hammerShown = b.log.copies[2].page;
  // The car's rectangle reaches into the tiled area (x, y from 8), and its rows 1..7 and
  // columns 1..7 lie on the untiled strips: the capture must hold the table all the same.
  EXPECT_EQ(at(tiled, 8, 8), 8);
  EXPECT_EQ(at(tiled, 12, 8), 7);
  EXPECT_EQ(at(tiled, 1, 1), 0);
  EXPECT_EQ(spriteValues(b.bank.playerCarImage[1]), tableValues(kTileLines, kCarLines));
  // Around the car the checkerboard is still there: no clear came before the plotting.
  for (int y = 8; y < 40; ++y) {
    for (int x = 15; x < 40; ++x) ASSERT_EQ(at(hammerShown, x, y), at(tiled, x, y));
  }
  for (int x = 8; x < 15; ++x) ASSERT_EQ(at(hammerShown, x, 27), at(tiled, x, 27));
}

TEST(SpriteBank, EachLaterImageIsShownAloneOnACleanPage) {
  const Built& b = built();
  ASSERT_EQ(b.log.copies.size(), 12U);
  const auto images = b.imagesInBuildOrder();
  // Copies 4..12 show opponents 1..3, SPEEDSTER, CHAMPION, then the four obstacles.
  for (std::size_t i = 3; i < 12; ++i) {
    const Sprite& image = *images[i - 1].first;
    const Page& shown = b.log.copies[i].page;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inImage = x >= 1 && x <= image.width && y >= 1 && y <= image.height;
        ASSERT_EQ(at(shown, x, y), inImage ? image.at(x - 1, y - 1) : 0)
            << "copy " << i + 1 << " (" << x << "," << y << ")";
      }
    }
  }
  // The drawing page is left clear; the trunk stays in view until the menu's first copy.
  for (std::uint8_t a : b.dos.display().drawingPage()) ASSERT_EQ(a, 0);
  EXPECT_EQ(b.host.shownPage(), b.log.copies[11].page);
}

TEST(SpriteBank, AttributeZeroShowsTheBackgroundOfTheMoment) {
  SimHost host;
  CopyLog log;
  Services dos(host, log);
  dos.setScreenMode();
  SpriteBank bank;
  buildSpriteBank(dos, bank);

  // White behind the tile and the checkerboard, black from HAMMER on.
  ASSERT_EQ(log.copies.size(), 12U);
  for (std::size_t i = 0; i < log.copies.size(); ++i)
    EXPECT_EQ(log.copies[i].background, i < 2 ? 15 : 0) << "copy " << i + 1;
  EXPECT_EQ(host.shownPalette()[0], egaColors()[0]);

  // HAMMER's outline is attribute 0: black as built, dark grey once the race sets its colours,
  // without the car being drawn again.
  const Sprite& hammer = bank.playerCarImage[1];
  ASSERT_EQ(hammer.at(0, 5), 0);
  dos.putSprite(100, 100, hammer, PutMode::Opaque);
  dos.copyPage();
  const auto shown = [&](int x, int y) { return host.shownPalette()[at(host.shownPage(), x, y)]; };
  EXPECT_EQ(shown(100, 105), egaColors()[0]);
  const Rgb darkGrey = egaColors()[8];
  dos.setColor(15, 8);
  EXPECT_EQ(shown(100, 105), darkGrey);
  EXPECT_EQ(shown(100, 100), egaColors()[14]);
  // Every attribute-0 pixel of the car now looks like its dark grey ones.
  for (int y = 0; y < hammer.height; ++y) {
    for (int x = 0; x < hammer.width; ++x) {
      if (hammer.at(x, y) == 0 || hammer.at(x, y) == 8) {
        ASSERT_EQ(shown(100 + x, 100 + y), darkGrey) << x << "," << y;
      }
    }
  }
}

// The art that is ours to draw still keeps to the shared layout and to each image's colours.
struct CarRules {
  const char* name;
  int table;  // 1..6
  std::set<int> colors;
  int outline;
  std::set<int> windows;
  int figure;
  int tailLights;  // light red pixels in row 26
};

TEST(CarArt, KeepsToTheSharedLayoutAndItsColours) {
  const std::vector<CarRules> rules{
      {"HAMMER", 1, {0, 1, 3, 7, 8, 12, 14, 15}, 0, {0, 1, 3}, 15, 4},
      {"opponent 1", 2, {1, 3, 4, 8, 12, 14, 15}, 8, {8, 1, 3}, 15, 4},
      {"opponent 2", 3, {1, 3, 8, 9, 11, 12, 14, 15}, 8, {8, 3, 11}, 15, 4},
      {"opponent 3", 4, {0, 1, 3, 4, 7, 8, 12, 14, 15}, 8, {8, 1, 3}, 0, 4},
      {"SPEEDSTER", 5, {0, 1, 3, 4, 7, 8, 12, 14, 15}, 8, {8, 1, 3}, 12, 0},
      {"CHAMPION", 6, {0, 1, 2, 3, 8, 10, 12, 14}, 8, {8, 1, 3}, 0, 2},
  };
  for (const CarRules& r : rules) {
    SCOPED_TRACE(r.name);
    const std::vector<int> v = tableValues(kTileLines + (r.table - 1) * kCarLines, kCarLines);
    const auto px = [&](int col, int row) {
      return v[static_cast<std::size_t>((row - 1) * 14 + col - 1)];
    };
    for (int value : v) EXPECT_TRUE(r.colors.contains(value)) << "colour " << value;
    // Outline down both sides.
    for (int row = 3; row <= 25; ++row) {
      EXPECT_EQ(px(1, row), r.outline) << "row " << row;
      EXPECT_EQ(px(14, row), r.outline) << "row " << row;
    }
    // Windscreen rows 10-12 and rear window rows 20-21: glass and its frame only, the glass's
    // edge colour on the left.
    for (int row : {10, 11, 12, 20, 21}) {
      for (int col = 3; col <= 12; ++col)
        EXPECT_TRUE(r.windows.contains(px(col, row))) << "row " << row << " col " << col;
    }
    // Cross lines in rows 9, 13 and 22 run between the window frames.
    for (int row : {9, 13, 22}) {
      for (int col = 4; col <= 11; ++col) {
        const int c = px(col, row);
        EXPECT_TRUE(c == r.outline || (row == 22 && c == 4)) << "row " << row << " col " << col;
      }
    }
    // The roof figure sits in the middle four columns of rows 14-19.
    int figurePixels = 0;
    for (int row = 14; row <= 19; ++row)
      for (int col = 6; col <= 9; ++col) figurePixels += px(col, row) == r.figure ? 1 : 0;
    EXPECT_GE(figurePixels, 8);
    int tail = 0;
    for (int col = 1; col <= 14; ++col) tail += px(col, 26) == 12 ? 1 : 0;
    EXPECT_EQ(tail, r.tailLights);
  }
  // CHAMPION: row 1 all yellow, a black front edge in row 2.
  const std::vector<int> champion = tableValues(kTileLines + 5 * kCarLines, kCarLines);
  for (int col = 0; col < 14; ++col) EXPECT_EQ(champion[static_cast<std::size_t>(col)], 14);
  for (int col = 1; col < 13; ++col) EXPECT_EQ(champion[static_cast<std::size_t>(14 + col)], 0);
  // Opponent 3 and SPEEDSTER carry their one red pixel in row 22.
  for (int table : {4, 5}) {
    const std::vector<int> v = tableValues(kTileLines + (table - 1) * kCarLines, kCarLines);
    int red = 0;
    for (std::size_t i = 0; i < v.size(); ++i) red += v[i] == 4 ? 1 : 0;
    EXPECT_EQ(red, 1) << "car table " << table;
    EXPECT_EQ(std::count(v.begin() + 21 * 14, v.begin() + 22 * 14, 4), 1) << "car table " << table;
  }
}

struct ObstacleRules {
  const char* name;
  std::set<int> colors;
  int firstRow, lastRow, firstCol, lastCol;  // the picture's extent, 1-based
  int blackPixels;                           // -1: any number
};

TEST(ObstacleArt, FillsItsRectangleOnYellow) {
  const std::vector<ObstacleRules> rules{
      {"stones", {0, 7, 8, 14}, 4, 19, 1, 40, 2},
      {"pool", {0, 3, 8, 14, 15}, 3, 19, 1, 39, 1},
      {"bush", {0, 2, 10, 14}, 1, 19, 1, 40, -1},
      {"trunk", {0, 6, 7, 8, 14}, 1, 19, 1, 40, -1},
  };
  const int first = kTileLines + 6 * kCarLines;
  for (std::size_t k = 0; k < rules.size(); ++k) {
    const ObstacleRules& r = rules[k];
    SCOPED_TRACE(r.name);
    const std::vector<int> v =
        tableValues(first + static_cast<int>(k) * kObstacleLines, kObstacleLines);
    int top = 99, bottom = 0, left = 99, right = 0, black = 0;
    for (int row = 1; row <= 19; ++row) {
      for (int col = 1; col <= 40; ++col) {
        const int c = v[static_cast<std::size_t>((row - 1) * 40 + col - 1)];
        EXPECT_TRUE(r.colors.contains(c)) << "colour " << c << " at " << col << "," << row;
        if (c == 14) continue;
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, col);
        right = std::max(right, col);
        black += c == 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(top, r.firstRow);
    EXPECT_EQ(bottom, r.lastRow);
    EXPECT_EQ(left, r.firstCol);
    EXPECT_EQ(right, r.lastCol);
    if (r.blackPixels >= 0) {
      EXPECT_EQ(black, r.blackPixels);
    }
  }
  // The pool's glints lie near its right end.
  const std::vector<int> pool = tableValues(first + kObstacleLines, kObstacleLines);
  for (std::size_t i = 0; i < pool.size(); ++i) {
    if (pool[i] == 15) {
      EXPECT_GE(i % 40, 26U) << "glint at column " << i % 40 + 1;
    }
  }
}

}  // namespace
}  // namespace gs
