// Recording a session and replaying it: the replay is the session again, value for value; the
// reader refuses damaged files with a clear reason; a killed session's file replays up to where
// it ends.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/crc32.h"
#include "hosts/sim/sim_host.h"
#include "platform/forwarding_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "race/race_state.h"
#include "session/recording.h"
#include "session/recording_file.h"
#include "session/recording_hosts.h"
#include "session/run_session.h"
#include "tests/key_script_rig.h"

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
  return recordingHeader(repeat);
}

// The script played on the simulated host (with the trace written or not), recorded.
Session recordScript(const std::string& script, double until, StringSink& sink,
                     const KeyRepeat& repeat = {}, bool traced = true, double timeOfDay = 3723.5) {
  SimHost sim(timeOfDay, until);
  sim.addKeyEvents(rig::scriptEvents(script));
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
  std::optional<std::string> note;  // where a cut-off file ends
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
  r.note = host.cutOffNote();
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
    const auto reader = RecordingReader::open(bytes.substr(0, n), error);
    if (reader && reader->ending() != RecordingReader::Ending::CutInsideBlock) starts.push_back(n);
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
  sim.addKeyEvents(rig::scriptEvents("6 g\n"));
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
      {"a byte changed in the middle", flip(middle + 4), "is corrupt (block"},
      {"a byte changed in the middle, and cut short", flip(middle + 4).substr(0, good.size() - 3),
       "is corrupt (block"},
      {"format version 2, cut short",
       withBlocks(headerBytes({2, here, "pc"})).substr(0, middle + 5),
       "is a recording of format version 2; this build reads version 1"},
      {"garbage after the header", good.substr(0, header) + std::string(40, '\xff'),
       "is corrupt at byte"},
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

TEST(Recording, ACopyCutInsideABlockReplaysItsWholeBlocks) {
  // A partial download, a full disk, a copy cut short: what the whole blocks hold replays,
  // exactly as the file cut at the last of them does, and the note says where the file ends.
  StringSink sink;
  recordScript(kScript, 40, sink);
  const std::string& good = sink.bytes();
  const std::vector<std::size_t> ends = blockStarts(good);
  ASSERT_GT(ends.size(), 40U);
  struct Case {
    std::size_t block;  // the block the cut is inside, counted from 0
    std::size_t into;   // bytes of it that are left
  };
  const std::size_t last = ends.size() - 2;
  for (const Case c : {Case{0, 3}, Case{17, 1}, Case{17, 5}, Case{last, 1},
                       Case{last, ends[last + 1] - ends[last] - 1}}) {
    const std::string at = "block " + std::to_string(c.block) + " +" + std::to_string(c.into);
    RecordingReader cut = openOk(good.substr(0, ends[c.block] + c.into));
    EXPECT_EQ(cut.ending(), RecordingReader::Ending::CutInsideBlock) << at;
    EXPECT_EQ(cut.blocks(), c.block) << at;
    EXPECT_EQ(cut.size(), ends[c.block]) << at;
    RecordingReader whole = openOk(good.substr(0, ends[c.block]));
    const Replayed fromCut = replay(cut);
    const Replayed fromWhole = replay(whole);
    EXPECT_EQ(fromCut.failure, "") << at;
    EXPECT_EQ(fromCut.ranOut, fromWhole.ranOut) << at;
    EXPECT_EQ(fromCut.run.trace, fromWhole.run.trace) << at;
    EXPECT_EQ(fromCut.run.shown, fromWhole.run.shown) << at;
    // Told even where the game ends in the whole blocks (a cut in the end mark's block).
    EXPECT_EQ(fromCut.note, cutOffNote(cut)) << at;
    const std::string seconds = cutOffNote(whole).substr(cutOffNote(whole).rfind("the "));
    EXPECT_EQ(cutOffNote(cut), "ends where its session was cut off, " + std::to_string(c.into) +
                                   " bytes into block " + std::to_string(c.block) + " at byte " +
                                   std::to_string(ends[c.block]) +
                                   ", which is left out; replayed " + seconds)
        << at;
  }
  RecordingReader killed = openOk(good.substr(0, ends[20]));
  replay(killed);
  EXPECT_EQ(cutOffNote(killed).rfind("ends where its session was cut off, after block 19 at byte " +
                                         std::to_string(ends[20]) + "; replayed the ",
                                     0),
            0U)
      << cutOffNote(killed);
}

TEST(Recording, TheLoaderRefusesFromTheFirstBadBytesOn) {
  // Read in steps, a file is refused at the step that shows it is none, and nothing more is
  // taken: /dev/zero or a sparse file at its first step, damage in the middle at its block.
  const std::string good = recorded();
  const std::vector<std::size_t> ends = blockStarts(good);
  struct Case {
    const char* what;
    std::string before;  // taken
    std::string bad;     // refused
    std::string error;
  };
  std::string damaged = good.substr(ends[5], ends[6] - ends[5]);
  damaged[damaged.size() / 2] ^= 0x20;
  const std::vector<Case> cases = {
      {"zeros", "", std::string(64 * 1024, '\0'), "is not a GRAVELSPRINT recording"},
      {"zeros after the magic's start", good.substr(0, 3), std::string(10, '\0'),
       "is not a GRAVELSPRINT recording"},
      {"a damaged block", good.substr(0, ends[5]), damaged, "is corrupt (block 5 at byte"},
      {"data after the end mark", good, good.substr(ends[1], 3), "has data after its end mark"},
  };
  for (const Case& c : cases) {
    RecordingLoader loader;
    EXPECT_TRUE(loader.add(c.before)) << c.what << ": " << loader.error();
    EXPECT_FALSE(loader.add(c.bad)) << c.what;
    EXPECT_FALSE(loader.add(good)) << c.what;
    std::string error;
    EXPECT_FALSE(loader.finish(error)) << c.what;
    EXPECT_EQ(error.rfind(c.error, 0), 0U) << c.what << ": " << error;
  }
  // Good bytes in steps of any size come to the same reader as all at once.
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    RecordingLoader loader;
    for (std::size_t at = 0; at < good.size(); at += step)
      ASSERT_TRUE(loader.add(std::string_view(good).substr(at, step))) << loader.error();
    std::string error;
    auto reader = loader.finish(error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->ending(), RecordingReader::Ending::Finished);
    EXPECT_EQ(reader->blocks(), ends.size() - 1);
  }
}

