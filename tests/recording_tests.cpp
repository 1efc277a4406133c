// Recording a session and replaying it: the replay is the session again, value for value; the
// reader refuses damaged files with a clear reason; a killed session's file replays up to where
// it ends.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/crc32.h"
#include "hosts/sim/real_clock_host.h"
#include "hosts/sim/sim_host.h"
#include "platform/forwarding_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "race/race_state.h"
#include "session/recording.h"
#include "session/recording_hosts.h"

namespace gs {
namespace {

// Into a race, steering and accelerating with taps and a held key, Esc back to the menu, into
// Setup with a typed number, then quit: every kind of key event and every screen the game has.
constexpr const char* kScript =
    "6 n\n"
    "9.6 up x8 0.03\n"
    "11.9 right x5 0.03\n"
    "13 hold up 1.5\n"
    "16 hold left 0.8\n"
    "20 esc\n"
    "24 s\n"
    "25 1\n25.1 .\n25.2 5\n25.3 enter\n"
    "27 e\n";

std::vector<KeyEvent> scriptEvents(const std::string& script) {
  std::istringstream in(script);
  KeyScript keys = parseKeyScript(in);
  EXPECT_EQ(keys.badLine, 0) << keys.error;
  return keys.keys;
}

// A run's trace, with a CRC of every page the host was handed.
struct Session {
  std::string trace;
  std::vector<std::uint32_t> shown;
  bool ended = false;
};

// Passes everything on to the simulated host, keeping the CRC of every picture shown.
class ShownLog final : public ForwardingHost {
 public:
  ShownLog(Host& inner, std::vector<std::uint32_t>& shown) : ForwardingHost(inner), shown_(shown) {}
  void present(const Page& visible, const Palette& palette) override {
    std::uint32_t c = crc32(visible.data(), visible.size());
    c = crc32(c, reinterpret_cast<const std::uint8_t*>(palette.data()), sizeof palette);
    shown_.push_back(c);
    ForwardingHost::present(visible, palette);
  }

 private:
  std::vector<std::uint32_t>& shown_;
};

RecordingHeader headerFor(const KeyRepeat& repeat) {
  return RecordingHeader{kRecordingFormatVersion, std::string(gameVersion()),
                         keyRepeatName(repeat)};
}

// The script played on the simulated host (with the trace written or not), recorded.
Session recordScript(const std::string& script, double until, StringSink& sink,
                     const KeyRepeat& repeat = {}, bool traced = true, double timeOfDay = 3723.5) {
  SimHost sim(timeOfDay, until);
  sim.addKeyEvents(scriptEvents(script));
  RecordingWriter writer(sink, headerFor(repeat));
  RecordingHost recording(sim, writer);
  Session run;
  ShownLog shown(recording, run.shown);
  std::ostringstream trace;
  SimRecorder recorder(sim, RecorderOptions{traced ? &trace : nullptr, "", 1});
  Services dos(shown, recorder, repeat);
  gameFlow(dos, recorder);
  writer.finish();
  run.trace = trace.str();
  run.ended = sim.programHasEnded();
  return run;
}

struct Replayed {
  Session run;
  bool ranOut = false;
  bool exhausted = false;
  std::string failure;
};

Replayed replay(RecordingReader& reader, ReplayOptions options = {}) {
  SimHost sim(0.0, std::numeric_limits<double>::infinity());
  ReplayHost host(reader, sim, options);
  Replayed r;
  ShownLog shown(host, r.run.shown);
  std::ostringstream trace;
  SimRecorder recorder(sim, RecorderOptions{&trace, "", 1});
  Services dos(shown, recorder, *parseKeyRepeat(reader.header().keyRepeat));
  gameFlow(dos, recorder);
  r.run.trace = trace.str();
  r.run.ended = sim.programHasEnded();
  r.ranOut = host.ranOut();
  r.exhausted = reader.exhausted();
  r.failure = reader.failure();
  return r;
}

RecordingReader openOk(std::string bytes) {
  std::string error;
  auto reader = RecordingReader::open(std::move(bytes), error);
  EXPECT_TRUE(reader.has_value()) << error;
  if (!reader) throw std::runtime_error(error);
  return std::move(*reader);
}

std::size_t lines(const std::string& s) {
  std::size_t n = 0;
  for (const char c : s) n += c == '\n' ? 1 : 0;
  return n;
}

TEST(Recording, ReplayIsTheSessionAgain) {
  for (const KeyRepeat repeat :
       {KeyRepeat{}, *parseKeyRepeat("250,30"), KeyRepeat{KeyRepeat::Mode::System}}) {
    StringSink sink;
    const Session live = recordScript(kScript, 60, sink, repeat);
    ASSERT_TRUE(live.ended);
    RecordingReader reader = openOk(sink.bytes());
    EXPECT_EQ(reader.header().keyRepeat, keyRepeatName(repeat));
    EXPECT_EQ(reader.ending(), RecordingReader::Ending::Finished);
    const Replayed again = replay(reader);
    EXPECT_EQ(again.failure, "");
    EXPECT_FALSE(again.ranOut);
    EXPECT_TRUE(again.exhausted);
    EXPECT_TRUE(again.run.ended);
    EXPECT_GT(lines(live.trace), 1000U);
    EXPECT_EQ(again.run.trace, live.trace) << keyRepeatName(repeat);
    EXPECT_EQ(again.run.shown, live.shown);
  }
}

TEST(Recording, TheTraceWriterAsksTheHostNothing) {
  // Whatever watches the game gets its times handed in: a session recorded with the trace
  // written is the very same bytes as one without, so either replays the other.
  StringSink traced;
  StringSink plain;
  recordScript(kScript, 40, traced, {}, true);
  recordScript(kScript, 40, plain, {}, false);
  EXPECT_EQ(traced.bytes(), plain.bytes());
}

// The recording's blocks: where each starts, found by opening the bytes cut at every length.
std::vector<std::size_t> blockStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t n = 1; n <= bytes.size(); ++n) {
    std::string error;
    if (RecordingReader::open(bytes.substr(0, n), error)) starts.push_back(n);
  }
  return starts;
}

