#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "race/race_loop.h"
#include "race/race_state.h"
#include "tests/front_end_rig.h"

namespace gs {
namespace {

using rig::GameRig;
using rig::row;

TEST(FinishedScreen, ShowsPositionAndDifficultyAsNumberRows) {
  struct Case {
    float position;
    float difficulty;
    std::string positionRow;
    std::string difficultyRow;
  };
  // Each number with a blank before and after it, fractions without a leading zero.
  const std::vector<Case> cases = {
      {2, 2.5F, " 2 .  position ", " 2.5 . diff. level "},
      {1, 0, " 1 .  position ", " 0 . diff. level "},
      {4, 8, " 4 .  position ", " 8 . diff. level "},
      {3, 0.5F, " 3 .  position ", " .5 . diff. level "},
      {1, 7.25F, " 1 .  position ", " 7.25 . diff. level "},
      {2, 0.005F, " 2 .  position ", " .005 . diff. level "},  // no exponent for small ones
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficultyRow);
    GameRig rig;
    rig.race.position = c.position;
    rig.settings.difficulty = c.difficulty;
    rig.press(0, 'e');
    EXPECT_EQ(finishedScreen(rig.g), Screen::Quit);
    ASSERT_EQ(rig.copies().size(), 1U);
    const Page& p = rig.copies()[0].page;
    EXPECT_EQ(row(p, 7, 12, 16), " YOU'VE FINISHED");
    EXPECT_EQ(row(p, 8, 12, 16), "    THE RACE    ");
    const int posLen = static_cast<int>(c.positionRow.size());
    const int diffLen = static_cast<int>(c.difficultyRow.size());
    EXPECT_EQ(row(p, 10, 13, posLen), c.positionRow);
    EXPECT_EQ(row(p, 12, 13, diffLen), c.difficultyRow);
    // The row ends where the text ends: the road shows right after it.
    EXPECT_EQ(row(p, 12, 13 + diffLen, 1), "#");
    EXPECT_EQ(row(p, 15, 13, 13), " RESTART (R) ");
    EXPECT_EQ(row(p, 16, 13, 13), " MENU    (M) ");
    EXPECT_EQ(row(p, 17, 13, 13), " EXIT    (E) ");
    EXPECT_EQ(rig.settings.difficulty, c.difficulty) << "the screen must not touch the settings";
  }
}

TEST(GameOverScreen, ShowsItsRows) {
  GameRig rig;
  rig.press(0, 'e');
  EXPECT_EQ(gameOverScreen(rig.g), Screen::Quit);
  ASSERT_EQ(rig.copies().size(), 1U);
  const Page& p = rig.copies()[0].page;
  EXPECT_EQ(row(p, 8, 14, 11), " GAME OVER ");
  EXPECT_EQ(row(p, 14, 13, 14), " Restart  (R) ");
  EXPECT_EQ(row(p, 15, 13, 14), " Menu     (M) ");
  EXPECT_EQ(row(p, 16, 13, 14), " EXIT     (E) ");
  // Grass at the top-left corner, road at the centre top, its left edge in dark grey.
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[160], 14);
  EXPECT_EQ(p[70], 8);
}

// Keys queued before the screen starts: one is taken per pass, "r" and "m" leave before that
// pass's copy, "e" right after it, and everything else (capitals included) just passes.
TEST(EndScreens, KeysActInThePassThatPollsThem) {
  struct Case {
    std::vector<KeyPress> keys;
    Screen next;
    std::size_t copies;
  };
  const auto k = [](char c) { return KeyPress{static_cast<std::uint8_t>(c), 0}; };
  const std::vector<Case> cases = {
      {{k('r')}, Screen::RaceStart, 0},
      {{k('m')}, Screen::MainMenu, 0},
      {{k('e')}, Screen::Quit, 1},
      {{k('R'), k('M'), k('E'), k('m')}, Screen::MainMenu, 3},
      {{k('E'), k('x'), KeyPress{0, 77}, k('r')}, Screen::RaceStart, 3},
      {{KeyPress{kCodeEsc, 0}, k(' '), k('e')}, Screen::Quit, 3},
      {{k('e'), k('m')}, Screen::Quit, 1},
  };
  const std::vector<std::pair<const char*, Screen (*)(Game&)>> screens = {
      {"finished", finishedScreen}, {"game over", gameOverScreen}};
  for (const auto& [name, screen] : screens) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(name) + ", case " + std::to_string(i));
      const Case& c = cases[i];
      GameRig rig;
      rig.race.position = 3;
      for (const KeyPress key : c.keys) rig.host.addKey(0, key);
      EXPECT_EQ(screen(rig.g), c.next);
      EXPECT_EQ(rig.copies().size(), c.copies);
    }
  }
}

// With nothing queued the screens redraw at the display's rate until a key comes.
TEST(EndScreens, WaitForAKeyTypedLater) {
  for (const auto screen : {finishedScreen, gameOverScreen}) {
    GameRig rig;
    rig.press(2.0, 'M');
    rig.press(2.5, 'm');
    EXPECT_EQ(screen(rig.g), Screen::MainMenu);
    EXPECT_GE(rig.host.now(), 2.5);
    EXPECT_LT(rig.host.now(), 2.5 + 0.05);
    EXPECT_GT(rig.copies().size(), 100U);
    EXPECT_EQ(rig.host.keysLeft(), 0U);
  }
}

// The settings outlive every race and screen: Setup and Garage set them once, two races run
// (each given up with Esc), and the finished screen still shows the difficulty with its
// fraction.
TEST(EndScreens, SettingsPersistAcrossRaces) {
  GameRig rig;
  rig.type(0.5, "2.5");
  ASSERT_EQ(setupScreen(rig.g), Screen::MainMenu);
  rig.type(rig.host.now() + 0.5, "3");
  ASSERT_EQ(garageScreen(rig.g), Screen::MainMenu);

  for (int race = 0; race < 2; ++race) {
    SCOPED_TRACE("race " + std::to_string(race));
    rig.host.addKey(rig.host.now(), KeyPress{kCodeEsc, 0});
    EXPECT_EQ(runScreen(rig.g, Screen::RaceStart), Screen::GameOver);
    EXPECT_EQ(rig.race.acceleration, carStats(3).acceleration);
    EXPECT_EQ(rig.race.steering, carStats(3).steering);
    rig.press(rig.host.now(), 'r');
    EXPECT_EQ(runScreen(rig.g, Screen::GameOver), Screen::RaceStart);
  }
  EXPECT_EQ(rig.settings.difficulty, 2.5F);
  EXPECT_EQ(rig.settings.carChoice, 3.0F);

  const std::size_t before = rig.copies().size();
  rig.press(rig.host.now(), 'e');
  EXPECT_EQ(finishedScreen(rig.g), Screen::Quit);
  ASSERT_EQ(rig.copies().size(), before + 1);
  EXPECT_EQ(row(rig.copies().back().page, 12, 13, 19), " 2.5 . diff. level ");
}

}  // namespace
}  // namespace gs
