#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "race/race_loop.h"
#include "race/race_state.h"
#include "tests/front_end_rig.h"
#include "tests/race_rig.h"

namespace gs {
namespace {

using rig::besideTheObstacle;
using rig::kScanUp;
using rig::steerTowards;

// The 23 tones of the crash: a rising run with the red rings, then a falling one.
std::vector<float> crashTonesHz() {
  std::vector<float> hz;
  for (int r = 1; r <= 15; ++r) hz.push_back(static_cast<float>(150 * r + 30));
  for (int f = 1800; f >= 50; f -= 250) hz.push_back(static_cast<float>(f));
  return hz;
}

// What the player does once the race runs: one key per frame, chosen from the frame just ended.
enum class Driving { IntoTheObstacle, AroundTheObstacle, GiveUpAfter60Frames };

struct RaceFrame {
  FrameEnd end = FrameEnd::Next;
  RaceState state;
};

// A scripted player for the whole game on the simulated host: starts a race from the main menu,
// drives it, and leaves the game from the end screen. It keeps what the player saw and heard.
class Player final : public GameWatcher, public ServiceWatcher {
 public:
  Player(SimHost& host, Driving driving) : host_(host), driving_(driving) {}

  void screenBegins(Screen s, double t) override {
    screens.push_back(s);
    current_ = s;
    if (s == Screen::MainMenu) press(t + 0.3, 'n');
    if (s == Screen::Finished || s == Screen::GameOver) {
      // The page and the tones as the race left them, before the end screen draws anything.
      pageAtRaceEnd = host_.shownPage();
      tonesAtRaceEnd = host_.tones();
      press(t + 0.5, 'e');
    }
  }

  void frameEnds(int /*frame*/, const std::string* /*key*/, FrameEnd end, const RaceState& race,
                 double t) override {
    frames.push_back({end, race});
    if (end != FrameEnd::Next && end != FrameEnd::Leg) return;
    const auto n = frames.size();
    switch (driving_) {
      case Driving::IntoTheObstacle:
        steerTowards(host_, race, race.obstacleX + 13.0F, t);
        break;
      case Driving::AroundTheObstacle:
        steerTowards(host_, race, besideTheObstacle(race), t);
        break;
      case Driving::GiveUpAfter60Frames:
        if (n < 60)
          host_.addKey(t, KeyPress{0, kScanUp});
        else if (n == 60)
          press(t, static_cast<char>(kCodeEsc));
        break;
    }
  }

  void pageCopied(int /*n*/, const Page& visible, int /*bg*/, double /*t*/) override {
    if (current_ == Screen::RaceStart) raceCopies.push_back(visible);
    if (current_ == Screen::Finished || current_ == Screen::GameOver) endScreenPage = visible;
  }

  std::vector<Screen> screens;
  std::vector<RaceFrame> frames;
  std::vector<Page> raceCopies;
  std::optional<Page> pageAtRaceEnd;
  std::optional<Page> endScreenPage;
  std::vector<ToneRecord> tonesAtRaceEnd;

 private:
  void press(double t, char c) { host_.addKey(t, KeyPress{static_cast<std::uint8_t>(c), 0}); }

