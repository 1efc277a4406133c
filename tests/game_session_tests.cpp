#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "tests/front_end_rig.h"

namespace gs {
namespace {

using rig::besideTheObstacle;
using rig::kScanUp;
using rig::steerTowards;

// A scripted player that answers each screen as it begins, and in the race drives at full
// speed and steers around the obstacle, one key per frame, so it runs at the race's own pace.
// It also keeps the last page copied while the finished screen ran.
class Player final : public GameWatcher, public ServiceWatcher {
 public:
  explicit Player(SimHost& host) : host_(host) {}

  void screenBegins(Screen s, double t) override {
    screens.push_back(s);
    log += std::string(screenName(s)) + "@" + std::to_string(t) + " ";
    current_ = s;
    const int visit = ++visits_[static_cast<std::size_t>(s)];
    switch (s) {
      case Screen::MainMenu:
        // s, g, n, then e after the game-over screen.
        press(t + 0.3, "sgne"[std::min(visit, 4) - 1]);
        break;
      case Screen::Setup:
        type(t + 0.5, visit == 1 ? "9" : "8");
        break;
      case Screen::Garage:
        type(t + 0.5, visit == 1 ? "4" : "1");
        break;
      case Screen::RaceStart:
        frames_ = 0;
        racesRun = visit;
        break;
      case Screen::Finished:
        press(t + 0.5, 'r');
        break;
      case Screen::GameOver:
        press(t + 0.5, 'm');
        break;
      default:
        break;
    }
  }

  void raceBegins(const RaceState& race, double /*t*/) override { starts.push_back(race); }

  void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd end, const RaceState& race,
                 double t) override {
    ++frames_;
    ends.push_back(end);
    if (end != FrameEnd::Next && end != FrameEnd::Leg)
      log += std::string("[race ") + std::to_string(racesRun) + ": " + frameEndName(end) +
             " after " + std::to_string(frames_) + " frames] ";
    if (end != FrameEnd::Next && end != FrameEnd::Leg) return;
    if (racesRun == 2) {
      // The second race is given up after a short drive.
      if (frames_ == 40)
        press(t, static_cast<char>(kCodeEsc));
      else if (frames_ < 40)
        host_.addKey(t, KeyPress{0, kScanUp});
      return;
    }
    steerTowards(host_, race, besideTheObstacle(race), t);
    minBody = std::min(minBody, race.body);
  }

  void pageCopied(int /*n*/, const Page& visible, int /*bg*/, double /*t*/) override {
    if (current_ == Screen::Finished) finishedPage = visible;
  }

  std::vector<Screen> screens;
  std::string log;  // each screen with the virtual time it began
  std::vector<RaceState> starts;
  std::vector<FrameEnd> ends;
  std::optional<Page> finishedPage;
  int racesRun = 0;
  float minBody = 1e9F;

 private:
  void press(double t, char c) { host_.addKey(t, KeyPress{static_cast<std::uint8_t>(c), 0}); }
  void type(double t, std::string_view line) {
    for (const char c : line) press(t, c);
    host_.addKey(t, KeyPress{kCodeEnter, 0});
  }

  SimHost& host_;
  Screen current_ = Screen::Title;
  std::array<int, 8> visits_{};
  int frames_ = 0;
};

TEST(GameSession, RunsThroughEveryScreenOfTheFlow) {
  SimHost host(12 * 3600.0);
  Player player(host);
  Services dos(host, player);
  gameFlow(dos, player);

  const std::vector<Screen> expected = {
      Screen::Title,     Screen::MainMenu, Screen::Setup,    Screen::Setup,     Screen::MainMenu,
      Screen::Garage,    Screen::Garage,   Screen::MainMenu, Screen::RaceStart, Screen::Finished,
      Screen::RaceStart, Screen::GameOver, Screen::MainMenu, Screen::Quit};
  std::vector<std::string> seen;
  for (const Screen s : player.screens) seen.emplace_back(screenName(s));
  std::vector<std::string> want;
  for (const Screen s : expected) want.emplace_back(screenName(s));
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(host.programHasEnded());

  // The first race ran to the finish, the second ended at its Esc, neither in a crash.
  EXPECT_EQ(std::count(player.ends.begin(), player.ends.end(), FrameEnd::Finished), 1);
  EXPECT_EQ(std::count(player.ends.begin(), player.ends.end(), FrameEnd::Esc), 1);
  EXPECT_EQ(std::count(player.ends.begin(), player.ends.end(), FrameEnd::Crash), 0);

  // Both races ran with the accepted settings: HAMMER's figures.
  ASSERT_EQ(player.starts.size(), 2U);
  for (const RaceState& r : player.starts) {
    EXPECT_EQ(r.acceleration, carStats(1).acceleration);
    EXPECT_EQ(r.body, carStats(1).body);
    EXPECT_EQ(r.distanceLeft, 10000.0F);
  }

  // The finished screen shows the position the race left and the difficulty accepted.
  ASSERT_TRUE(player.finishedPage.has_value());
  const ScreenText text;
  EXPECT_EQ(text.read(*player.finishedPage, 7, 12, 16), " YOU'VE FINISHED");
  EXPECT_EQ(text.read(*player.finishedPage, 12, 13, 17), " 8 . diff. level ");
  const std::string positionRow = text.read(*player.finishedPage, 10, 13, 15);
  EXPECT_TRUE(positionRow == " 1 .  position " || positionRow == " 2 .  position " ||
              positionRow == " 3 .  position " || positionRow == " 4 .  position ")
      << positionRow;
  RecordProperty("finishedPositionRow", positionRow);
  RecordProperty("lowestBody", std::to_string(player.minBody));
  RecordProperty("session", player.log);
}

}  // namespace
}  // namespace gs
