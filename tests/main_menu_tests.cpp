// The main menu on the simulated host, from start-up: which keys act, in what order queued keys
// are taken, how fast "e" leaves, and the picture the player sees.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/game_flow.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"

namespace gs {
namespace {

constexpr double kRefresh = 1.0 / 60.0;

KeyPress ch(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}
const KeyPress kUp{0, 72};
const KeyPress kDown{0, 80};
const KeyPress kLeft{0, 75};
const KeyPress kRight{0, 77};

struct PolledKey {
  std::string key;
  double t = 0.0;
  int copiesBefore = 0;
};

// Types keys relative to the moment the menu is first reached (so the tests do not depend on
// how long the title takes), records screens, polled keys and copies, and stops the run as soon
// as the menu has led somewhere else.
class MenuRun final : public GameWatcher, public ServiceWatcher {
 public:
  explicit MenuRun(std::vector<std::pair<double, KeyPress>> keysAfterMenu)
      : typed_(std::move(keysAfterMenu)) {}

  void run() {
    Services dos(host, *this);
    gameFlow(dos, *this);
  }

  void screenBegins(Screen s, double t) override {
    screens.push_back(s);
    if (s == Screen::MainMenu && !menuStart) {
      menuStart = t;
      for (const auto& [dt, key] : typed_) host.addKey(t + dt, key);
    } else if (menuStart && s != Screen::Quit) {
      leftMenu = t;
      host.requestQuit();
    } else if (s == Screen::Quit) {
      leftMenu = t;
    }
  }
  void keyPolled(const std::string& key, double t) override {
    if (menuStart && !leftMenu) polled.push_back(PolledKey{key, t, copies});
  }
  void pageCopied(int /*n*/, const Page& visible, int bg, double /*t*/) override {
    ++copies;
    if (menuStart && !leftMenu) {
      ++menuCopies;
      if (!firstMenuPage) {
        firstMenuPage = visible;
        firstMenuBackground = bg;
        firstMenuPalette = host.shownPalette();
      }
    }
  }

  // The screen the menu led to.
  std::optional<Screen> afterMenu() const {
    for (std::size_t i = 0; i + 1 < screens.size(); ++i)
      if (screens[i] == Screen::MainMenu) return screens[i + 1];
    return std::nullopt;
  }

  SimHost host{0.0, 120.0};
  std::vector<Screen> screens;
  std::vector<PolledKey> polled;
  std::optional<double> menuStart;
  std::optional<double> leftMenu;
  int copies = 0;
  int menuCopies = 0;
  std::optional<Page> firstMenuPage;
  int firstMenuBackground = -1;
  Palette firstMenuPalette{};

