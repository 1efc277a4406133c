#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/numbers.h"
#include "tests/screen_text.h"

namespace gs {
namespace {

struct Text : ::testing::Test {
  Text() { d.setScreenMode(); }
  void expectCursor(int row, int col) const {
    EXPECT_EQ(d.cursorRow(), row);
    EXPECT_EQ(d.cursorColumn(), col);
  }
  Display d;
};

using Glyph = std::array<std::uint8_t, 8>;

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
  const Glyph blank{};
  std::set<Glyph> seen;
  for (int code = 33; code < 127; ++code) {
    const auto& g = fontGlyph(static_cast<char>(code));
    EXPECT_TRUE(seen.insert(g).second) << "duplicate glyph for '" << static_cast<char>(code) << "'";
    EXPECT_NE(g, blank) << static_cast<char>(code);
  }
  EXPECT_EQ(fontGlyph(' '), blank);
  EXPECT_EQ(fontGlyph('\x7f'), blank);
  // Capitals and digits keep the cell's last column and row blank, so text never runs together.
  for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    const auto& g = fontGlyph(c);
    EXPECT_EQ(g[7], 0) << c;
    for (const std::uint8_t row : g) EXPECT_EQ(row & 1U, 0U) << c;
  }
}

TEST(Font, PixelMasksAreTheGlyphsBits) {
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const auto& masks = glyphPixelMasks(c);
    for (std::size_t gy = 0; gy < 8; ++gy)
      for (std::size_t gx = 0; gx < 8; ++gx) {
        const bool set = ((fontGlyph(c)[gy] >> (7 - gx)) & 1U) != 0;
        ASSERT_EQ(masks[gy][gx], set ? 0xFF : 0) << code << " row " << gy << " column " << gx;
      }
  }
}

TEST_F(Text, EachCharacterReplacesItsWholeCell) {
  d.fillBox(0, 0, 23, 7, 5);
  d.setColor(14);
  d.printText("Ab", false);
  EXPECT_EQ(rowText(d, 1), "Ab?");                      // the third cell still holds the box
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 7, 7), 0);   // the old colour is gone from the cell
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 16, 0), 5);  // the next cell is untouched
  expectCursor(1, 3);
  // Nothing shows until the page is copied.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(d.pixel(Display::kVisiblePage, x, 3), 0);
}

TEST_F(Text, LocateAndLineEnds) {
  d.locate(7, 12);
  d.printText("hi", true);
  EXPECT_EQ(rowText(d, 7), "           hi");
  expectCursor(8, 1);
  // Out of range is the caller's error; it lands on the nearest cell.
  d.locate(0, 99);
  expectCursor(1, 40);
  d.locate(30, -3);
  expectCursor(25, 1);
}

TEST_F(Text, FitMovesAnItemThatWouldNotFitToTheNextRow) {
  struct Case {
    int column;
    std::string item;  // printed with printText, or a number when it starts with '#'
    float number;
    int row, col;  // where the item's first character lands
  };
  const std::vector<Case> cases = {
      {38, "abc", 0, 5, 38},               // exactly the three columns left
      {38, "abcd", 0, 6, 1},               // one too many
      {1, std::string(45, 'x'), 0, 5, 1},  // longer than a row: printed from column 1, wraps
      {38, "#", 2, 5, 38},                 // " 2 " is three characters with its blanks
      {38, "#", -10, 6, 1},                // "-10 " is four
      {39, "#", 2, 6, 1},
      {36, "#", 0.25F, 5, 36},  // " .25 " is five
      {37, "#", 0.25F, 6, 1},
      {36, "#", 0.001F, 6, 1},  // " .001 " is six
      {1, "#", 1e-40F, 5, 1},   // longer than a row: printed from column 1, wraps
  };
  for (const auto& c : cases) {
    Display t;
    t.setScreenMode();
    t.locate(5, static_cast<float>(c.column));
    if (c.item == "#") {
      t.printNumber(c.number);
    } else {
      t.printText(c.item, false);
    }
    const std::string text = c.item == "#" ? formatNumber(c.number) : c.item;
    const auto left = static_cast<std::size_t>(41 - c.col);
    const std::string want5 =
        c.row == 5 ? trimRight(std::string(static_cast<std::size_t>(c.col - 1), ' ') +
                               text.substr(0, left))
                   : "";
    const std::string want6 =
        c.row == 5 ? (text.size() > left ? trimRight(text.substr(left)) : "") : trimRight(text);
    EXPECT_EQ(rowText(t, 5), want5) << '"' << text << "\" at column " << c.column;
    EXPECT_EQ(rowText(t, 6), want6) << '"' << text << "\" at column " << c.column;
  }
}