TEST(Recording, AKilledSessionReplaysUpToWhereItEnds) {
  StringSink sink;
  const Session live = recordScript(kScript, 40, sink);
  const std::string& bytes = sink.bytes();
  const std::vector<std::size_t> ends = blockStarts(bytes);
  // The header alone, then one end a block: a block every half second of the session at most.
  ASSERT_GT(ends.size(), 40U);
  EXPECT_EQ(ends.back(), bytes.size());
  std::size_t lastLines = 0;
  for (std::size_t i = 0; i + 1 < ends.size(); i += 7) {
    RecordingReader reader = openOk(bytes.substr(0, ends[i]));
    EXPECT_EQ(reader.ending(), RecordingReader::Ending::CutOff);
    const Replayed again = replay(reader);
    EXPECT_EQ(again.failure, "") << ends[i];
    EXPECT_TRUE(again.ranOut);
    EXPECT_FALSE(again.run.ended);
    // The replay is the session up to where the file ends; its last event may be cut short
    // there.
    const std::string& t = again.run.trace;
    const std::size_t lastLine = t.empty() ? 0 : t.rfind('\n', t.size() - 2) + 1;
    EXPECT_EQ(live.trace.compare(0, lastLine, t, 0, lastLine), 0) << "cut at byte " << ends[i];
    EXPECT_GE(lines(t), lastLines);
    lastLines = lines(t);
  }
  EXPECT_GT(lastLines, lines(live.trace) * 3 / 4);
}

// Keeps what the sink holds when the game starts a wait for a key with no end.
class SnapshotAtLongWait final : public ForwardingHost {
 public:
  SnapshotAtLongWait(Host& inner, const StringSink& sink) : ForwardingHost(inner), sink_(sink) {}
  void waitUntil(double t, bool endOnKey) override {
    ForwardingHost::waitUntil(t, endOnKey);
    if (std::isinf(t) && snapshot.empty()) snapshot = sink_.bytes();
  }
  std::string snapshot;

 private:
  const StringSink& sink_;
};

