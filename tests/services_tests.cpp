// The DOS machine's timing rules, run on the simulated host: its clock only moves when the
// services wait, so every expected time below is exact.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "platform/services.h"

namespace gs {
namespace {

constexpr double kTick = 1.0 / 18.2;
constexpr double kRefresh = 1.0 / 60.0;

KeyPress ch(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}

TEST(Speaker, SecondToneWaitsForTheFirst) {
  SimHost host;
  Services dos(host);
  dos.sound(600, 5);
  EXPECT_DOUBLE_EQ(host.now(), 0.0);
  dos.sound(600, 5);
  EXPECT_NEAR(host.now(), 5 * kTick, 1e-12);  // about 0.27 s
  ASSERT_EQ(host.tones().size(), 2U);
  EXPECT_NEAR(host.tones()[1].start, 5 * kTick, 1e-12);
  EXPECT_NEAR(host.tones()[1].seconds, 5 * kTick, 1e-12);
}

TEST(Speaker, TonesRunBackToBackAndSilenceCostsNothing) {
  SimHost host;
  Services dos(host);
  // A sweep of short tones: each starts where the one before ended, and the call that starts
  // the last one returns when the one before it ends.
  for (int i = 0; i < 13; ++i) dos.sound(2500.0F - 200.0F * static_cast<float>(i), 0.8F);
  ASSERT_EQ(host.tones().size(), 13U);
  for (std::size_t i = 1; i < 13; ++i)
    EXPECT_NEAR(host.tones()[i].start, host.tones()[i - 1].start + 0.8F * kTick, 1e-12) << i;
  EXPECT_NEAR(host.now(), 12.0 * 0.8F * kTick, 1e-12);

  // Once the last tone has ended, a new one starts at once.
  host.waitUntil(5.0, false);
  dos.sound(440, 1);
  EXPECT_DOUBLE_EQ(host.now(), 5.0);
  EXPECT_DOUBLE_EQ(host.tones().back().start, 5.0);

  // A tone still sounding makes a sleep-free frame last at least as long as the tone.
  host.waitUntil(5.0 + 0.5 * kTick, false);
  dos.sound(440, 1);
  EXPECT_NEAR(host.now(), 5.0 + kTick, 1e-12);
}

TEST(Keyboard, QueueHoldsFifteenPressesAndDropsTheRest) {
  SimHost host;
  Services dos(host);
  const std::string typed = "abcdefghijklmnopqrst";  // 20 presses while the game is busy
  for (const char c : typed) host.addKey(0.0, ch(c));
  host.addKey(0.0, KeyPress{0, 77});

  std::string got;
  for (int i = 0; i < 15; ++i) got += dos.pollKey();
  EXPECT_EQ(got, typed.substr(0, 15));
  EXPECT_EQ(dos.pollKey(), "");

  // Polling makes room again; an extended key comes out as NUL and its scan code.
  host.addKey(1.0, KeyPress{0, 77});
  host.addKey(1.0, ch('z'));
  host.waitUntil(1.0, false);
  EXPECT_EQ(dos.pollKey(), kKeyRight);
  EXPECT_EQ(dos.pollKey(), "z");
  EXPECT_EQ(dos.pollKey(), "");
}

TEST(Keyboard, KeysArriveAtTheirTimesAndKeepTheirOrder) {
  SimHost host;
  Services dos(host);
  host.addKey(2.0, ch('b'));
  host.addKey(1.0, ch('a'));
  host.addKey(2.0, ch('c'));
  EXPECT_EQ(dos.pollKey(), "");
  host.waitUntil(1.5, false);
  EXPECT_EQ(dos.pollKey(), "a");
  EXPECT_EQ(dos.pollKey(), "");
  host.waitUntil(2.0, false);
  EXPECT_EQ(dos.pollKey(), "b");
  EXPECT_EQ(dos.pollKey(), "c");
}

TEST(Sleep, KeyPressedDuringTheWaitEndsItAndStaysQueued) {
  SimHost host;
  Services dos(host);
  host.addKey(1.25, ch('n'));
  dos.sleepSeconds(3);
  EXPECT_DOUBLE_EQ(host.now(), 1.25);
  EXPECT_EQ(dos.pollKey(), "n");
  EXPECT_EQ(dos.pollKey(), "");

  // Without a key the whole pause passes.
  dos.sleepSeconds(2);
  EXPECT_DOUBLE_EQ(host.now(), 3.25);
}

TEST(Sleep, PressAlreadyWaitingDoesNotEndIt) {
  SimHost host;
  Services dos(host);
  host.addKey(0.2, ch('x'));
  host.waitUntil(0.5, false);  // typed while the game was busy, not polled yet
  dos.sleepSeconds(3);
  EXPECT_DOUBLE_EQ(host.now(), 3.5);

  // A second press during the next pause still ends that one; both come out in order.
  host.addKey(4.0, ch('y'));
  dos.sleepSeconds(3);
  EXPECT_DOUBLE_EQ(host.now(), 4.0);
  EXPECT_EQ(dos.pollKey(), "x");
  EXPECT_EQ(dos.pollKey(), "y");
}

TEST(Clock, TimerSecondsStepsOncePerTick) {
  const double startOfDay = 45000.0;  // 12:30
  SimHost host(startOfDay);
  Services dos(host);
  float last = dos.timerSeconds();
  EXPECT_FLOAT_EQ(last, 45000.0F);
  int steps = 0;
  for (int ms = 1; ms <= 2000; ++ms) {
    host.waitUntil(ms / 1000.0, false);
    const float v = dos.timerSeconds();
    const double trueTime = startOfDay + host.now();
    EXPECT_LE(v, trueTime + 4e-3) << ms;          // never ahead of the time of day
    EXPECT_GT(v, trueTime - kTick - 1e-2) << ms;  // and less than a tick behind
    if (v != last) {
      EXPECT_NEAR(v - last, kTick, 0.01) << ms;  // one tick at a time
      ++steps;
    }
    last = v;
  }
  EXPECT_EQ(steps, 36);  // 2 s of 18.2 ticks a second
}

TEST(Clock, TimerSecondsIsSecondsSinceMidnight) {
  SimHost host(86400.0 - 0.5 * kTick);
  Services dos(host);
  EXPECT_GT(dos.timerSeconds(), 86399.0F);
  host.waitUntil(kTick, false);
  EXPECT_LT(dos.timerSeconds(), 1.0F);
}

TEST(Display, RetraceWaitFollowsTheEmulatedSixtyHertzDisplay) {
  struct Case {
    double at;
    double returns;
  };
  const std::vector<Case> cases = {
      {0.0, 0.0},                              // a retrace begins at 0
      {0.0001, 0.0001},                        // still inside its 0.13 ms
      {0.00013, kRefresh},                     // just past it: the next one
      {0.01, kRefresh},                        // mid-refresh
      {kRefresh - 1e-9, kRefresh},             // right before a retrace
      {123 / 60.0, 123 / 60.0},                // t * 60 rounds below 123 here
      {100.0 + 0.0002, 100.0 + kRefresh},      // far from the start
      {7.0 + 0.5 * kRefresh, 7.0 + kRefresh},  // a refresh starts at every whole second
  };
  for (const auto& c : cases) {
    SimHost host;
    Services dos(host);
    host.waitUntil(c.at, false);
    dos.waitVerticalRetrace();
    EXPECT_NEAR(host.now(), c.returns, 1e-9) << "called at " << c.at;
  }
}

TEST(Display, RetraceWaitsPaceALoopAtMostOncePerRefresh) {
  // The race's frame: wait for the retrace, then start a 0.5-tick engine tone. The tone is the
  // longer of the two, so the frames come at the tone's pace, each one after a retrace.
  SimHost host;
  Services dos(host);
  for (int frame = 0; frame < 1000; ++frame) {
    dos.waitVerticalRetrace();
    const double phase = host.now() - std::floor(host.now() * 60.0 + 1e-9) / 60.0;
    ASSERT_LT(phase, 0.00013 + 1e-9) << frame;
    dos.sound(300, 0.5F);
    dos.copyPage();
  }
  const double perFrame = (host.tones().back().start - host.tones().front().start) / 999.0;
  EXPECT_GE(perFrame, 0.5F * kTick);
  EXPECT_LT(perFrame, 0.5 * kTick + kRefresh);
}

TEST(Display, CopyPageInALoopThatNeverWaitsLetsVirtualTimePass) {
  SimHost host;
  Services dos(host);
  for (int pass = 1; pass <= 600; ++pass) {
    dos.copyPage();
    ASSERT_NEAR(host.now(), pass * kRefresh, 1e-9) << pass;
  }
  EXPECT_EQ(dos.copies(), 600);
  // The same picture every time: the host is handed it once.
  EXPECT_EQ(host.presents(), 1U);

  // A retrace wait that finds the display in its retrace takes no time, so it does not count
  // as a wait: the loop still runs at the display's rate instead of freezing the clock.
  for (int pass = 1; pass <= 60; ++pass) {
    dos.waitVerticalRetrace();
    dos.copyPage();
  }
  EXPECT_NEAR(host.now(), 11.0, 1e-9);

  // A loop that waits anyway is not slowed further.
  dos.sleepSeconds(0.005F);
  const double before = host.now();
  dos.copyPage();
  EXPECT_DOUBLE_EQ(host.now(), before);
}

TEST(Random, UniformInUnitIntervalAndRepeatableBySeed) {
  SimHost host;
  Services dos(host);
  dos.seedRandom(43210.5F);
  std::vector<float> first;
  double sum = 0.0;
  float lo = 1.0F;
  float hi = 0.0F;
  int inLowTenth = 0;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = dos.rnd();
    ASSERT_GE(v, 0.0F);
    ASSERT_LT(v, 1.0F);
    if (i < 100) first.push_back(v);
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    if (v < 0.1F) ++inLowTenth;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.005);
  EXPECT_NEAR(inLowTenth / static_cast<double>(kDraws), 0.1, 0.005);
  EXPECT_LT(lo, 1e-4F);
  EXPECT_GT(hi, 1.0F - 1e-4F);

