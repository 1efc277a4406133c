#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/front_end_rig.h"

namespace gs {
namespace {

using rig::GameRig;
using rig::row;

// What an untouched stretch of the backdrop reads as: no text cells at all.
std::string noText(int n) {
  return std::string(static_cast<std::size_t>(n), '#');
}

constexpr double kTypedAt = 0.5;
const std::string kSetupPrompt = " Your choice :    ";
const std::string kGaragePrompt = " Your choice : ";

void expectSetupHeading(const Page& p) {
  EXPECT_EQ(row(p, 8, 10, 19), " Choose diff. level");
  EXPECT_EQ(row(p, 9, 10, 19), "      ( 0 - 6 )    ");
}

TEST(SetupScreen, AcceptsZeroToEightWithFractions) {
  struct Case {
    std::string typed;
    float difficulty;
  };
  const std::vector<Case> cases = {{"0", 0.0F}, {"2.5", 2.5F}, {"6", 6.0F},
                                   {"7", 7.0F}, {"8", 8.0F},   {"", 0.0F}};
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    GameRig rig;
    rig.type(kTypedAt, c.typed);
    EXPECT_EQ(setupScreen(rig.g), Screen::MainMenu);
    EXPECT_EQ(rig.settings.difficulty, c.difficulty);

    ASSERT_EQ(rig.copies().size(), 2U);
    const Page& before = rig.copies()[0].page;
    expectSetupHeading(before);
    EXPECT_EQ(row(before, 12, 12, 21), noText(21)) << "the prompt shows before the entry";

    const Page& entry = rig.copies()[1].page;
    expectSetupHeading(entry);
    EXPECT_EQ(row(entry, 12, 12, 21), kSetupPrompt + (c.typed + "###").substr(0, 3));
    EXPECT_EQ(row(entry, 13, 1, 21), noText(21)) << "an accepted entry shows no error row";

    // The entry shows at once (typing ended at kTypedAt), then one second, then one more.
    EXPECT_DOUBLE_EQ(rig.copies()[1].t, kTypedAt);
    EXPECT_DOUBLE_EQ(rig.host.now(), kTypedAt + 2.0);
  }
}

TEST(SetupScreen, RejectsOutOfRangeWithErrorRowAtTheCursorTheEntryLeft) {
  struct Case {
    std::string typed;
    int errorRow;
  };
  // Twenty digits run past column 40 and wrap onto row 13, so the error goes to row 14.
  const std::vector<Case> cases = {
      {"-1", 13}, {"8.5", 13}, {"9", 13}, {"8.0001", 13}, {"00000000000000000009", 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    GameRig rig;
    rig.settings.difficulty = 3.0F;
    rig.type(kTypedAt, c.typed);
    EXPECT_EQ(setupScreen(rig.g), Screen::Setup);
    EXPECT_EQ(rig.settings.difficulty, 3.0F) << "a rejected number must not reach the settings";

    ASSERT_EQ(rig.copies().size(), 3U);
    const Page& entry = rig.copies()[1].page;
    EXPECT_EQ(row(entry, 12, 12, 18), kSetupPrompt);
    EXPECT_EQ(row(entry, c.errorRow, 1, 21), noText(21)) << "error row shown with the entry";

    const Page& error = rig.copies()[2].page;
    EXPECT_EQ(row(error, 12, 12, 18), kSetupPrompt);
    EXPECT_EQ(row(error, c.errorRow, 1, 21), " ERROR !!!!!!!!!!!!! ");
    if (c.errorRow == 14) {
      EXPECT_EQ(row(error, 12, 30), "00000000000");
      EXPECT_EQ(row(error, 13, 1, 9), "000000009");
    }

    // Entry alone for one second, then the error row for one second.
    EXPECT_DOUBLE_EQ(rig.copies()[1].t, kTypedAt);
    EXPECT_DOUBLE_EQ(rig.copies()[2].t, kTypedAt + 1.0);
    EXPECT_DOUBLE_EQ(rig.host.now(), kTypedAt + 2.0);
  }
}

TEST(SetupScreen, ErrorRowIsGoneWhenTheScreenStartsAgain) {
  GameRig rig;
  rig.type(kTypedAt, "9");
  ASSERT_EQ(setupScreen(rig.g), Screen::Setup);
  rig.type(5.0, "5");
  ASSERT_EQ(setupScreen(rig.g), Screen::MainMenu);
  ASSERT_EQ(rig.copies().size(), 5U);
  const Page& again = rig.copies()[3].page;
  expectSetupHeading(again);
  EXPECT_EQ(row(again, 12, 12, 21), noText(21));
  EXPECT_EQ(row(again, 13, 1, 21), noText(21));
  EXPECT_EQ(rig.settings.difficulty, 5.0F);
}

// A line that is not a number is asked again under "Redo from start", all on the drawing page:
// the player sees it only when the screen copies the page after a number was entered.
TEST(SetupScreen, RedoFromStartStaysHiddenUntilTheEntryIsCopied) {
  struct Case {
    std::string first;
    std::string second;
    Screen next;
    float difficulty;
  };
  const std::vector<Case> cases = {{"abc", "3", Screen::MainMenu, 3.0F},
                                   {"1..2", "9", Screen::Setup, 4.0F},
                                   {"2,5", "2.5", Screen::MainMenu, 2.5F}};
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.first + "\" then \"" + c.second + "\"");
    GameRig rig;
    rig.type(kTypedAt, c.first);
    rig.type(kTypedAt + 0.3, c.second);
    EXPECT_EQ(setupScreen(rig.g), c.next);
    EXPECT_EQ(rig.settings.difficulty, c.difficulty);

    ASSERT_GE(rig.copies().size(), 2U);
    EXPECT_EQ(row(rig.copies()[0].page, 12, 12, 21), noText(21));
    EXPECT_EQ(row(rig.copies()[0].page, 13, 1, 15), noText(15));
    // Nothing was copied while the player typed either line.
    EXPECT_DOUBLE_EQ(rig.copies()[1].t, kTypedAt + 0.3);

    const Page& entry = rig.copies()[1].page;
    EXPECT_EQ(row(entry, 12, 12, 18 + static_cast<int>(c.first.size())), kSetupPrompt + c.first);
    EXPECT_EQ(row(entry, 13, 1, 15), "Redo from start");
    // The prompt comes again where the cursor stood: column 1 of the next row.
    EXPECT_EQ(row(entry, 14, 1, 18 + static_cast<int>(c.second.size())), kSetupPrompt + c.second);
    if (c.next == Screen::Setup) {
      ASSERT_EQ(rig.copies().size(), 3U);
      EXPECT_EQ(row(rig.copies()[2].page, 15, 1, 21), " ERROR !!!!!!!!!!!!! ");
    }
  }
}