TEST_F(Text, WrapWaitsForTheNextCharacter) {
  const std::string forty(40, 'w');
  d.locate(3, 1);
  d.printText(forty, false);
  expectCursor(3, 41);  // past the end; nothing has moved yet
  EXPECT_EQ(rowText(d, 4), "");
  d.printText("x", false);
  EXPECT_EQ(rowText(d, 4), "x");
  expectCursor(4, 2);

  // A line end after column 40 moves down one row, not two.
  d.locate(10, 1);
  d.printText(forty, true);
  expectCursor(11, 1);
  // An empty string at the row's end neither fits nor wraps.
  d.locate(12, 1);
  d.printText(forty, false);
  d.printText("", false);
  expectCursor(12, 41);
  // A string printed there starts on the next row (fit), not a row further (fit, then wrap).
  d.printText("yz", false);
  EXPECT_EQ(rowText(d, 13), "yz");
  expectCursor(13, 3);
}

TEST_F(Text, LeavingRow24ScrollsTheWindowUp) {
  d.plot(3, 0, 9);     // row 1: scrolled away
  d.plot(5, 8, 10);    // row 2 -> row 1
  d.plot(7, 100, 11);  // y 100 -> 92
  d.plot(9, 195, 12);  // row 25 never moves
  d.locate(24, 1);
  d.printText("Z", true);
  expectCursor(24, 1);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 3, 0), 0);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 5, 0), 10);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 7, 92), 11);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 7, 100), 0);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 9, 195), 12);
  EXPECT_EQ(rowText(d, 23), "Z");
  EXPECT_EQ(rowText(d, 24), "");
  for (int y = 184; y < 192; ++y)
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(d.pixel(Display::kDrawingPage, x, y), 0);
  // The scroll is on the drawing page only.
  for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(d.pixel(Display::kVisiblePage, x, 0), 0);

  // Wrapping off row 24 scrolls too, and the text goes on at column 1 of row 24.
  d.locate(24, 1);
  d.printText(std::string(40, 'a') + "c", false);
  EXPECT_EQ(rowText(d, 23), std::string(40, 'a'));
  EXPECT_EQ(rowText(d, 24), "c");
}

TEST_F(Text, Row25NeverScrollsButLeavingItScrollsTheWindow) {
  d.plot(5, 8, 10);
  d.locate(25, 1);
  d.printText("bottom", true);
  EXPECT_EQ(rowText(d, 25), "bottom");
  expectCursor(24, 1);
  EXPECT_EQ(d.pixel(Display::kDrawingPage, 5, 0), 10);

  d.locate(25, 40);
  d.printText("p", false);
  d.printText("q", false);
  EXPECT_EQ(rowText(d, 25), "bottom" + std::string(33, ' ') + "p");
  EXPECT_EQ(rowText(d, 24), "q");
  expectCursor(24, 2);
}

TEST(FormatNumber, ListForm) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.0F, " 0 "},
      {-0.0F, " 0 "},
      {2.0F, " 2 "},
      {-10.0F, "-10 "},
      {2.5F, " 2.5 "},
      {0.5F, " .5 "},
      {-0.5F, "-.5 "},
      {0.1F, " .1 "},
      {0.1F + 0.2F, " .3 "},
      {1.0F / 3.0F, " .3333333 "},
      {2.0F / 3.0F, " .6666667 "},
      {3.14159265F, " 3.141593 "},
      {1.0000001F, " 1 "},  // the eighth digit is not shown
      {100.0F, " 100 "},
      {123456.7F, " 123456.7 "},
      {1234567.0F, " 1234567 "},
      {9999999.0F, " 9999999 "},
      {1e7F, " 1E+07 "},  // from here on the exponent form
      {-1e7F, "-1E+07 "},
      {3e38F, " 3E+38 "},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(formatNumber(v), want) << v;
}

