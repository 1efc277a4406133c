// Recording a session and replaying it: the replay is the session again, value for value; the
// reader refuses damaged files with a clear reason; a killed session's file replays up to where
// it ends.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "platform/crc32.h"
#include "platform/keyboard.h"
#include "platform/record/recording.h"
#include "platform/record/recording_hosts.h"
#include "platform/sim/sim_host.h"
#include "tools/sim_keys.h"
#include "tools/sim_trace.h"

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
class ShownLog final : public Host {
 public:
  ShownLog(Host& inner, std::vector<std::uint32_t>& shown) : inner_(inner), shown_(shown) {}
  double now() override { return inner_.now(); }
  double timeOfDayAtStart() override { return inner_.timeOfDayAtStart(); }
  void waitUntil(double t, bool endOnKey) override { inner_.waitUntil(t, endOnKey); }
  bool takeKeyEvent(KeyEvent& out) override { return inner_.takeKeyEvent(out); }
  void present(const Page& visible, const Palette& palette) override {
    std::uint32_t c = crc32(visible.data(), visible.size());
    c = crc32(c, reinterpret_cast<const std::uint8_t*>(palette.data()), sizeof palette);
    shown_.push_back(c);
    inner_.present(visible, palette);
  }
  void startTone(float freqHz, double startTime, double durationSeconds) override {
    inner_.startTone(freqHz, startTime, durationSeconds);
  }
  bool quitRequested() override { return inner_.quitRequested(); }
  void programEnded() override { inner_.programEnded(); }

 private:
  Host& inner_;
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

}  // namespace
}  // namespace gs