TEST(Recording, WhatWasPlayedIsInTheFileWhileTheGameWaitsForAKey) {
  // The Garage waits for a key with no end: a program killed there has written everything up
  // to the wait, though no clock reading comes to close the block.
  SimHost sim(0.0, 30.0);
  sim.addKeyEvents(scriptEvents("6 g\n"));
  StringSink sink;
  RecordingWriter writer(sink, headerFor({}));
  RecordingHost recording(sim, writer);
  SnapshotAtLongWait waiting(recording, sink);
  Services dos(waiting);
  gameFlow(dos);
  ASSERT_FALSE(waiting.snapshot.empty());
  RecordingReader reader = openOk(waiting.snapshot);
  const Replayed cut = replay(reader);
  EXPECT_TRUE(cut.ranOut);
  EXPECT_NE(cut.run.trace.find("\"name\":\"Garage\""), std::string::npos) << cut.run.trace;
  EXPECT_NE(cut.run.trace.find("\"ev\":\"key\",\"key\":\"g\""), std::string::npos);
}

std::string recorded() {
  StringSink sink;
  recordScript("6 n\n9.6 up x8 0.03\n", 14, sink);
  return sink.bytes();
}

// The header as the writer makes it, for the given fields.
std::string headerBytes(const RecordingHeader& h) {
  StringSink sink;
  RecordingWriter w(sink, h);
  return sink.bytes();
}