// A folder of its own for the files a test makes, gone afterwards.
class RecordingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string("gs-recording-") + info->name() + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

TEST_F(RecordingFiles, WhatIsNotARegularFileIsRefusedBeforeItIsRead) {
  // A FIFO with no writer, a device that never ends, a file of 300 MiB of holes: refused at
  // once (the FIFO is opened without waiting for a writer; a hang fails the test by its time
  // limit).
  const std::string fifo = path("fifo.rec");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string huge = path("huge.rec");
  const std::string sparse = path("sparse.rec");
  ASSERT_EQ(truncate((std::ofstream(huge), huge).c_str(), off_t{300} << 20U), 0);
  ASSERT_EQ(truncate((std::ofstream(sparse), sparse).c_str(), off_t{100} << 20U), 0);
  const std::string good = path("good.rec");
  std::ofstream(good, std::ios::binary) << recorded();
  struct Case {
    std::string path;
    std::string error;  // after the path and a space
  };
  const std::vector<Case> cases = {
      {fifo, "is not a regular file, not a recording"},
      {"/dev/zero", "is not a regular file, not a recording"},
      {path(""), "is a directory, not a recording"},
      {huge, "is too large to be a recording (over 256 MiB)"},
      {sparse, "is not a GRAVELSPRINT recording"},
      {path("none.rec"), "cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(openRecordingFile(c.path, error)) << c.path;
    EXPECT_EQ(error, c.path + " " + c.error);
  }
  std::string error;
  const auto reader = openRecordingFile(good, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->ending(), RecordingReader::Ending::Finished);
}

// Takes bytes until it is full, as a disk does: the write that does not fit leaves what fits.
class FullSink final : public ByteSink {
 public:
  explicit FullSink(std::size_t room) : room_(room) {}
  bool write(std::span<const std::uint8_t> bytes) override {
    const std::size_t n = std::min(bytes.size(), room_ - bytes_.size());
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), n);
    return n == bytes.size();
  }
  bool cutBack(std::uint64_t size) override {
    bytes_.resize(static_cast<std::size_t>(size));
    return true;
  }
  std::string bytes_;

 private:
  std::size_t room_;
};

// The script played and recorded into sink, counting the writer's calls that it stopped.
struct StoppedRun {
  Session run;
  int stops = 0;
  std::uint64_t written = 0;
  bool cutBack = false;
  std::string note;  // the line's words, for a file
};

