// The Pause key: the game's clock, its tones and its key repeats stand still until the next key,
// which reaches nobody; a recorded pause replays as a pause.

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/pause_host.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "session/key_names.h"
#include "session/recording.h"
#include "session/recording_hosts.h"
#include "session/run_session.h"
#include "tests/key_script_rig.h"

namespace gs {
namespace {

struct Polled {
  std::string key;
  double gameTime;
};

// A game that polls the keys once a refresh until the host's clock reaches `until`, and sounds
// a tone at the game's time 4.
struct PausedRun {
  std::vector<Polled> polled;
  std::vector<std::pair<bool, double>> told;  // the listener's calls and the host time of each
  double pausedSeconds = 0.0;
  double gameTimeAtEnd = 0.0;
  std::vector<ToneRecord> tones;
};

PausedRun runPolling(const std::string& keys, double until) {
  SimHost sim(0.0, until);
  sim.addKeyEvents(rig::scriptEvents(keys));
  PausedRun run;
  PauseHost pause(sim, [&](bool paused) { run.told.emplace_back(paused, sim.now()); });
  Services dos(pause);
  bool toned = false;
  try {
    for (;;) {
      dos.copyPage();
      const std::string k = dos.pollKey();
      if (!k.empty()) run.polled.push_back({keyName(k), pause.now()});
      if (!toned && pause.now() >= 4.0) {
        dos.sound(440.0F, 1.0F);
        toned = true;
      }
    }
  } catch (const ProgramEnd&) {
  }
  run.pausedSeconds = pause.pausedSeconds();
  run.gameTimeAtEnd = pause.now();
  run.tones = sim.tones();
  return run;
}

struct PauseCase {
  const char* what;
  const char* keys;
  double pausedSeconds;
  std::vector<std::string> polled;  // the keys the game got, in order
  double lastKeyGameTime;           // when the last of them (pressed after the pause) came
};

TEST(Pause, HoldsTheClockTheRepeatsAndSwallowsTheKeyThatEndsIt) {
  const std::vector<std::string> upHeldToThePause(7, "up");  // the press and six repeats by 2 s
  std::vector<std::string> upThenM = upHeldToThePause;
  upThenM.emplace_back("m");
  const std::vector<PauseCase> cases = {
      {"a tap of Pause, n ends it", "1 hold up 4\n2 pause\n5 n\n7 m\n", 3.0, upThenM, 4.0},
      {"Pause again ends it", "2 pause\n4 pause\n6 m\n", 2.0, {"m"}, 4.0},
      {"a key let go of while paused does not go on repeating", "1 hold up 2\n2 pause\n4 n\n", 2.0,
       upHeldToThePause, 0.0},
      {"the key held through the pause repeats no more", "1 hold up 9\n2 pause\n4 n\n", 2.0,
       upHeldToThePause, 0.0},
      {"the Pause key's own release", "2 hold pause 1.3\n5 m\n6 e\n", 3.0, {"e"}, 3.0},
      {"no Pause, nothing changes", "1 n\n2 m\n", 0.0, {"n", "m"}, 2.0},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PausedRun run = runPolling(c.keys, 9.0);
    EXPECT_DOUBLE_EQ(run.pausedSeconds, c.pausedSeconds);
    std::vector<std::string> names;
    for (const Polled& p : run.polled) names.push_back(p.key);
    EXPECT_EQ(names, c.polled);
    // The game's clock stood still for exactly the pause: it ends that much behind the host's.
    EXPECT_NEAR(run.gameTimeAtEnd, 9.0 - c.pausedSeconds, 1e-9);
    // A key pressed after the pause reaches the game at its own time on the game's clock.
    if (c.lastKeyGameTime > 0.0) {
      ASSERT_FALSE(run.polled.empty());
      EXPECT_NEAR(run.polled.back().gameTime, c.lastKeyGameTime, 1.0 / 60.0 + 1e-9);
    }
    // Tones are placed on the host's clock, after the pause.
    ASSERT_EQ(run.tones.size(), 1U);
    EXPECT_NEAR(run.tones[0].start - c.pausedSeconds, 4.0, 1.0 / 60.0 + 1e-9);
    if (c.pausedSeconds > 0.0) {
      ASSERT_EQ(run.told.size(), 2U);
      EXPECT_EQ(run.told[0], std::make_pair(true, 2.0));
      EXPECT_EQ(run.told[1].first, false);
      EXPECT_DOUBLE_EQ(run.told[1].second, 2.0 + c.pausedSeconds);
    } else {
      EXPECT_TRUE(run.told.empty());
    }
  }
}

TEST(Pause, AQuitWhilePausedEndsTheGame) {
  const PausedRun run = runPolling("1 n\n2 pause\n", 5.0);
  ASSERT_EQ(run.told.size(), 2U);
  EXPECT_DOUBLE_EQ(run.told[1].second, 5.0);
  EXPECT_EQ(run.polled.size(), 1U);
}

// A whole game with a pause in its race, recorded under the pause and replayed under it again.
struct Played {
  std::string trace;
  std::vector<std::pair<bool, double>> told;
};

constexpr const char* kRaceWithAPause = "6 n\n9.6 hold up 3\n11 pause\n14.5 x\n16 esc\n19 e\n";

// As the programs' one session composes it: the pause above the recording.
Played record(StringSink& sink) {
  SimHost sim(3723.5, 60.0);
  sim.addKeyEvents(rig::scriptEvents(kRaceWithAPause));
  Played p;
  std::ostringstream trace;
  SimRecorder recorder(sim, RecorderOptions{&trace, "", 1});
  SessionPlan plan;
  plan.record = &sink;
  plan.paused = [&](bool paused) { p.told.emplace_back(paused, sim.now()); };
  plan.serviceWatcher = &recorder;
  plan.gameWatcher = &recorder;
  EXPECT_EQ(runSession(sim, plan).end, SessionEnd::Ended);
  p.trace = trace.str();
  return p;
}

TEST(Pause, AReplayPausesWhereTheSessionDid) {
  StringSink sink;
  const Played live = record(sink);
  ASSERT_EQ(live.told.size(), 2U);
  EXPECT_DOUBLE_EQ(live.told[1].second, 14.5);

  std::string error;
  auto reader = RecordingReader::open(sink.bytes(), error);
  ASSERT_TRUE(reader) << error;
  SimHost outlet(0.0, std::numeric_limits<double>::infinity());
  Played again;
  std::ostringstream trace;
  SimRecorder recorder(outlet, RecorderOptions{&trace, "", 1});
  SessionPlan plan;
  plan.replay = &*reader;
  plan.paused = [&](bool paused) { again.told.emplace_back(paused, 0.0); };
  plan.serviceWatcher = &recorder;
  plan.gameWatcher = &recorder;
  const SessionOutcome outcome = runSession(outlet, plan);
  EXPECT_EQ(outcome.end, SessionEnd::Ended) << outcome.message;
  EXPECT_TRUE(reader->exhausted());
  again.trace = trace.str();
  EXPECT_EQ(again.trace, live.trace);
  ASSERT_EQ(again.told.size(), 2U);
  EXPECT_EQ(again.told[0].first, true);
  EXPECT_EQ(again.told[1].first, false);
}

}  // namespace
}  // namespace gs
