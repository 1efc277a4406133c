// gravelsprint-sim: the whole game from start-up on the simulated host, with scripted keys or a
// recorded session, far faster than real time. Our debugging tool and our record: a key script
// or a recording in; a trace, the pictures, a GIF and a recording out.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/game_flow.h"
#include "hosts/sim/sim_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "programs/gravelsprint-sim/gif_clip.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_options.h"
#include "programs/gravelsprint-sim/sim_outputs.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "programs/shared/file_names.h"
#include "race/race_state.h"
#include "session/recording_file.h"
#include "session/recording_hosts.h"

namespace {

constexpr int kBadInput = gs::cli::kExitBadUsage;
constexpr int kRunFailed = gs::cli::kExitFailed;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

int fail(int status, const std::string& message) {
  std::cerr << "gravelsprint-sim: " << message << '\n';
  return status;
}

std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return gs::printable(s, 300);
}

// A file name as messages show it.
std::string named(const std::string& path) {
  return gs::printable(path, 200);
}

// An input named on the command line must be a file: "" and a folder are mistakes.
std::optional<std::string> checkInput(std::string_view option, const std::string& path) {
  if (path.empty()) return std::string(option) + " needs a file name";
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    return std::string(option) + " names a folder, " + named(path) + ", not a file";
  return std::nullopt;
}

// The outputs of one run, staged until it succeeds; whatever way the run ends before that
// (a bad file found late, an exception), what it made goes again.
struct Outputs {
  gs::StagedFile trace;
  gs::StagedFile gif;
  gs::StagedFile record;
  gs::FramesFolder frames;
  bool framesPrepared = false;
  bool kept = false;
  int copies = 0;  // pictures the run may have written
  int every = 1;

  Outputs() = default;
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;
  ~Outputs() {
    if (!kept) discard();
  }

  void discard() {
    trace.discard();
    gif.discard();
    record.discard();
    if (framesPrepared) frames.discard(copies, every);
    framesPrepared = false;
  }
};