TEST(SetupScreen, DigitsStayInvisibleUntilEnter) {
  GameRig rig;
  rig.press(0.5, '2');
  rig.press(0.6, '.');
  rig.press(0.7, '5');
  rig.host.addKey(0.9, KeyPress{kCodeEnter, 0});
  ASSERT_EQ(setupScreen(rig.g), Screen::MainMenu);
  ASSERT_EQ(rig.copies().size(), 2U);
  EXPECT_LT(rig.copies()[0].t, 0.5);
  EXPECT_DOUBLE_EQ(rig.copies()[1].t, 0.9);
  EXPECT_EQ(row(rig.copies()[1].page, 12, 30, 3), "2.5");
}

// The closing pauses end early on a key press, and the key stays queued for the main menu.
// Offsets are from the moment the entry was shown.
struct PauseCase {
  const char* name;
  bool garage;
  std::string typed;
  std::vector<double> keyOffsets;
  double leavesAfter;
};

TEST(ClosingPauses, EndEarlyOnAKeyThatStaysQueued) {
  const std::vector<PauseCase> cases = {
      {"setup, no key", false, "5", {}, 2.0},
      {"setup, key in the first second", false, "5", {0.25}, 1.25},
      {"setup, key in the second second", false, "5", {1.5}, 1.5},
      {"setup, a key in each", false, "5", {0.25, 0.5}, 0.5},
      {"setup rejected, key while the entry shows", false, "9", {0.25}, 1.25},
      {"setup rejected, key while the error shows", false, "9", {1.5}, 1.5},
      {"garage, no key", true, "2", {}, 2.0},
      {"garage, key", true, "2", {0.5}, 0.5},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameRig rig;
    rig.type(kTypedAt, c.typed);
    const std::string keys = "nsg";
    for (std::size_t i = 0; i < c.keyOffsets.size(); ++i)
      rig.press(kTypedAt + c.keyOffsets[i], keys[i]);
    const Screen next = c.garage ? garageScreen(rig.g) : setupScreen(rig.g);
    EXPECT_NE(next, c.garage ? Screen::Garage : Screen::Quit);
    EXPECT_DOUBLE_EQ(rig.host.now(), kTypedAt + c.leavesAfter);
    for (std::size_t i = 0; i < c.keyOffsets.size(); ++i)
      EXPECT_EQ(rig.dos.pollKey(), std::string(1, keys[i]));
    EXPECT_EQ(rig.dos.pollKey(), "");
  }
}