  SimHost& host_;
  Driving driving_;
  Screen current_ = Screen::Title;
};

std::vector<std::string> names(const std::vector<Screen>& screens) {
  std::vector<std::string> v;
  for (const Screen s : screens) v.emplace_back(screenName(s));
  return v;
}

const std::vector<std::string> kOneRaceThenQuit = {"Title", "MainMenu", "RaceStart", "GameOver",
                                                   "Quit"};

// The standings rules, worked out independently of the game's code.
float standing(const RaceState& race, float before) {
  int ahead = 0;
  for (int k = 1; k <= 3; ++k) {
    if (race.opponentY[k] == 140.0F) return before;
    if (race.opponentY[k] < 140.0F) ++ahead;
  }
  return static_cast<float>(1 + ahead);
}

TEST(RaceEnd, DrivingIntoObstaclesEndsInTheCrash) {
  SimHost host(9 * 3600.0);
  Player player(host, Driving::IntoTheObstacle);
  Services dos(host, player);
  gameFlow(dos, player);

  EXPECT_EQ(names(player.screens), kOneRaceThenQuit);
  ASSERT_FALSE(player.frames.empty());
  const RaceFrame& last = player.frames.back();
  EXPECT_EQ(frameEndName(last.end), std::string("crash"));
  EXPECT_LE(last.state.body, 0.0F);
  for (std::size_t i = 0; i + 1 < player.frames.size(); ++i)
    ASSERT_GT(player.frames[i].state.body, 0.0F) << "frame " << i + 1 << " had no body left";
  RecordProperty("crashFrame", static_cast<int>(player.frames.size()));

  // The race ends on the crash's 23 tones, each one tick.
  const std::vector<ToneRecord>& tones = player.tonesAtRaceEnd;
  const std::vector<float> crash = crashTonesHz();
  ASSERT_GT(tones.size(), crash.size() + 1);
  const auto crashStart = tones.end() - static_cast<std::ptrdiff_t>(crash.size());
  std::vector<float> heard;
  for (auto it = crashStart; it != tones.end(); ++it) {
    heard.push_back(it->freqHz);
    EXPECT_NEAR(it->seconds, 1.0 / 18.2, 1e-9);
  }
  EXPECT_EQ(heard, crash);
  // A contact tone right before them: the player's (400 Hz), or a bump between two opponents
  // (600 Hz) resolved after it in the same frame.
  const float contactHz = (crashStart - 1)->freqHz;
  EXPECT_TRUE(contactHz == 400.0F || contactHz == 600.0F) << contactHz;

  // The rings are centred on the car's middle column, at row 148 of the drawing page.
  const int cx = roundToInt(last.state.playerX + 7.0F);
  const auto ring = [cx](const Page& page, int r) {
    return page[static_cast<std::size_t>(148 * kScreenWidth + cx + r)];
  };
  ASSERT_GE(player.raceCopies.size(), 16U);
  const Page& lastRed = player.raceCopies[player.raceCopies.size() - 2];
  for (int r = 1; r <= 15; ++r) EXPECT_EQ(ring(lastRed, r), 12) << "red ring " << r;
  EXPECT_NE(ring(lastRed, 16), 12);
  ASSERT_TRUE(player.pageAtRaceEnd.has_value());
  const Page& shown = *player.pageAtRaceEnd;
  EXPECT_TRUE(shown == player.raceCopies.back());
  for (int r = 1; r <= 18; ++r) EXPECT_EQ(ring(shown, r), 14) << "yellow ring " << r;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), std::uint8_t{12}), 0)
      << "the yellow rings cover every red one";

  // The game-over screen follows.
  ASSERT_TRUE(player.endScreenPage.has_value());
  EXPECT_EQ(ScreenText(8).read(*player.endScreenPage, 8, 14, 11), " GAME OVER ");
}