TEST(Recording, TheReaderRefusesWhatIsNotAWholeRecording) {
  const std::string good = recorded();
  const std::vector<std::size_t> ends = blockStarts(good);
  ASSERT_GT(ends.size(), 10U);
  const std::size_t header = ends.front();
  const std::size_t middle = ends[ends.size() / 2];
  const auto flip = [&](std::size_t at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
  };
  const auto withBlocks = [&](const std::string& head) { return head + good.substr(header); };
  const std::string here(gameVersion());
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // the start of the message
  };
  const std::vector<Case> cases = {
      {"empty", "", "is empty, not a GRAVELSPRINT recording"},
      {"text", "6 n\n9.6 up x8 0.03\n", "is not a GRAVELSPRINT recording"},
      {"a PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "is not a GRAVELSPRINT recording"},
      {"line ends changed", "GSREC\n\x1a\x01", "is not a GRAVELSPRINT recording"},
      {"half the magic", good.substr(0, 5), "is truncated inside its header (5 bytes)"},
      {"magic only", good.substr(0, 8), "is truncated inside its header (8 bytes)"},
      {"cut in the header", good.substr(0, header - 2), "is truncated inside its header"},
      {"format version 2", withBlocks(headerBytes({2, here, "pc"})),
       "is a recording of format version 2; this build reads version 1"},
      {"format version 300", withBlocks(headerBytes({300, here, "pc"})),
       "is a recording of format version 300; this build reads version 1"},
      {"header damaged", flip(header - 5), "has a corrupt header"},
      {"unknown key repeat", withBlocks(headerBytes({1, here, "fast"})),
       "has an unknown key repeat setting"},
      {"cut inside the first block", good.substr(0, header + 3),
       "is truncated: it ends inside a block (block 0 at byte"},
      {"cut inside a middle block", good.substr(0, middle + 5),
       "is truncated: it ends inside a block"},
      {"cut before the last check sum", good.substr(0, good.size() - 1),
       "is truncated: it ends inside a block"},
      {"a byte changed in the middle", flip(middle + 4), "is corrupt (block"},
      {"the check sum changed", flip(middle - 1), "is corrupt (block"},
      {"a block left out", good.substr(0, ends[3]) + good.substr(ends[4]), "is corrupt at byte"},
      {"data after the end", good + good.substr(header, ends[1] - header),
       "has data after its end mark"},
      {"a block too long to be one", good.substr(0, header) + "\xff\xff\xff\x7f",
       "is corrupt at byte"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto reader = RecordingReader::open(c.bytes, error);
    EXPECT_FALSE(reader.has_value()) << c.what;
    EXPECT_EQ(error.rfind(c.error, 0), 0U) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
  std::string error;
  EXPECT_TRUE(RecordingReader::open(good, error)) << error;
}

// A newer or older game of the same format replays the session; whether the game still plays it
// the same is for the replay to find, as it finds any session that does not follow.
TEST(Recording, AnotherGameVersionReplaysWithANoteThatNamesBoth) {
  const std::string good = recorded();
  const std::string here(gameVersion());
  const auto relabelled = [](const std::string& bytes, const RecordingHeader& h) {
    return headerBytes(h) + bytes.substr(blockStarts(bytes).front());
  };
  RecordingReader own = openOk(good);
  EXPECT_EQ(otherGameVersion(own.header()), std::nullopt);
  const Replayed mine = replay(own);
  ASSERT_EQ(mine.failure, "");

  struct Case {
    std::string version;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"0.9.0", "0.9.0"},
      {here + ".1", here + ".1"},
      {"0.9\n\x1b[2J", "0.9??[2J"},  // what the file holds never reaches the terminal raw
  };
  for (const Case& c : cases) {
    RecordingReader other = openOk(relabelled(good, {1, c.version, "pc"}));
    EXPECT_EQ(other.header().gameVersion, c.version);
    EXPECT_EQ(otherGameVersion(other.header()),
              "was recorded by GRAVELSPRINT " + c.shown + "; replaying it with " + here);
    const Replayed again = replay(other);
    EXPECT_EQ(again.failure, "") << c.shown;
    EXPECT_EQ(again.run.trace, mine.run.trace) << c.shown;
    EXPECT_EQ(again.run.shown, mine.run.shown) << c.shown;
  }

  // Held keys played with the PC's repeats, labelled as the system's and as another version:
  // the replay leaves the session, and says so as for this version's own recordings.
  StringSink held;
  recordScript("6 n\n9.6 hold up 3\n", 20, held);
  RecordingReader strayed = openOk(relabelled(held.bytes(), {1, "0.9.0", "system"}));
  const Replayed lost = replay(strayed);
  EXPECT_EQ(lost.failure.rfind("does not follow the game", 0), 0U) << lost.failure;
}

TEST(Recording, AReplayThatLeavesTheRecordingSaysSo) {
  // Played with the PC's repeats but labelled as the system's: the replay's keyboard makes other
  // presses, the game asks for other results, and the reader notices at the next block.
  std::string script = "6 n\n9.6 hold up 3\n";
  SimHost sim(0.0, 20);
  sim.addKeyEvents(scriptEvents(script));
  StringSink sink;
  RecordingWriter writer(sink, headerFor(KeyRepeat{KeyRepeat::Mode::System}));
  RecordingHost recording(sim, writer);
  Services dos(recording, KeyRepeat{});
  gameFlow(dos);
  writer.finish();
  RecordingReader reader = openOk(sink.bytes());
  const Replayed again = replay(reader);
  EXPECT_EQ(again.failure.rfind("does not follow the game", 0), 0U) << again.failure;
}

TEST(Recording, ValuesNoHostGivesStopTheReplay) {
  struct Case {
    const char* what;
    void (*write)(RecordingWriter&);
    const char* error;
  };
  const std::vector<Case> cases = {
      {"a clock that runs backwards",
       [](RecordingWriter& w) {
         w.timeOfDayRead(0);
         w.clockRead(2.0);
         w.clockRead(1.0);
       },
       "the clock runs backwards"},
      {"a clock at no time",
       [](RecordingWriter& w) {
         w.timeOfDayRead(0);
         w.clockRead(std::numeric_limits<double>::quiet_NaN());
       },
       "the clock runs backwards"},
      {"a clock centuries on",
       [](RecordingWriter& w) {
         w.timeOfDayRead(0);
         w.clockRead(1e300);
       },
       "no clock reads so far"},
      {"a key event at no time",
       [](RecordingWriter& w) {
         w.timeOfDayRead(0);
         // Readings enough to reach the game's first look at the keys.
         for (int i = 0; i < 200; ++i) {
           w.clockRead(1.0);
           w.quitAsked(false);
         }
         const KeyEvent e{std::numeric_limits<double>::infinity(), KeyEventKind::Press, 0, {}};
         w.keyEventTaken(&e);
       },
       "a key event at no time"},
      {"a time of day past midnight", [](RecordingWriter& w) { w.timeOfDayRead(90000.0); },
       "no such time of day"},
  };
  for (const Case& c : cases) {
    StringSink sink;
    RecordingWriter writer(sink, headerFor({}));
    c.write(writer);
    writer.finish();
    RecordingReader reader = openOk(sink.bytes());
    const Replayed again = replay(reader);
    EXPECT_NE(again.failure.find(c.error), std::string::npos) << c.what << ": " << again.failure;
    EXPECT_TRUE(again.ranOut) << c.what;
  }
}

TEST(Recording, EveryClockReadingComesBackToTheBit) {
  // Whole nanoseconds, readings that are not (a simulated 1/60 s), the time waited for, readings
  // too far out for nanoseconds, and key events before, at and after the clock.
  const std::vector<double> readings = {0.0,        0.0,           1e-9, 1.0 / 3.0, 0.5, 0.5,
                                        0.5 + 1e-9, 123.456789012, 1e9,  1e9 + 1,   5e9, 1e10};
  const std::vector<double> waits = {0.0, 0.0, 0.0, 0.2, 0.5, 0.5, 100.0, 0.0, 0.0, 0.0, 6e9, 0.0};
  StringSink sink;
  RecordingWriter writer(sink, headerFor({}));
  std::vector<KeyEvent> events;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (waits[i] > 0.0) writer.waitAsked(waits[i]);
    writer.clockRead(readings[i]);
    const KeyEvent e{readings[i] - 0.25 * static_cast<double>(i % 3), KeyEventKind::Down,
                     static_cast<std::uint32_t>(i * 77777),
                     KeyPress{static_cast<std::uint8_t>(i), 3}};
    events.push_back(e);
    writer.keyEventTaken(&e);
    writer.keyEventTaken(nullptr);
    writer.quitAsked(i % 4 == 3);
  }
  writer.finish();
  RecordingReader reader = openOk(sink.bytes());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    if (waits[i] > 0.0) reader.waitAsked(waits[i]);
    double t = -1.0;
    ASSERT_TRUE(reader.clockRead(t)) << i << ": " << reader.failure();
    std::uint64_t want = 0;
    std::uint64_t got = 0;
    std::memcpy(&want, &readings[i], 8);
    std::memcpy(&got, &t, 8);
    EXPECT_EQ(got, want) << i;
    bool has = false;
    KeyEvent e;
    ASSERT_TRUE(reader.keyEventTaken(has, e));
    EXPECT_TRUE(has);
    EXPECT_EQ(e, events[i]) << i;
    ASSERT_TRUE(reader.keyEventTaken(has, e));
    EXPECT_FALSE(has);
    bool quit = false;
    ASSERT_TRUE(reader.quitAsked(quit));
    EXPECT_EQ(quit, i % 4 == 3) << i;
  }
  EXPECT_TRUE(reader.exhausted());
  double t = 0.0;
  EXPECT_FALSE(reader.clockRead(t));
  EXPECT_NE(reader.failure().find("goes on past the recording's end"), std::string::npos);
}

}  // namespace
}  // namespace gs