TEST(FormatNumber, SmallFractionsInDecimalForm) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.01F, " .01 "},
      {0.0123F, " .0123 "},
      {0.0625F, " .0625 "},
      {-0.015625F, "-.015625 "},
      {0.005F, " .005 "},  // a difficulty the Setup screen takes
      {0.001F, " .001 "},
      {0.00999F, " .00999 "},
      {0.00390625F, " .00390625 "},  // six significant digits, all of them exact
      {-2.5e-5F, "-.000025 "},
      {1.4e-45F, " ." + std::string(44, '0') + "1 "},  // the smallest float
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(formatNumber(v), want) << v;
}

TEST(FormatNumber, RoundsToSevenSignificantDigits) {
  // Each of these needs more than seven digits to read back as itself.
  const std::vector<std::pair<float, std::string>> cases = {
      {1.0F / 3000.0F, " .0003333333 "},
      {1.0F / 70000.0F, " .00001428571 "},
      {2.0F / 300.0F, " .006666667 "},
      {0.00390625F + 0.000000001F, " .003906251 "},
      {std::nextafter(1e-4F, 1.0F), " .0001 "},  // the digits past the seventh are dropped
      {0.99999994F, " .9999999 "},
      {-0.99999994F, "-.9999999 "},
      {999999.94F, " 999999.9 "},
      {9.9999995e-17F, " ." + std::string(15, '0') + "1 "},  // rounding up gains a place
      {8388607.5F, " 8388608 "},
      {12345678.0F, " 1.234568E+07 "},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(formatNumber(v), want) << v;
}

TEST_F(Text, PrintNumberUsesTheListForm) {
  d.printNumber(2);
  d.printNumber(-10);
  d.printNumber(0.5F);
  EXPECT_EQ(rowText(d, 1), " 2 -10  .5");
  expectCursor(1, 12);
}

TEST(ParseNumber, PlainDecimalsOnly) {
  const std::vector<std::pair<std::string, float>> good = {{"", 0.0F},
                                                           {"    ", 0.0F},
                                                           {"5", 5.0F},
                                                           {"  5 ", 5.0F},
                                                           {"-2.5", -2.5F},
                                                           {"+3", 3.0F},
                                                           {".5", 0.5F},
                                                           {"5.", 5.0F},
                                                           {"007", 7.0F},
                                                           {"1e3", 1000.0F},
                                                           {"1E+3", 1000.0F},
                                                           {"2.5e-1", 0.25F},
                                                           {"1.e2", 100.0F},
                                                           {"-.25E1", -2.5F},
                                                           {"3.4e38", 3.4e38F},
                                                           {"1e-50", 0.0F},
                                                           {"0e99999", 0.0F},
                                                           {"0.1", 0.1F},
                                                           {"16777217", 16777216.0F}};
  for (const auto& [line, want] : good) {
    const std::optional<float> v = parseNumber(line);
    ASSERT_TRUE(v.has_value()) << '"' << line << '"';
    EXPECT_EQ(*v, want) << '"' << line << '"';
  }
  const std::vector<std::string> bad = {"abc", "1a",   "1 2",  "--1",   "+-1",   ".",       "-",
                                        "+",   "e5",   "1e",   "1e+",   "1.2.3", "1,5",     "0x10",
                                        "inf", "nan",  "1e39", "-1e39", "4e38",  "1e99999", "5-",
                                        "- 5", "1 e5", "\t5",  "1d3",   ".e1"};
  for (const auto& line : bad) EXPECT_FALSE(parseNumber(line).has_value()) << '"' << line << '"';
}

}  // namespace
}  // namespace gs
