// The title sequence on the simulated host: what it shows, the tones and the waits between
// them, and a key typed during the title reaching the main menu.

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "app/game_flow.h"
#include "front_end_rig.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"

namespace gs {
namespace {

constexpr double kTick = 1.0 / 18.2;
constexpr double kEps = 1e-9;

struct Tone {
  float freqHz;
  double startTicks;  // after the first tone of its group
  double ticks;
};

// The rising sweep, then the fanfare with its inaudible gaps.
std::vector<Tone> sweep() {
  std::vector<Tone> tones;
  for (int i = 1; i <= 20; ++i) tones.push_back({50.0F * static_cast<float>(i), i - 1.0, 1.0});
  return tones;
}
const std::vector<Tone> kFanfare{
    {100, 0, 3}, {25000, 3, 2}, {100, 5, 3}, {25000, 8, 2}, {200, 10, 5}};

// The 25 title tones, the sweep and the fanfare each from its own start.
void expectTitleTones(const std::vector<ToneRecord>& tones, double sweepStart,
                      double fanfareStart) {
  ASSERT_GE(tones.size(), 25U);
  const std::vector<Tone> s = sweep();
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(tones[i].freqHz, s[i].freqHz) << "sweep tone " << i + 1;
    EXPECT_NEAR(tones[i].start, sweepStart + s[i].startTicks * kTick, kEps) << i + 1;
    EXPECT_NEAR(tones[i].seconds, kTick, kEps) << i + 1;
  }
  for (std::size_t i = 0; i < kFanfare.size(); ++i) {
    const ToneRecord& t = tones[20 + i];
    EXPECT_EQ(t.freqHz, kFanfare[i].freqHz) << "fanfare tone " << i + 1;
    EXPECT_NEAR(t.start, fanfareStart + kFanfare[i].startTicks * kTick, kEps) << i + 1;
    EXPECT_NEAR(t.seconds, kFanfare[i].ticks * kTick, kEps) << i + 1;
  }
}

TEST(Title, PresenterThenTitleWithTheSweepTheFanfareAndTheirWaits) {
  rig::GameRig r;
  EXPECT_EQ(titleSequence(r.g), Screen::MainMenu);

  // Two title pictures, then the twelve of the image building.
  ASSERT_EQ(r.copies().size(), 14U);
  ASSERT_EQ(r.host.tones().size(), 25U);
  const double sweepStart = r.copies()[0].t;
  // Twenty one-tick tones, each waiting for the one before: the pause starts as the last one
  // does, 19 ticks in, and lasts one second; the fanfare comes with the title.
  const double titleShown = sweepStart + 19 * kTick + 1.0;
  expectTitleTones(r.host.tones(), sweepStart, titleShown);
  EXPECT_NEAR(r.copies()[1].t, titleShown, kEps);
  // The fanfare's calls return as its last tone starts, 10 ticks in; then three seconds.
  EXPECT_NEAR(r.copies()[2].t, titleShown + 10 * kTick + 3.0, kEps);

  const ScreenText text;
  const Page& presenter = r.copies()[0].page;
  EXPECT_EQ(text.read(presenter, 8, 14, 14), " ZANDROVELKIN ");
  EXPECT_EQ(text.read(presenter, 10, 14, 13), "  presents   ");
  EXPECT_EQ(text.read(presenter, 15, 14, 14), "##############");
  const Page& title = r.copies()[1].page;
  EXPECT_EQ(text.read(title, 8, 14, 14), " ZANDROVELKIN ");
  EXPECT_EQ(text.read(title, 10, 14, 13), "  presents   ");
  EXPECT_EQ(text.read(title, 15, 14, 14), " GRAVELSPRINT ");
  // On the menu backdrop: grass, the road and its dark grey edge.
  EXPECT_EQ(title[0], 2);
  EXPECT_EQ(title[static_cast<std::size_t>(100 * kScreenWidth + 70)], 8);
  EXPECT_EQ(title[static_cast<std::size_t>(100 * kScreenWidth + 71)], 14);

  // The bank is complete when the title hands over.
  EXPECT_EQ(r.bank.obstacleImage[4].width, 40);
  EXPECT_EQ(r.bank.finishBanner.width, 181);
}

// The whole run from start-up, stopped as soon as the menu has led on.
class TitleRun final : public GameWatcher, public ServiceWatcher {
 public:
  SimHost host{0.0, 60.0};
  std::vector<std::pair<Screen, double>> screens;
  std::vector<double> copyTimes;
  std::optional<std::size_t> copiesAtMenu;
  std::optional<std::size_t> copiesAtRace;

  void run() {
    Services dos(host, *this);
    gameFlow(dos, *this);
  }
  void screenBegins(Screen s, double t) override {
    screens.emplace_back(s, t);
    if (s == Screen::MainMenu) copiesAtMenu = copyTimes.size();
    if (s == Screen::RaceStart) {
      copiesAtRace = copyTimes.size();
      host.requestQuit();
    }
  }
  void pageCopied(int /*n*/, const Page& /*visible*/, int /*bg*/, double t) override {
    copyTimes.push_back(t);
  }
};

TEST(Title, KeyTypedDuringTheTitleEndsOnlyAWaitAndStartsTheRaceFromTheMenusFirstPass) {
  // Without a key: the sweep starts with the first picture at 1/60 s; the one-second pause
  // runs from about 1.06 s, the fanfare from about 2.06 s, the three-second pause to about
  // 5.61 s, and the building then takes about 0.2 s.
  struct Case {
    const char* when;
    double keySeconds;
    bool endsFirstWait;
    bool endsSecondWait;
  };
  const std::vector<Case> cases{
      {"during the sweep", 0.5, false, false},
      {"during the one-second wait", 1.5, true, false},
      {"during the fanfare", 2.3, false, false},
      {"during the three-second wait", 4.0, false, true},
      {"during the image building", 5.7, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    TitleRun run;
    run.host.addKey(c.keySeconds, KeyPress{'n', 0});
    run.run();

    ASSERT_EQ(run.screens.size(), 3U);
    EXPECT_EQ(run.screens[0].first, Screen::Title);
    EXPECT_EQ(run.screens[1].first, Screen::MainMenu);
    EXPECT_EQ(run.screens[2].first, Screen::RaceStart);
    // One menu picture, then the race: the key was there for the menu's first poll.
    ASSERT_TRUE(run.copiesAtMenu && run.copiesAtRace);
    EXPECT_EQ(*run.copiesAtRace - *run.copiesAtMenu, 1U);
    EXPECT_EQ(run.copiesAtMenu, 14U);

    ASSERT_GE(run.copyTimes.size(), 3U);
    const double sweepStart = run.copyTimes[0];
    const double titleShown = c.endsFirstWait ? c.keySeconds : sweepStart + 19 * kTick + 1.0;
    EXPECT_NEAR(run.copyTimes[1], titleShown, kEps);
    const double buildStart = c.endsSecondWait ? c.keySeconds : titleShown + 10 * kTick + 3.0;
    EXPECT_NEAR(run.copyTimes[2], buildStart, kEps);
    // No tone is cut short, whenever the key comes.
    expectTitleTones(run.host.tones(), sweepStart, titleShown);
  }
}

}  // namespace
}  // namespace gs