const std::vector<std::pair<int, std::string>>& garageRows() {
  static const std::vector<std::pair<int, std::string>> rows = {
      {3, " CHOOSE YOUR CAR  "}, {5, " HAMMER   (1)"},   {6, " Akc.  = *   "},
      {7, " Speed = **   "},     {8, " Ste.  = ***  "},  {9, " Body  = ***  "},
      {12, " SPEEDSTER (2)"},    {13, " Akc.  =  *** "}, {14, " Speed =  *** "},
      {15, " Ste.  =  **  "},    {16, " Body  =  *   "}, {18, " CHAMPION  (3)"},
      {19, " Akc.  =  **  "},    {20, " Speed =  **  "}, {21, " Ste.  =  *** "},
      {22, " Body  =  **  "}};
  return rows;
}

void expectGarageRows(const Page& p, int shiftRows = 0) {
  for (const auto& [r, text] : garageRows())
    EXPECT_EQ(row(p, r - shiftRows, 13, static_cast<int>(text.size())), text) << "row " << r;
}

TEST(GarageScreen, AcceptsOneTwoThree) {
  for (const float car : {1.0F, 2.0F, 3.0F}) {
    const std::string typed = std::to_string(static_cast<int>(car));
    SCOPED_TRACE("typed " + typed);
    GameRig rig;
    rig.settings.carChoice = car == 1.0F ? 2.0F : 1.0F;
    rig.type(kTypedAt, typed);
    EXPECT_EQ(garageScreen(rig.g), Screen::MainMenu);
    EXPECT_EQ(rig.settings.carChoice, car);

    ASSERT_EQ(rig.copies().size(), 2U);
    expectGarageRows(rig.copies()[0].page);
    EXPECT_EQ(row(rig.copies()[0].page, 23, 13, 16), noText(16));
    expectGarageRows(rig.copies()[1].page);
    EXPECT_EQ(row(rig.copies()[1].page, 23, 13, 16), kGaragePrompt + typed);
    EXPECT_DOUBLE_EQ(rig.copies()[1].t, kTypedAt);
    EXPECT_DOUBLE_EQ(rig.host.now(), kTypedAt + 2.0);
  }
}

TEST(GarageScreen, RejectsAnythingElseSilently) {
  for (const std::string typed : {"0", "4", "1.5", "2.5", "", "-1", "1E+01"}) {
    SCOPED_TRACE("typed \"" + typed + "\"");
    GameRig rig;
    rig.settings.carChoice = 2.0F;
    rig.type(kTypedAt, typed);
    EXPECT_EQ(garageScreen(rig.g), Screen::Garage);
    EXPECT_EQ(rig.settings.carChoice, 2.0F);
    // Only the screen before the entry was ever shown, and it goes again at once.
    ASSERT_EQ(rig.copies().size(), 1U);
    EXPECT_DOUBLE_EQ(rig.host.now(), kTypedAt);

    // The next run starts from a cleared page: the rejected entry never shows.
    rig.type(kTypedAt + 1.0, "3");
    EXPECT_EQ(garageScreen(rig.g), Screen::MainMenu);
    ASSERT_EQ(rig.copies().size(), 3U);
    EXPECT_EQ(row(rig.copies()[1].page, 23, 13, 16), noText(16));
    EXPECT_EQ(row(rig.copies()[2].page, 23, 13, 16), kGaragePrompt + "3");
    EXPECT_EQ(row(rig.copies()[2].page, 24, 1, 16), noText(16));
    EXPECT_EQ(rig.settings.carChoice, 3.0F);
  }
}

// "Redo from start" lands on row 24: its line end scrolls the whole drawing page up one row, and
// so does the Enter that ends the second entry there. All of it shows only with that entry.
TEST(GarageScreen, RedoFromStartScrollsThePageAndShowsWithTheEntry) {
  GameRig rig;
  rig.type(kTypedAt, "x");
  rig.type(kTypedAt + 0.3, "2");
  EXPECT_EQ(garageScreen(rig.g), Screen::MainMenu);
  EXPECT_EQ(rig.settings.carChoice, 2.0F);
  ASSERT_EQ(rig.copies().size(), 2U);
  expectGarageRows(rig.copies()[0].page);
  EXPECT_DOUBLE_EQ(rig.copies()[1].t, kTypedAt + 0.3);
  const Page& entry = rig.copies()[1].page;
  expectGarageRows(entry, 2);
  EXPECT_EQ(row(entry, 21, 13, 16), kGaragePrompt + "x");
  EXPECT_EQ(row(entry, 22, 1, 15), "Redo from start");
  EXPECT_EQ(row(entry, 23, 1, 16), kGaragePrompt + "2");
  // The scroll fills the bottom text row with attribute 0: text background, no road.
  EXPECT_EQ(row(entry, 24, 1), std::string(40, ' '));
}

}  // namespace
}  // namespace gs