TEST(RaceEnd, FinishingShowsThePositionOfTheLastDrawnFrame) {
  SimHost host(15 * 3600.0);
  Player player(host, Driving::AroundTheObstacle);
  Services dos(host, player);
  gameFlow(dos, player);

  EXPECT_EQ(names(player.screens),
            (std::vector<std::string>{"Title", "MainMenu", "RaceStart", "Finished", "Quit"}));
  ASSERT_GE(player.frames.size(), 2U);
  const RaceFrame& last = player.frames.back();
  ASSERT_EQ(last.end, FrameEnd::Finished);

  // The last frame whose HUD was drawn: this one when the distance landed on exactly 0, the one
  // before when it went below 0 at the top of the frame.
  const bool landedOnZero = last.state.distanceLeft == 0.0F;
  std::size_t drawn = player.frames.size() - (landedOnZero ? 1 : 2);
  while (player.frames[drawn].end == FrameEnd::Leg) --drawn;
  const RaceFrame& hudFrame = player.frames[drawn];
  std::size_t before = drawn - 1;
  while (player.frames[before].end == FrameEnd::Leg) --before;
  EXPECT_EQ(hudFrame.state.position,
            standing(hudFrame.state, player.frames[before].state.position));
  EXPECT_EQ(last.state.position, hudFrame.state.position);
  RecordProperty("finishedInPosition", static_cast<int>(last.state.position));
  RecordProperty("landedOnZero", landedOnZero ? 1 : 0);

  ASSERT_TRUE(player.endScreenPage.has_value());
  const std::string row = ScreenText(8).read(*player.endScreenPage, 10, 13, 15);
  const std::string want =
      " " + std::to_string(static_cast<int>(hudFrame.state.position)) + " .  position ";
  EXPECT_EQ(row, want);

  // The last picture the race showed has its HUD top line where the player reads it.
  ASSERT_FALSE(player.raceCopies.empty());
  const ScreenText hud(15);
  EXPECT_EQ(hud.read(player.raceCopies.back(), 1, 3, 11), " POSITION: ");
  EXPECT_EQ(hud.read(player.raceCopies.back(), 23, 3, 15), " m to finish : ");
}

TEST(RaceEnd, EscGivesUpTheRace) {
  SimHost host(20 * 3600.0);
  Player player(host, Driving::GiveUpAfter60Frames);
  Services dos(host, player);
  gameFlow(dos, player);

  EXPECT_EQ(names(player.screens), kOneRaceThenQuit);
  ASSERT_FALSE(player.frames.empty());
  EXPECT_EQ(player.frames.back().end, FrameEnd::Esc);
  EXPECT_GT(player.frames.back().state.body, 0.0F);
  // Every frame that got to its end was shown, the one with Esc included.
  const auto shownFrames = std::count_if(
      player.frames.begin(), player.frames.end(),
      [](const RaceFrame& f) { return f.end == FrameEnd::Next || f.end == FrameEnd::Esc; });
  // The countdown copies four pictures before the first frame.
  EXPECT_EQ(static_cast<long>(player.raceCopies.size()), shownFrames + 4);
  // No crash tones: the race ended on an engine tone.
  ASSERT_FALSE(player.tonesAtRaceEnd.empty());
  EXPECT_LT(player.tonesAtRaceEnd.back().freqHz, 400.0F);
  ASSERT_TRUE(player.endScreenPage.has_value());
  EXPECT_EQ(ScreenText(8).read(*player.endScreenPage, 8, 14, 11), " GAME OVER ");
}

TEST(RaceEnd, AWreckWinsOverEscInTheSameFrame) {
  race_rig::RaceRig rig;
  rig.quietRoad();
  rig.race.body = 1;
  rig.race.speed = 2;
  // Right in front of the car, two pixels short of reaching the obstacle band's bottom.
  rig.race.obstacleX = 100;
  rig.race.obstacleY = 150;
  rig.press(0.0, kKeyEsc);
  EXPECT_EQ(runRaceLoop(rig.g), FrameEnd::Crash);

  ASSERT_EQ(rig.frames.frames.size(), 1U);
  EXPECT_EQ(rig.frames.frames[0].end, FrameEnd::Crash);
  EXPECT_EQ(rig.frames.frames[0].key, kKeyEsc);
  EXPECT_EQ(rig.race.body, 1 - 2 * 2);
  std::vector<float> heard;
  for (const ToneSeen& t : rig.log.tones) heard.push_back(t.freqHz);
  std::vector<float> want = {2 * 20 + 60, 400};
  const std::vector<float> crash = crashTonesHz();
  want.insert(want.end(), crash.begin(), crash.end());
  EXPECT_EQ(heard, want);
  // Only the crash's own copies show the wrecked frame.
  EXPECT_EQ(rig.log.copies.size(), 16U);
}

}  // namespace
}  // namespace gs
