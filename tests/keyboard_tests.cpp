// The PC keyboard's own repeat: key downs and ups in, presses out at the times the keyboard of
// old made them, whatever the host's operating system would have done.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"

namespace gs {
namespace {

// The key number is what ties an Up to its Down. The press a Down carries is independent of it, so
// one test below lets kA type a '7'.
constexpr std::uint32_t kA = 30;
constexpr std::uint32_t kB = 48;
const KeyPress kRight{0, kScanRight};
const KeyPress kUp{0, kScanUp};
constexpr double kPcStep = 1.0 / 10.9;

KeyEvent down(double t, std::uint32_t key, KeyPress p) {
  return {t, KeyEventKind::Down, key, p};
}
// Carries an empty press, as a release types nothing; only the key number says which key went up.
KeyEvent up(double t, std::uint32_t key) {
  return {t, KeyEventKind::Up, key, {}};
}

struct Pressed {
  double t;
  KeyPress key;
};

// Every press the model makes for the events, each with the time it fell due, up to `until`.
std::vector<Pressed> presses(const std::vector<KeyEvent>& events, double until,
                             KeyRepeat repeat = {}) {
  // The queue is emptied after each repeat and each event, so it never fills and every press can
  // be stamped with the time that produced it.
  Keyboard keyboard(repeat);
  std::vector<Pressed> out;
  KeyQueue queue;
  const auto drain = [&](double t) {
    KeyPress k;
    while (queue.pop(k)) out.push_back({t, k});
  };
  // Steps from one due time to the next instead of jumping to `t`, since a single jump would give
  // all the repeats in between the same time. The loop ends only if nextRepeat() lies beyond `t`
  // once no key repeats.
  const auto repeatsUntil = [&](double t) {
    while (keyboard.nextRepeat() <= t) {
      // Read before advance(), which moves nextRepeat() on to the following repeat.
      const double due = keyboard.nextRepeat();
      keyboard.advance(due, queue);
      drain(due);
    }
  };
  for (const KeyEvent& e : events) {
    // Repeats due up to and including the event's time come first; handling an Up before them
    // would lose presses that the key had already earned.
    repeatsUntil(e.time);
    keyboard.handle(e, queue);
    drain(e.time);
  }
  // Runs on well past the last event, so a repeat that wrongly outlives its key shows up as an
  // extra press.
  repeatsUntil(until);
  return out;
}

// Drops the keys, so the timing tables compare times alone; which key each press belongs to is
// checked separately.
std::vector<double> times(const std::vector<Pressed>& p) {
  std::vector<double> t;
  for (const auto& x : p) t.push_back(x.t);
  return t;
}

void expectTimes(const std::vector<double>& got, const std::vector<double>& want,
                 const char* name) {
  // Stops this helper on a length mismatch, which keeps the loop below from indexing past the end
  // of `want`.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9) << name << " #" << i;
}

TEST(Keyboard, TypematicTable) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    std::vector<double> pressTimes;
  };
  // One step is about 0.0917 s. Held for one second, the last repeat falls at 0.5 + 5 steps =
  // 0.959, as the next, at 1.050, comes after the release. With two keys, kB restarts the delay:
  // 0.7 + 0.5 = 1.2, then 1.292, and kA stays silent although it is held until 3.0. The single
  // Press at 0.55 leaves the repeat due at 0.592 where it was.
  const std::vector<Case> cases = {
      {"a tap shorter than the delay", {down(1, kA, kRight), up(1.3, kA)}, {1}},
      {"held one second: the first repeat after 500 ms, then 10.9 a second",
       {down(0, kA, kRight), up(1.0, kA)},
       {0, 0.5, 0.5 + kPcStep, 0.5 + 2 * kPcStep, 0.5 + 3 * kPcStep, 0.5 + 4 * kPcStep,
        0.5 + 5 * kPcStep}},
      {"a second key takes over the repeat, and the first does not resume after it",
       {down(0, kA, kRight), down(0.7, kB, kUp), up(1.3, kB), up(3.0, kA)},
       {0, 0.5, 0.5 + kPcStep, 0.5 + 2 * kPcStep, 0.7, 1.2, 1.2 + kPcStep}},
      {"releasing the key that does not repeat changes nothing",
       {down(0, kA, kRight), down(0.2, kB, kUp), up(0.4, kA), up(0.8, kB)},
       {0, 0.2, 0.7, 0.7 + kPcStep}},
      {"focus lost: every key counts as released, until the next key down",
       {down(0, kA, kRight),
        {0.6, KeyEventKind::AllUp, 0, {}},
        up(2.0, kA),
        down(2.5, kA, kRight),
        up(2.6, kA)},
       {0, 0.5, 0.5 + kPcStep, 2.5}},
      {"the operating system's repeats are ignored",
       {down(0, kA, kRight),
        {0.25, KeyEventKind::Repeat, kA, kRight},
        {0.28, KeyEventKind::Repeat, kA, kRight},
        up(0.55, kA)},
       {0, 0.5}},
      {"a tap while a key is held is one press more, and the held key goes on",
       {down(0, kA, kRight), {0.55, KeyEventKind::Press, 0, kUp}, up(0.65, kA)},
       {0, 0.5, 0.55, 0.5 + kPcStep}},
  };
  for (const Case& c : cases) expectTimes(times(presses(c.events, 10.0)), c.pressTimes, c.name);
}