namespace gs {
namespace {

struct Size {
  std::size_t bytes = 0;
  double seconds = 0.0;
  double perMinute() const { return static_cast<double>(bytes) / seconds * 60.0; }
};

// A session on a clock like a real machine's, recorded: its size and length.
Size recordedOnRealClock(const std::string& script, double until) {
  SimHost sim(0.0, until);
  sim.addKeyEvents(scriptEvents(script));
  RealClockHost clock(sim);
  StringSink sink;
  RecordingWriter writer(sink, headerFor({}));
  RecordingHost recording(clock, writer);
  Services dos(recording);
  gameFlow(dos);
  writer.finish();
  return Size{sink.bytes().size(), sim.now()};
}

TEST(Recording, SizeOnARealClock) {
  const Size menu = recordedOnRealClock("", 120);
  // A race driven at full speed round the obstacles, then the finish screens, again and again.
  std::string racing;
  for (int lap = 0; lap < 4; ++lap) {
    const double t0 = 6 + lap * 40.0;
    racing += std::to_string(t0) + " n\n" + std::to_string(t0 + 3.6) + " hold up 30\n";
  }
  const Size race = recordedOnRealClock(racing, 160);
  std::printf("menu %.0f bytes/min, race %.0f bytes/min\n", menu.perMinute(), race.perMinute());
}

}  // namespace
}  // namespace gs
