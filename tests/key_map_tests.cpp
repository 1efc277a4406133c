// The player's own keys: which keys a map turns into which, and a mapped session's recording,
// which holds the keys the game got and so replays the same without the map.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/key_map.h"
#include "hostkit/pause_host.h"
#include "hosts/sim/sim_host.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "session/recording.h"
#include "session/recording_hosts.h"
#include "session/run_session.h"
#include "tests/key_script_rig.h"

namespace gs {
namespace {

constexpr KeyPress kUp{0, kScanUp};
constexpr KeyPress kDown{0, kScanDown};

KeyPress ch(char c) {
  return KeyPress{static_cast<std::uint8_t>(c), 0};
}

TEST(KeyMap, MappingsAsTheCommandLineWritesThem) {
  struct Case {
    const char* text;
    std::optional<KeyMapping> expected;
  };
  const std::vector<Case> cases = {
      {"w=up", KeyMapping{ch('w'), kUp}},
      {"space=z", KeyMapping{ch(' '), ch('z')}},
      {"W=down", KeyMapping{ch('W'), kDown}},  // case as typed
      {"p=pause", KeyMapping{ch('p'), kPausePress}},
      {"==x", KeyMapping{ch('='), ch('x')}},
      {"x==", KeyMapping{ch('x'), ch('=')}},
      {"esc=e", KeyMapping{ch(27), ch('e')}},
      {"w", std::nullopt},
      {"w=", std::nullopt},
      {"=up", std::nullopt},
      {"w=jump", std::nullopt},
      {"wx=up", std::nullopt},
      {"w=up=down", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseKeyMapping(c.text), c.expected) << c.text;
}

TEST(KeyMap, EachKeyIsMappedOnceAndAsSaidLast) {
  KeyMap map;
  map.add({ch('a'), ch('b')});
  map.add({ch('b'), ch('a')});
  map.add({ch('w'), kDown});
  map.add({ch('w'), kUp});
  EXPECT_EQ(map.apply(ch('a')), ch('b'));
  EXPECT_EQ(map.apply(ch('b')), ch('a'));
  EXPECT_EQ(map.apply(ch('w')), kUp);
  EXPECT_EQ(map.apply(ch('W')), ch('W'));
  EXPECT_EQ(map.apply(kUp), kUp);
}

KeyMap mapOf(const std::vector<std::string>& texts) {
  KeyMap map;
  for (const std::string& t : texts) map.add(*parseKeyMapping(t));
  return map;
}

// The game over the keys of a script, mapped and recorded as the programs' one session does
// it; the trace of the run.
std::string playMapped(const std::string& keys, const KeyMap& map, StringSink& sink) {
  SimHost sim(3723.5, 60.0);
  sim.addKeyEvents(rig::scriptEvents(keys));
  std::ostringstream trace;
  SimRecorder recorder(sim, RecorderOptions{&trace, "", 1});
  SessionPlan plan;
  plan.record = &sink;
  plan.keyMap = &map;
  plan.serviceWatcher = &recorder;
  plan.gameWatcher = &recorder;
  EXPECT_EQ(runSession(sim, plan).end, SessionEnd::Ended);
  return trace.str();
}

// The recording replayed with no map at all.
std::string replayed(const std::string& bytes) {
  std::string error;
  auto reader = RecordingReader::open(bytes, error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return {};
  SimHost outlet(0.0, std::numeric_limits<double>::infinity());
  std::ostringstream trace;
  SimRecorder recorder(outlet, RecorderOptions{&trace, "", 1});
  SessionPlan plan;
  plan.replay = &*reader;
  plan.serviceWatcher = &recorder;
  plan.gameWatcher = &recorder;
  const SessionOutcome outcome = runSession(outlet, plan);
  EXPECT_EQ(outcome.end, SessionEnd::Ended) << outcome.message;
  return trace.str();
}

TEST(KeyMap, AMappedSessionIsTheGameWithTheKeysItWasMappedTo) {
  // Into a race with w, held to accelerate, steering with a and d, j for Esc, and out with q for
  // e; the same as the plain keys give.
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> map;
  };
  const std::string plain = "6 n\n9.6 hold up 2\n10 left x3 0.1\n11 right\n13 esc\n16 e\n";
  const std::vector<Case> cases = {
      {"w a d j q",
       "6 n\n9.6 hold w 2\n10 a x3 0.1\n11 d\n13 j\n16 q\n",
       {"w=up", "a=left", "d=right", "j=esc", "q=e"}},
      {"keys that swap",
       "6 m\n9.6 hold down 2\n10 right x3 0.1\n11 left\n13 esc\n16 e\n",
       {"m=n", "down=up", "up=down", "right=left", "left=right"}},
      {"a Pause key of one's own",
       "6 n\n9.6 hold up 2\n10 left x3 0.1\n10.7 p\n12 k\n13 right\n15 esc\n18 e\n",
       {"p=pause"}},
  };
  StringSink plainSink;
  const std::string expected = playMapped(plain, KeyMap{}, plainSink);
  ASSERT_NE(expected.find("\"key\":\"left\""), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringSink sink;
    const std::string trace = playMapped(c.keys, mapOf(c.map), sink);
    // The game cannot tell the keys from the plain ones (a pause of one's own aside, which
    // the game never sees but which moves its later keys on the script's clock).
    if (c.map.front() != "p=pause") {
      EXPECT_TRUE(trace == expected);
    }
    // The recording holds the keys the game got: it replays the same with no map at all.
    EXPECT_TRUE(replayed(sink.bytes()) == trace);
  }
}

}  // namespace
}  // namespace gs