TEST(Keyboard, ThePressesAreTheKeysOwn) {
  // kA is never released here, yet nothing follows kB's release at 1.2: the repeat does not fall
  // back to the older key in all the time up to 10.
  const auto p = presses({down(0, kA, kRight), down(0.6, kB, kUp), up(1.2, kB)}, 10.0);
  ASSERT_EQ(p.size(), 6U);
  EXPECT_EQ(p[0].key, kRight);
  EXPECT_EQ(p[1].key, kRight);  // 0.5
  EXPECT_EQ(p[2].key, kRight);  // 0.59
  EXPECT_EQ(p[3].key, kUp);     // 0.6
  EXPECT_EQ(p[4].key, kUp);     // 1.1
  EXPECT_EQ(p[5].key, kUp);     // 1.19
}

TEST(Keyboard, SystemModePassesTheOperatingSystemsRepeatsAndMakesNone) {
  // A hold of two seconds would bring the model's own first repeat at 0.5; in this mode only the
  // two Repeat events add presses.
  const KeyRepeat system{KeyRepeat::Mode::System};
  const std::vector<KeyEvent> events = {down(0, kA, kRight),
                                        {0.25, KeyEventKind::Repeat, kA, kRight},
                                        {0.28, KeyEventKind::Repeat, kA, kRight},
                                        up(2.0, kA)};
  expectTimes(times(presses(events, 10.0, system)), {0, 0.25, 0.28}, "system");
}

TEST(Keyboard, ChosenDelayAndRate) {
  // The text gives the delay in milliseconds, then repeats per second. The last repeat before the
  // release at 0.36 is at 0.35; the next would be at 0.383.
  const KeyRepeat fast = *parseKeyRepeat("250,30");
  expectTimes(times(presses({down(0, kA, kRight), up(0.36, kA)}, 10.0, fast)),
              {0, 0.25, 0.25 + 1 / 30.0, 0.25 + 2 / 30.0, 0.25 + 3 / 30.0}, "250,30");
}

TEST(Keyboard, ALongHoldKeepsToTheRate) {
  const auto p = presses({down(0, kA, kRight), up(600.0, kA)}, 1000.0);
  // 0.5 s delay, then 10.9 a second for the remaining 599.5 s.
  EXPECT_EQ(p.size(), 1U + 1U + static_cast<std::size_t>(std::floor(599.5 * 10.9)));
  // Of the 6536 presses, the first is the key going down and the second ends the delay, leaving
  // 6534 steps. The tight tolerance after so many steps catches rounding errors that add up.
  EXPECT_NEAR(p.back().t, 0.5 + static_cast<double>(p.size() - 2) / 10.9, 1e-9);
}

TEST(Keyboard, AFullQueueCountsTheRepeatsItDrops) {
  // The presses made into a full queue, counted without making each, are exactly the ones a
  // queue emptied at every step receives; a leap of a year ahead takes no longer than a step.
  for (const KeyRepeat repeat :
       {KeyRepeat{}, *parseKeyRepeat("1,1000"), *parseKeyRepeat("333,7")}) {
    // Every leap is longer than the longest delay used, 0.5 s, so repeating is under way at its
    // end; the upper bound checked last relies on that.
    for (const double leap : {0.9, 7.3, 600.0, 3.15e7}) {
      Keyboard full(repeat);
      KeyQueue kept;
      full.handle(down(1.0, kA, kRight), kept);
      const std::size_t counted = full.advance(1.0 + leap, kept);
      // `counted` includes dropped repeats but not the initial press, hence the + 1. At the
      // default setting a leap of 0.9 makes 5 repeats and leaves 6 keys; 7.3 makes 75, and the
      // size stops at the capacity.
      EXPECT_EQ(kept.size(), std::min<std::size_t>(counted + 1, KeyQueue::kCapacity));
      // Where the model stands after the leap: the next repeat due.
      Keyboard stepped(repeat);
      KeyQueue emptied;
      stepped.handle(down(1.0, kA, kRight), emptied);
      std::size_t made = 0;
      // The year's leap is left out: in steps of 0.05 s it would take 630 million calls. Only the
      // bounds after this block check where it ends.
      if (leap < 1000.0) {
        KeyPress k;
        for (double t = 1.0; t < 1.0 + leap; t += 0.05) {
          // Sums what advance() returns, not the keys popped, so a step that makes more than the
          // queue holds, about 50 at 1000 a second, still counts in full.
          made += stepped.advance(t, emptied);
          while (emptied.pop(k)) {
          }
        }
        // The loop stops short of the end time; this last call brings both models to exactly the
        // same moment.
        made += stepped.advance(1.0 + leap, emptied);
        EXPECT_EQ(counted, made) << keyRepeatName(repeat) << " " << leap;
        // Compared exactly, without a tolerance: the next due time must not depend on how the
        // elapsed time was cut into steps.
        EXPECT_EQ(full.nextRepeat(), stepped.nextRepeat()) << keyRepeatName(repeat) << " " << leap;
      }
      EXPECT_GT(full.nextRepeat(), 1.0 + leap);
      EXPECT_LE(full.nextRepeat(), 1.0 + leap + 1.0 / repeat.rateHz + 1e-9);
    }
  }
}

