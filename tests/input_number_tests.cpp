#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "tests/screen_text.h"

namespace gs {
namespace {

// Types the keys one after another from virtual second 1; '\r' is Enter, '\b' Backspace.
void type(SimHost& host, std::string_view keys) {
  double t = 1.0;
  for (const char c : keys) {
    host.addKey(t, KeyPress{static_cast<std::uint8_t>(c), 0});
    t += 0.05;
  }
}

int rowsShowing(const Display& d, const std::string& text) {
  int n = 0;
  for (int row = 1; row <= Display::kTextRows; ++row) n += rowText(d, row) == text ? 1 : 0;
  return n;
}

struct Input : ::testing::Test {
  Input() { dos.setScreenMode(); }
  SimHost host;
  Services dos{host};
};

TEST(InputNumber, TypedLines) {
  struct Case {
    std::string keys;
    float value;
    int redos;
  };
  const std::vector<Case> cases = {
      {"5\r", 5.0F, 0},        {"\r", 0.0F, 0},       {"   \r", 0.0F, 0},     {"-2.5\r", -2.5F, 0},
      {"1e3\r", 1000.0F, 0},   {"12\b3\r", 13.0F, 0}, {"\b\b7\r", 7.0F, 0},   {"abc\r7\r", 7.0F, 1},
      {"1e39\r2\r", 2.0F, 1},  {"1 2\r\r", 0.0F, 1},  {"x\r.\r3\r", 3.0F, 2}, {"4x\b\r", 4.0F, 0},
      {"2\x82\r3\r", 3.0F, 1},  // a character above ASCII, as a national keyboard types it
  };
  for (const auto& c : cases) {
    SimHost host;
    Services dos(host);
    dos.setScreenMode();
    type(host, c.keys);
    EXPECT_EQ(dos.inputNumber("? "), c.value) << c.keys;
    EXPECT_EQ(host.keysLeft(), 0U) << c.keys;
    EXPECT_EQ(rowsShowing(dos.display(), "Redo from start"), c.redos) << c.keys;
  }
}

TEST_F(Input, EchoStaysOnTheDrawingPageUntilCopied) {
  dos.locate(12, 12);
  type(host, "ab\r4\r");
  EXPECT_EQ(dos.inputNumber(" Your choice :    "), 4.0F);
  const Display& d = dos.display();
  EXPECT_EQ(rowText(d, 12), std::string(11, ' ') + " Your choice :    ab");
  EXPECT_EQ(rowText(d, 13), "Redo from start");
  EXPECT_EQ(rowText(d, 14), " Your choice :    4");
  EXPECT_EQ(d.cursorRow(), 15);
  EXPECT_EQ(d.cursorColumn(), 1);
  const Page blank{};
  EXPECT_EQ(d.visiblePage(), blank);
  EXPECT_EQ(host.shownPage(), blank);
  dos.copyPage();
  EXPECT_EQ(host.shownPage(), d.drawingPage());
}

TEST_F(Input, BackspaceTakesBackCharactersAcrossAWrap) {
  dos.locate(3, 1);
  // 41 zeros: the last one wraps onto row 4; two Backspaces take it and the 40th back.
  type(host, std::string(41, '0') + "\b\b5\r");
  EXPECT_EQ(dos.inputNumber(""), 5.0F);
  EXPECT_EQ(rowText(dos.display(), 3), std::string(39, '0') + "5");
  EXPECT_EQ(rowText(dos.display(), 4), "");
  // The line ended in column 40, so Enter moved down one row only.
  EXPECT_EQ(dos.display().cursorRow(), 4);
  EXPECT_EQ(dos.display().cursorColumn(), 1);
}

TEST_F(Input, BackspaceNeverEatsThePrompt) {
  dos.locate(5, 1);
  type(host, "12\b\b\b\b9\r");
  EXPECT_EQ(dos.inputNumber("N="), 9.0F);
  EXPECT_EQ(rowText(dos.display(), 5), "N=9");
}

TEST_F(Input, ALineHoldsAtMost255Characters) {
  dos.locate(1, 1);
  type(host, std::string(254, '0') + "15\r");
  EXPECT_EQ(dos.inputNumber(""), 1.0F);  // the 256th character was not taken
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(rowText(dos.display(), row), std::string(40, '0'));
  EXPECT_EQ(rowText(dos.display(), 7), std::string(14, '0') + "1");
  EXPECT_EQ(dos.display().cursorRow(), 8);
}

TEST_F(Input, TypingOffRow24ScrollsTheTypedTextWithTheWindow) {
  dos.locate(24, 30);
  // The typing wraps off row 24 and scrolls it up; Backspace finds the moved cells.
  type(host, std::string(12, '1') + "\b\b\b\b\r");
  EXPECT_EQ(dos.inputNumber("n "), 11111111.0F);
  // The fourth Backspace went back up to column 40, so Enter needed no second scroll.
  EXPECT_EQ(rowText(dos.display(), 23), std::string(29, ' ') + "n " + std::string(8, '1'));
  EXPECT_EQ(rowText(dos.display(), 24), "");
  EXPECT_EQ(dos.display().cursorRow(), 24);
}

}  // namespace
}  // namespace gs