 private:
  std::vector<std::pair<double, KeyPress>> typed_;
};

std::vector<std::string> keysOf(const std::vector<PolledKey>& polled) {
  std::vector<std::string> keys;
  for (const auto& p : polled) keys.push_back(p.key);
  return keys;
}

TEST(MainMenu, LowerCaseLettersLeadToTheirScreens) {
  const std::vector<std::pair<char, Screen>> cases = {
      {'n', Screen::RaceStart}, {'s', Screen::Setup}, {'g', Screen::Garage}, {'e', Screen::Quit}};
  for (const auto& [key, next] : cases) {
    MenuRun run({{0.5, ch(key)}});
    run.run();
    ASSERT_TRUE(run.menuStart.has_value()) << key;
    EXPECT_EQ(run.screens.front(), Screen::Title);
    EXPECT_EQ(run.afterMenu(), next) << key;
    EXPECT_EQ(keysOf(run.polled), std::vector<std::string>{std::string(1, key)});
    // The menu ran at the display's rate until the key came, then left in that pass.
    EXPECT_NEAR(run.menuCopies, 0.5 * 60 + 1, 1.0) << key;
    EXPECT_EQ(run.host.programHasEnded(), key == 'e') << key;
  }
}

TEST(MainMenu, UpperCaseArrowsAndOtherKeysDoNothing) {
  const std::vector<KeyPress> ignored = {ch('N'), ch('S'), ch('G'), ch('E'), kUp,
                                         kDown,   kLeft,   kRight,  ch('x'), ch('1'),
                                         ch(27),  ch(13),  ch(' '), ch('r'), ch('m')};
  std::vector<std::pair<double, KeyPress>> typed;
  for (std::size_t i = 0; i < ignored.size(); ++i)
    typed.emplace_back(0.1 * static_cast<double>(i + 1), ignored[i]);
  typed.emplace_back(3.0, ch('e'));  // only to end the run
  MenuRun run(typed);
  run.run();

  EXPECT_EQ(run.screens, (std::vector<Screen>{Screen::Title, Screen::MainMenu, Screen::Quit}));
  ASSERT_EQ(run.polled.size(), ignored.size() + 1);
  for (std::size_t i = 0; i < ignored.size(); ++i)
    EXPECT_EQ(run.polled[i].key, keyString(ignored[i])) << i;
  EXPECT_GE(*run.leftMenu, *run.menuStart + 3.0);
}

TEST(MainMenu, QueuedKeysAreTakenOnePerPassInOrderAndTheFirstActingOneDecides) {
  // Typed all at once, faster than the menu polls: they wait in the queue.
  MenuRun run({{0.5, ch('x')},
               {0.5, ch('S')},
               {0.5, kUp},
               {0.5, ch('G')},
               {0.5, ch('g')},
               {0.5, ch('n')},
               {0.5, ch('e')}});
  run.run();
  EXPECT_EQ(run.afterMenu(), Screen::Garage);
  ASSERT_EQ(keysOf(run.polled), (std::vector<std::string>{"x", "S", kKeyUp, "G", "g"}));
  for (std::size_t i = 1; i < run.polled.size(); ++i) {
    EXPECT_EQ(run.polled[i].copiesBefore, run.polled[i - 1].copiesBefore + 1) << i;
    EXPECT_NEAR(run.polled[i].t - run.polled[i - 1].t, kRefresh, 1e-9) << i;
  }
}

TEST(MainMenu, ExitEndsTheProgramAtOnce) {
  MenuRun run({{1.0, ch('e')}});
  run.run();
  ASSERT_EQ(run.polled.size(), 1U);
  EXPECT_EQ(run.afterMenu(), Screen::Quit);
  EXPECT_EQ(run.screens.back(), Screen::Quit);
  EXPECT_TRUE(run.host.programHasEnded());
  // Taken in the first pass after it was typed; that pass's copy is the last thing shown.
  EXPECT_LE(run.polled[0].t - (*run.menuStart + 1.0), kRefresh + 1e-9);
  EXPECT_EQ(run.copies, run.polled[0].copiesBefore + 1);
  EXPECT_LE(*run.leftMenu - run.polled[0].t, kRefresh + 1e-9);
}

TEST(MainMenu, KeyTypedBeforeTheMenuActsInItsFirstPass) {
  // Typed during the title: it stays queued and starts a race as soon as the menu is reached.
  MenuRun run({});
  run.host.addKey(0.0, ch('n'));
  run.run();
  EXPECT_EQ(run.afterMenu(), Screen::RaceStart);
  EXPECT_EQ(run.menuCopies, 1);
}

TEST(MainMenu, PictureIsTheBackdropWithDarkGreyRowsOnTheRoad) {
  MenuRun run({{0.2, ch('e')}});
  run.run();
  ASSERT_TRUE(run.firstMenuPage.has_value());
  const Page& page = *run.firstMenuPage;
  const auto at = [&](int x, int y) { return page[static_cast<std::size_t>(y * 320 + x)]; };

  // Attribute 0, the background of every text cell, shows the road's yellow.
  EXPECT_EQ(run.firstMenuBackground, 14);
  EXPECT_EQ(run.firstMenuPalette[0], egaColors()[14]);

  struct Pixel {
    int x, y, attribute;
  };
  const std::vector<Pixel> backdrop = {
      {0, 0, 2},   {69, 0, 2},     {0, 199, 2},    {69, 199, 2},  // grass left
      {70, 0, 8},  {70, 100, 8},   {70, 199, 8},                  // left road edge
      {71, 0, 14}, {160, 100, 14}, {249, 199, 14},                // the road
      {250, 0, 8}, {250, 199, 8},                                 // right road edge
      {251, 0, 2}, {319, 0, 2},    {319, 199, 2},  {300, 150, 2}};
  for (const auto& p : backdrop) EXPECT_EQ(at(p.x, p.y), p.attribute) << p.x << "," << p.y;

  // Each row: glyphs in dark grey on attribute 0 from column 13, road on both sides, and the
  // very same pixels as the text printed by itself in those colours.
  Display alone;
  alone.setScreenMode();
  alone.setColor(8, 14);
  const std::vector<std::pair<int, std::string>> rows = {{8, " GRAVELSPRINT "},
                                                         {14, " New race   (N)"},
                                                         {15, " Setup      (S)"},
                                                         {16, " Garage     (G)"},
                                                         {17, " Exit       (E)"}};
  for (const auto& [row, text] : rows) {
    alone.locate(static_cast<float>(row), 13);
    alone.printText(text, true);
    const int top = (row - 1) * 8;
    const int left = 12 * 8;
    const int right = left + static_cast<int>(text.size()) * 8;  // one past the last cell
    int glyphPixels = 0;
    for (int y = top; y < top + 8; ++y) {
      EXPECT_EQ(at(left - 1, y), 14) << row;
      EXPECT_EQ(at(right, y), 14) << row;
      for (int x = left; x < right; ++x) {
        const int a = at(x, y);
        ASSERT_TRUE(a == 0 || a == 8) << "row " << row << " at " << x << "," << y << ": " << a;
        glyphPixels += a == 8 ? 1 : 0;
        ASSERT_EQ(a, alone.pixel(Display::kDrawingPage, x, y)) << row << " " << x << "," << y;
      }
      for (int x = left; x < left + 8; ++x) EXPECT_EQ(at(x, y), 0) << row;  // the leading blank
    }
    EXPECT_GT(glyphPixels, 40) << row;
  }
  // Between the title row and the menu rows there is only road.
  for (int y = 64; y < 104; ++y)
    for (int x = 71; x < 250; ++x) ASSERT_EQ(at(x, y), 14) << x << "," << y;
}

}  // namespace
}  // namespace gs