TEST(KeyRepeatSetting, ReadAndWritten) {
  struct Case {
    const char* text;
    std::optional<KeyRepeat> expected;
  };
  // The accepted rows touch the limits, delays of 1 and 10000 ms and a rate of 1000, and the
  // rejected ones lie just beyond. A rate may have a fraction, as 0.5 does, but the delay "0.5" is
  // refused.
  const std::vector<Case> cases = {
      {"pc", KeyRepeat{}},
      {"system", KeyRepeat{KeyRepeat::Mode::System}},
      {"250,30", KeyRepeat{KeyRepeat::Mode::Pc, 0.25, 30.0}},
      {"1,1000", KeyRepeat{KeyRepeat::Mode::Pc, 0.001, 1000.0}},
      {"10000,0.5", KeyRepeat{KeyRepeat::Mode::Pc, 10.0, 0.5}},
      {"660,25", KeyRepeat{KeyRepeat::Mode::Pc, 0.66, 25.0}},
      {"", std::nullopt},
      {"PC", std::nullopt},
      {"250", std::nullopt},
      {"250,", std::nullopt},
      {",30", std::nullopt},
      {"250,0", std::nullopt},
      {"250,-5", std::nullopt},
      {"-1,30", std::nullopt},
      // No delay would make the press itself a repeat.
      {"0,30", std::nullopt},
      {"0.5,30", std::nullopt},
      {"10001,30", std::nullopt},
      {"250,1001", std::nullopt},
      {"250,30,1", std::nullopt},
      {"nan,30", std::nullopt},
      {"250,inf", std::nullopt},
      {" 250,30", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseKeyRepeat(c.text), c.expected) << '"' << c.text << '"';
    if (c.expected) {
      // Writing a setting and reading it back must give an equal value, so the name has to keep
      // every digit that matters, such as the 0.5 in "10000,0.5".
      EXPECT_EQ(parseKeyRepeat(keyRepeatName(*c.expected)), c.expected) << c.text;
    }
  }
  EXPECT_EQ(keyRepeatName(KeyRepeat{}), "pc");
  EXPECT_EQ(keyRepeatName(*parseKeyRepeat("250,30")), "250,30");
}

// --- through the services ---------------------------------------------------------------------

TEST(KeyboardServices, APauseThatEndsOnAKeyEndsOnARepeatAtItsTime) {
  SimHost host;
  Services dos(host);
  host.addKeyEvent(down(0.0, kA, kRight));
  host.waitUntil(0.1, false);
  dos.pollKey();  // the press of the key going down
  // Asks for three seconds but ends at the first repeat. The key stays down, and its next repeat
  // is due only at 0.592, so the second poll below finds nothing.
  dos.sleepSeconds(3);
  EXPECT_DOUBLE_EQ(host.now(), 0.5);
  EXPECT_EQ(dos.pollKey(), kKeyRight);
  EXPECT_EQ(dos.pollKey(), "");
}

TEST(KeyboardServices, RepeatsDueDuringALongWaitAreQueuedInOrderUpToFifteen) {
  SimHost host;
  Services dos(host);
  host.addKeyEvent(down(0.0, kA, kRight));
  // The release comes before the four-second wait is over, so no new repeats can arrive while the
  // loop below empties the queue.
  host.addKeyEvent(up(3.0, kA));
  dos.sound(100, 18.2F * 4);  // starts a 4 s tone
  dos.sound(100, 1);          // waits for it: 4 s pass
  int right = 0;
  while (dos.pollKey() == kKeyRight) ++right;
  // 1 press + 25 repeats happened; the keyboard buffer kept the first 15.
  EXPECT_EQ(right, 15);
}

TEST(KeyboardServices, AWaitForATypedNumberEndsOnTheRepeatOfAHeldDigit) {
  SimHost host;
  Services dos(host);
  dos.setScreenMode();
  host.addKeyEvent(down(1.0, kA, KeyPress{'7', 0}));
  // The sevens fall at 1.0, 1.5, 1.592 and 1.683, and the release follows 0.01 s after the last,
  // well before a fifth. Enter at 2.0 then completes 7777.
  host.addKeyEvent(up(1.0 + 0.5 + 2 * kPcStep + 0.01, kA));
  host.addKey(2.0, KeyPress{kCodeEnter, 0});
  EXPECT_EQ(dos.inputNumber(""), 7777.0F);
  EXPECT_DOUBLE_EQ(host.now(), 2.0);
}

}  // namespace
}  // namespace gs