int run(int argc, char** argv) {
  gs::SimOptions o;
  CLI::App app;
  gs::addSimOptions(app, o);
  if (const auto status = gs::cli::parse(app, gs::simManual(), argc, argv, std::cout, std::cerr))
    return *status;
  const bool keysGiven = app.get_option("--keys")->count() > 0;
  const bool replayGiven = app.get_option("--replay")->count() > 0;
  const bool untilGiven = app.get_option("--until")->count() > 0;
  gs::GifClipOptions gifOptions{o.gifScale, o.gifFrom, o.gifTo};

  if (!std::isfinite(o.startTimeSeconds) || o.startTimeSeconds < 0.0 ||
      o.startTimeSeconds >= kSecondsPerDay)
    return fail(kBadInput, "--start-time must be from 0 to below 86400 seconds");
  if (!std::isfinite(o.untilSeconds) || o.untilSeconds < 0.0)
    return fail(kBadInput, "--until must be a time of 0 seconds or more");
  if (o.framesEvery < 1) return fail(kBadInput, "--frames-every must be 1 or more");
  if (o.gifScale < 1 || o.gifScale > gs::GifClip::kMaxScale)
    return fail(kBadInput, "--gif-scale must be from 1 to 8");
  if (!(o.gifFrom >= 0.0) || std::isinf(o.gifFrom) || !(o.gifTo > o.gifFrom))
    return fail(kBadInput, "--from and --to must be times with --from below --to");
  auto repeat = gs::parseKeyRepeat(o.keyRepeat);
  if (!repeat)
    return fail(
        kBadInput,
        "--key-repeat: " + gs::cli::keyRepeatProblem(gs::printable(o.keyRepeat)) + " (see --help)");

  // The inputs: read whole before anything is written.
  std::vector<gs::cli::FileOption> inputs;
  if (keysGiven) inputs.push_back({"--keys", o.keysPath});
  if (replayGiven) inputs.push_back({"--replay", o.replayPath});
  for (const auto& [option, path] : inputs)
    if (const auto problem = checkInput(option, path)) return fail(kBadInput, *problem);

  // No output may overwrite an input or another output.
  const std::vector<gs::cli::FileOption> outputs = {{"--trace", o.tracePath},
                                                    {"--gif", o.gifPath},
                                                    {"--record", o.recordPath},
                                                    {"--frames", o.framesDir}};
  if (const auto clash = gs::cli::overwrittenFile(inputs, outputs, named))
    return fail(kBadInput, *clash);

  std::vector<gs::KeyEvent> keyEvents;
  if (keysGiven) {
    std::ifstream in(o.keysPath, std::ios::binary);
    if (!in) return fail(kBadInput, "cannot read the keys file " + named(o.keysPath));
    gs::KeyScript script = gs::parseKeyScript(in);
    if (in.bad()) return fail(kBadInput, "cannot read the keys file " + named(o.keysPath));
    if (script.badLine != 0)
      return fail(kBadInput, "keys file " + named(o.keysPath) + ", line " +
                                 std::to_string(script.badLine) + " \"" +
                                 gs::printable(script.badText) + "\": " + script.error);
    keyEvents = std::move(script.keys);
  }
  std::optional<gs::RecordingReader> recording;
  if (replayGiven) {
    std::string error;
    recording = gs::openRecordingFile(o.replayPath, error);
    if (!recording) return fail(kBadInput, oneLine(error));
    repeat = gs::parseKeyRepeat(recording->header().keyRepeat);
  }

  // Every output is made before the run, so a run that cannot keep its results does not start.
  Outputs out;
  out.every = o.framesEvery;
  std::string error;
  if (!o.tracePath.empty() && !out.trace.begin(o.tracePath, error))
    return fail(kBadInput, "cannot write the trace file " + named(o.tracePath) + ": " + error);
  if (!o.gifPath.empty() && !out.gif.begin(o.gifPath, error))
    return fail(kBadInput, "cannot write the GIF " + named(o.gifPath) + ": " + error);
  if (!o.recordPath.empty() && !out.record.begin(o.recordPath, error))
    return fail(kBadInput, "cannot write the recording " + named(o.recordPath) + ": " + error);
  if (!o.framesDir.empty()) {
    if (!out.frames.prepare(o.framesDir, error))
      return fail(kBadInput, "cannot write pictures into " + named(o.framesDir) + ": " + error);
    out.framesPrepared = true;
  }

  // A long run writes gigabytes of trace: in large pieces, far fewer calls into the system.
  std::vector<char> traceBuffer(std::size_t{1} << 20U);
  std::ofstream trace;
  trace.rdbuf()->pubsetbuf(traceBuffer.data(), static_cast<std::streamsize>(traceBuffer.size()));
  if (!o.tracePath.empty()) {
    trace.open(out.trace.writePath(), std::ios::binary | std::ios::trunc);
    if (!trace) return fail(kBadInput, "cannot write the trace file " + named(o.tracePath));
  }
  gs::GifClip clip;
  if (!o.gifPath.empty() && !clip.open(out.gif.writePath(), gifOptions, error))
    return fail(kBadInput, "cannot write the GIF " + named(o.gifPath) + ": " + error);
  gs::FileSink recordSink;
  if (!o.recordPath.empty() && !recordSink.open(out.record.writePath(), error))
    return fail(kBadInput, "cannot write the recording " + named(o.recordPath) + ": " + error);

  // Said once the command line has passed, so that a refused one stays one line.
  if (recording)
    if (const auto note = gs::otherGameVersion(recording->header()))
      std::cerr << "gravelsprint-sim: " << named(o.replayPath) << ' ' << *note << '\n';

  // The hosts, from the outside in: the simulated machine; a replay in front of it; a recorder;
  // the GIF's tap nearest the game.
  const bool replaying = recording.has_value();
  gs::SimHost sim(replaying ? 0.0 : o.startTimeSeconds, replaying ? kNoEnd : o.untilSeconds);
  sim.keepTones(false);
  sim.addKeyEvents(std::move(keyEvents));
  gs::Host* host = &sim;
  std::optional<gs::ReplayHost> replayHost;
  if (replaying) {
    gs::ReplayOptions replayOptions;
    if (untilGiven) replayOptions.until = o.untilSeconds;
    replayHost.emplace(*recording, sim, replayOptions);
    host = &*replayHost;
  }
  std::optional<gs::RecordingWriter> writer;
  std::optional<gs::RecordingHost> recordingHost;
  if (!o.recordPath.empty()) {
    writer.emplace(recordSink,
                   gs::RecordingHeader{gs::kRecordingFormatVersion, std::string(gs::gameVersion()),
                                       gs::keyRepeatName(*repeat)},
                   [&](const gs::RecordingWriter& w) {
                     std::cerr << "gravelsprint-sim: the recording " << named(o.recordPath) << ' '
                               << gs::recordingStoppedNote(w, recordSink) << '\n';
                   });
    recordingHost.emplace(*host, *writer);
    host = &*recordingHost;
  }
  std::optional<gs::GifTap> tap;
  if (!o.gifPath.empty()) {
    tap.emplace(*host, clip);
    host = &*tap;
  }

  gs::SimRecorder recorder(sim, gs::RecorderOptions{o.tracePath.empty() ? nullptr : &trace,
                                                    o.framesDir, o.framesEvery, true});
  gs::Services dos(*host, recorder, *repeat);
  gs::gameFlow(dos, recorder);
  recorder.flush();
  if (writer) writer->finish();
  out.copies = dos.copies();

  const auto failed = [&](int status, const std::string& message) {
    out.discard();
    return fail(status, message);
  };
  if (replaying && !recording->failure().empty())
    return failed(kBadInput, named(o.replayPath) + " " + recording->failure());
  if (replaying && !replayHost->stopped() && !replayHost->ranOut() && !recording->exhausted())
    return failed(kBadInput, named(o.replayPath) +
                                 " does not follow the game: the game ended before the recording");
  if (!recorder.failure().empty()) return failed(kRunFailed, recorder.failure());
  if (!o.tracePath.empty()) {
    trace.close();
    if (!trace)
      return failed(kRunFailed, "writing the trace file " + named(o.tracePath) + " failed");
  }
  if (!o.gifPath.empty() && !clip.finish(tap->lastClock(), error))
    return failed(kRunFailed, "writing the GIF " + named(o.gifPath) + " failed: " + error);
  if (!o.recordPath.empty() && (!writer->ok() || !recordSink.close()))
    return failed(kRunFailed, "writing the recording " + named(o.recordPath) + " failed");
  for (gs::StagedFile* f : {&out.trace, &out.gif, &out.record})
    if (!f->commit(error))
      return failed(kRunFailed, "cannot put " + named(f->path()) + " in place: " + error);
  out.kept = true;

  if (replaying)
    if (const auto note = replayHost->cutOffNote())
      std::cerr << "gravelsprint-sim: " << named(o.replayPath) << ' ' << *note << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    return fail(kRunFailed, oneLine(e.what()));
  }
}