  dos.seedRandom(43210.5F);
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(dos.rnd(), first[i]) << i;

  // Start-up seeds from the time of day: neighbouring seconds give different sequences.
  dos.seedRandom(43211.0F);
  int same = 0;
  for (std::size_t i = 0; i < first.size(); ++i) same += dos.rnd() == first[i] ? 1 : 0;
  EXPECT_LT(same, 3);
}

TEST(Random, LargestDrawIsBelowOne) {
  // The generator keeps 24 bits, so even its largest output is a float below 1.
  Random r;
  r.seed(1.0F);
  for (int i = 0; i < 1 << 20; ++i) ASSERT_LT(r.next(), 1.0F);
  EXPECT_LT((0xFFFFFF) * 0x1p-24F, 1.0F);
}

TEST(Quit, AHostAskingToStopEndsAnyCallOrWait) {
  {
    SimHost host;
    Services dos(host);
    host.requestQuit();
    EXPECT_THROW(dos.pollKey(), ProgramEnd);
  }
  {
    SimHost host(0.0, 5.0);  // the simulated run ends at 5 s
    Services dos(host);
    EXPECT_THROW(dos.sleepSeconds(1000), ProgramEnd);
    EXPECT_DOUBLE_EQ(host.now(), 5.0);
  }
  {
    SimHost host(0.0, 2.0);
    Services dos(host);
    EXPECT_THROW(for (;;) dos.copyPage(), ProgramEnd);  // the menu's loop ends when the time is up
    EXPECT_DOUBLE_EQ(host.now(), 2.0);
  }
  {
    SimHost host(0.0, 1.0);
    Services dos(host);
    dos.sound(100, 100);
    EXPECT_THROW(dos.sound(100, 1), ProgramEnd);
    EXPECT_FALSE(host.programHasEnded());
    dos.endProgram();
    EXPECT_TRUE(host.programHasEnded());
  }
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

TEST(Display, OnlyAPictureNotOnTheScreenYetIsHandedToTheHost) {
  SimHost host;
  Services dos(host);
  dos.setScreenMode();
  dos.copyPage();  // the first picture is always shown
  EXPECT_EQ(host.presents(), 1U);
  dos.copyPage();
  EXPECT_EQ(host.presents(), 1U);
  // One pixel at the very end of the page, past every block that matches.
  dos.plot(319, 199, 4);
  dos.copyPage();
  EXPECT_EQ(host.presents(), 2U);
  EXPECT_EQ(host.shownPage()[kPageSize - 1], 4);
  // Drawing the same picture again brings nothing new.
  dos.fillBox(0, 0, 10, 10, 0);
  dos.copyPage();
  EXPECT_EQ(host.presents(), 2U);
  // A background change shows at once, and the next copy of the unchanged page shows nothing.
  dos.setColor(15, 8);
  EXPECT_EQ(host.presents(), 3U);
  EXPECT_EQ(host.shownPalette()[0], egaColors()[8]);
  dos.copyPage();
  EXPECT_EQ(host.presents(), 3U);
}

}  // namespace
}  // namespace gs
