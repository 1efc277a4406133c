// A replay to study on the simulated host: the viewer's keys pause it, step it, jump it and
// change its speed on the window's clock, and it stops on Esc; a jump back asks for the session
// again from the point jumped to.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/pause_host.h"
#include "hostkit/replay_study.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "session/recording.h"
#include "session/recording_hosts.h"
#include "tests/key_script_rig.h"

namespace gs {
namespace {

struct Recorded {
  std::string bytes;
  double end = 0.0;  // the session's clock when the game ended
};

Recorded record() {
  SimHost sim(3723.5, 60.0);
  sim.addKeyEvents(rig::scriptEvents("6 n\n9 hold up 5\n16 esc\n19 e\n"));
  StringSink sink;
  RecordingWriter writer(
      sink, RecordingHeader{kRecordingFormatVersion, std::string(gameVersion()), "pc"});
  RecordingHost recording(sim, writer);
  PauseHost pause(recording);
  Services dos(pause);
  gameFlow(dos);
  writer.finish();
  return {sink.bytes(), sim.now()};
}

struct Studied {
  double windowEnd = 0.0;
  int runs = 0;
  bool stopped = false;
  std::vector<std::string> notes;
  std::size_t presents = 0;
};

// The replay with the viewer's keys on the window, run again after each jump back, as the
// window's program does.
Studied study(const std::string& bytes, const std::string& viewerKeys) {
  SimHost window(0.0, 600.0);
  window.addKeyEvents(rig::scriptEvents(viewerKeys));
  Studied s;
  StudyState state;
  double showFrom = 0.0;
  for (;;) {
    ++s.runs;
    std::string error;
    auto reader = RecordingReader::open(bytes, error);
    EXPECT_TRUE(reader) << error;
    SilentOutlet silent;
    ReplayHost replay(*reader, silent);
    StudyHost host(replay, window, state, showFrom,
                   [&](const std::string& note) { s.notes.push_back(note); });
    PauseHost pause(host);
    Services dos(pause);
    gameFlow(dos);
    EXPECT_EQ(reader->failure(), "");
    s.stopped = host.stopped();
    // The viewer's stop stays with the choices, for a host that only keeps those.
    EXPECT_EQ(state.stopped, host.stopped());
    if (!host.restartAt()) break;
    showFrom = *host.restartAt();
  }
  s.windowEnd = window.now();
  s.presents = window.presents();
  return s;
}

bool holds(const std::vector<std::string>& notes, const std::string& note) {
  return std::find(notes.begin(), notes.end(), note) != notes.end();
}

TEST(ReplayStudy, TheViewersKeysOnTheWindowsClock) {
  const Recorded rec = record();
  ASSERT_GT(rec.end, 18.0);
  const double T = rec.end;
  struct Case {
    const char* what;
    const char* keys;
    double windowEnd;  // where the window's clock stands when the replay is over
    int runs;
    bool stopped;
    const char* note;  // one of the notes the title showed
  };
  const std::vector<Case> cases = {
      {"at its own pace", "", T, 1, false, "replay 0:10 x1"},
      {"] from 1 s: twice as fast", "1 ]\n", 1 + (T - 1) / 2, 1, false, "replay 0:10 x2"},
      // Half as fast from 1 s, so at 1.1 s the session stands at 1.05 s.
      {"[ twice from 1 s: a quarter as fast", "1 [\n1.1 [\n", 1.1 + (T - 1.05) * 4, 1, false,
       "replay 0:03 x1/4"},
      {"Space from 2 s to 5 s: 3 s held", "2 space\n5 space\n", T + 3, 1, false,
       "replay 0:02 x1 paused"},
      {"Right at 3 s: 5 s on at once", "3 right\n", T - 5, 1, false, "replay 0:08 x1"},
      {"Left at 10 s: from 5 s again", "10 left\n", T + 5, 2, false, "replay 0:05 x1"},
      {"Esc at 4 s", "4 esc\n", 4, 1, true, "replay 0:03 x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Studied s = study(rec.bytes, c.keys);
    // The session's pictures come a refresh apart, and each key is seen at the next of them.
    EXPECT_NEAR(s.windowEnd, c.windowEnd, 0.05);
    EXPECT_EQ(s.runs, c.runs);
    EXPECT_EQ(s.stopped, c.stopped);
    EXPECT_TRUE(holds(s.notes, c.note)) << testing::PrintToString(s.notes);
  }
}

TEST(ReplayStudy, AStepShowsOnePictureMore) {
  const Recorded rec = record();
  // Paused in the race, where every refresh is a new picture; then one step, or none.
  const Studied held = study(rec.bytes, "11 space\n12 esc\n");
  const Studied stepped = study(rec.bytes, "11 space\n11.5 .\n12 esc\n");
  EXPECT_EQ(stepped.presents, held.presents + 1);
}

}  // namespace
}  // namespace gs