StoppedRun recordUntilFull(ByteSink& sink, const FileSink* file = nullptr) {
  SimHost sim(3723.5, 40);
  sim.addKeyEvents(rig::scriptEvents(kScript));
  StoppedRun r;
  RecordingWriter writer(sink, headerFor({}), [&](const RecordingWriter& w) {
    ++r.stops;
    r.written = w.bytesWritten();
    r.cutBack = w.cutBack();
    if (file != nullptr) r.note = recordingStoppedNote(w, *file);
  });
  RecordingHost recording(sim, writer);
  std::ostringstream trace;
  SimRecorder recorder(sim, RecorderOptions{&trace, "", 1});
  Services dos(recording, recorder, KeyRepeat{});
  gameFlow(dos, recorder);
  writer.finish();
  r.run.trace = trace.str();
  r.run.ended = sim.programHasEnded();
  EXPECT_FALSE(writer.ok());
  return r;
}

TEST(Recording, AFullDiskStopsTheRecordingAtItsLastWholeBlockAndTheGamePlaysOn) {
  StringSink whole;
  const Session live = recordScript(kScript, 40, whole);
  const std::vector<std::size_t> ends = blockStarts(whole.bytes());
  for (const std::size_t room :
       {std::size_t{5}, ends.front() + 2, ends[30] + 9, whole.bytes().size() - 1}) {
    FullSink sink(room);
    const StoppedRun r = recordUntilFull(sink);
    EXPECT_EQ(r.stops, 1) << room;
    EXPECT_TRUE(r.cutBack) << room;
    EXPECT_TRUE(r.run.ended) << room;
    EXPECT_EQ(r.run.trace, live.trace) << room;
    // What is kept is the recording up to its last whole block, which replays.
    const auto after = std::upper_bound(ends.begin(), ends.end(), room);
    const std::size_t kept = after == ends.begin() ? 0 : *(after - 1);
    ASSERT_EQ(sink.bytes_, whole.bytes().substr(0, kept)) << room;
    EXPECT_EQ(r.written, sink.bytes_.size()) << room;
    if (room < ends.front()) continue;
    RecordingReader reader = openOk(sink.bytes_);
    EXPECT_EQ(reader.ending(), RecordingReader::Ending::CutOff) << room;
    EXPECT_EQ(replay(reader).failure, "") << room;
  }
}

TEST_F(RecordingFiles, AFileThatCannotGrowKeepsItsWholeBlocks) {
  // A real file that may not grow past 6000 bytes, as on a full disk: the write that fails is
  // taken back out of the file, which replays to there.
  const std::string file = path("full.rec");
  FileSink sink;
  std::string error;
  ASSERT_TRUE(sink.open(file, error)) << error;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 6000;
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const StoppedRun r = recordUntilFull(sink, &sink);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldSignal);
  sink.close();
  EXPECT_EQ(r.stops, 1);
  EXPECT_TRUE(r.cutBack);
  EXPECT_EQ(sink.failure(), std::strerror(EFBIG));
  EXPECT_EQ(std::filesystem::file_size(file), r.written);
  EXPECT_GT(r.written, 3000U);
  auto reader = openRecordingFile(file, error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->ending(), RecordingReader::Ending::CutOff);
  const Replayed again = replay(*reader);
  EXPECT_EQ(again.failure, "");
  EXPECT_TRUE(again.ranOut);
  // The replay is the session up to where the file ends; its last event may be cut short.
  const std::string& t = again.run.trace;
  ASSERT_GT(t.size(), 2U);
  const std::size_t lastLine = t.rfind('\n', t.size() - 2) + 1;
  EXPECT_GT(lastLine, 1000U);
  EXPECT_EQ(r.run.trace.compare(0, lastLine, t, 0, lastLine), 0);
  EXPECT_EQ(r.note,
            "could not be written on (File too large): it keeps the session up to there, and the "
            "game goes on without recording");
}

TEST(Recording, ASessionStartedInALeapSecondReplays) {
  // 23:59:60 as the system's local time gives it: the game takes it, so the replay must.
  for (const double timeOfDay : {86400.0016, 86400.999, 0.0, 86399.5}) {
    StringSink sink;
    const Session live = recordScript("6 n\n9.6 up x8 0.03\n", 14, sink, {}, true, timeOfDay);
    RecordingReader reader = openOk(sink.bytes());
    const Replayed again = replay(reader);
    EXPECT_EQ(again.failure, "") << timeOfDay;
    EXPECT_EQ(again.run.trace, live.trace) << timeOfDay;
  }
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
  sim.addKeyEvents(rig::scriptEvents(script));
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
