// gravelsprint-sim: the whole game from start-up on the simulated host, with scripted keys or a
// recorded session, far faster than real time. Our debugging tool and our record: a key script
// or a recording in; a trace, the pictures, a GIF and a recording out.

#include <csignal>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "platform/keyboard.h"
#include "programs/gravelsprint-sim/gif_clip.h"
#include "programs/gravelsprint-sim/sim_keys.h"
#include "programs/gravelsprint-sim/sim_options.h"
#include "programs/gravelsprint-sim/sim_outputs.h"
#include "programs/gravelsprint-sim/sim_recorder.h"
#include "programs/shared/file_names.h"
#include "programs/shared/output_files.h"
#include "programs/shared/signal_watch.h"
#include "session/recording_file.h"
#include "session/run_session.h"

namespace {

constexpr int kBadInput = gs::cli::kExitBadUsage;
constexpr int kRunFailed = gs::cli::kExitFailed;
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

int fail(int status, const std::string& message) {
  std::cerr << "gravelsprint-sim: " << message << '\n';
  return status;
}

std::string oneLine(const std::string& s) {
  return gs::printable(s, 300);
}

const auto named = [](const std::string& path) { return gs::shownName(path); };

// What the run reads, read whole before anything is written.
struct Inputs {
  std::vector<gs::cli::FileOption> files;
  std::vector<gs::KeyEvent> keys;
  std::optional<gs::RecordingReader> recording;
};

std::optional<int> readKeys(const std::string& path, Inputs& in) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(kBadInput, "cannot read the keys file " + named(path));
  gs::KeyScript script = gs::parseKeyScript(file);
  if (file.bad()) return fail(kBadInput, "cannot read the keys file " + named(path));
  if (script.badLine != 0)
    return fail(kBadInput, "keys file " + named(path) + ", line " + std::to_string(script.badLine) +
                               " \"" + gs::printable(script.badText) + "\": " + script.error);
  in.keys = std::move(script.keys);
  return std::nullopt;
}

std::optional<int> readInputs(const CLI::App& app, const gs::SimOptions& o, Inputs& in) {
  const bool keysGiven = app.get_option("--keys")->count() > 0;
  const bool replayGiven = app.get_option("--replay")->count() > 0;
  if (keysGiven) in.files.push_back({"--keys", o.keysPath});
  if (replayGiven) in.files.push_back({"--replay", o.replayPath});
  // No output may overwrite an input or another output.
  const std::vector<gs::cli::FileOption> outputs = {{"--trace", o.tracePath},
                                                    {"--gif", o.gifPath},
                                                    {"--record", o.recordPath},
                                                    {"--frames", o.framesDir}};
  if (const auto clash = gs::cli::overwrittenFile(in.files, outputs, named))
    return fail(kBadInput, *clash);
  if (keysGiven)
    if (const auto refused = readKeys(o.keysPath, in)) return refused;
  if (replayGiven) {
    std::string error;
    in.recording = gs::openRecordingFile(o.replayPath, error);
    if (!in.recording) return fail(kBadInput, oneLine(error));
  }
  return std::nullopt;
}

// The outputs of one run, staged until it succeeds; whatever way the run ends before that
// (a bad file found late, an exception, a signal), what it made goes again.
struct Outputs {
  explicit Outputs(gs::PartialFiles& partial) : trace(&partial), gif(&partial), record(&partial) {}
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;
  ~Outputs() {
    if (!kept) discard();
  }

  void discard() {
    trace.discard();
    gif.discard();
    record.discard();
    if (framesPrepared) frames.discard(lastFrame, every);
    framesPrepared = false;
  }

  gs::StagedFile trace;
  gs::StagedFile gif;
  gs::StagedFile record;
  gs::FramesFolder frames;
  bool framesPrepared = false;
  bool kept = false;
  int lastFrame = 0;  // the last picture the run wrote
  int every = 1;
};

// Every output is made before the run, so a run that cannot keep its results does not start.
std::optional<int> makeOutputs(const gs::SimOptions& o, const Inputs& in, Outputs& out) {
  out.every = o.framesEvery;
  std::string error;
  if (!o.tracePath.empty() && !out.trace.begin(o.tracePath, error))
    return fail(kBadInput, "cannot write the trace file " + named(o.tracePath) + ": " + error);
  if (!o.gifPath.empty() && !out.gif.begin(o.gifPath, error))
    return fail(kBadInput, "cannot write the GIF " + named(o.gifPath) + ": " + error);
  if (!o.recordPath.empty() && !out.record.begin(o.recordPath, error))
    return fail(kBadInput, "cannot write the recording " + named(o.recordPath) + ": " + error);
  if (!o.framesDir.empty()) {
    std::vector<std::string> others = {o.tracePath, o.gifPath, o.recordPath};
    for (const auto& f : in.files) others.push_back(f.path);
    if (!out.frames.prepare(o.framesDir, o.framesEvery, others, error))
      return fail(kBadInput, "cannot write pictures into " + named(o.framesDir) + ": " + error);
    out.framesPrepared = true;
  }
  return std::nullopt;
}

// The streams the run writes through, open on the staged files.
struct Streams {
  // A long run writes gigabytes of trace: in large pieces, far fewer calls into the system.
  std::vector<char> traceBuffer = std::vector<char>(std::size_t{1} << 20U);
  std::ofstream trace;
  gs::GifClip clip;
  gs::FileSink record;

  std::optional<int> open(const gs::SimOptions& o, const Outputs& out) {
    trace.rdbuf()->pubsetbuf(traceBuffer.data(), static_cast<std::streamsize>(traceBuffer.size()));
    std::string error;
    if (!o.tracePath.empty()) {
      trace.open(out.trace.writePath(), std::ios::binary | std::ios::trunc);
      if (!trace) return fail(kBadInput, "cannot write the trace file " + named(o.tracePath));
    }
    const gs::GifClipOptions gifOptions{o.gifScale, o.gifFrom, o.gifTo};
    if (!o.gifPath.empty() && !clip.open(out.gif.writePath(), gifOptions, error))
      return fail(kBadInput, "cannot write the GIF " + named(o.gifPath) + ": " + error);
    if (!o.recordPath.empty() && !record.open(out.record.writePath(), error))
      return fail(kBadInput, "cannot write the recording " + named(o.recordPath) + ": " + error);
    return std::nullopt;
  }
};

// After the session: every output finished and put in place, or none of them.
int keepOutputs(const gs::SimOptions& o, const gs::SessionOutcome& outcome,
                const gs::SimRecorder& recorder, const std::optional<gs::GifTap>& tap,
                Streams& streams, Outputs& out) {
  out.lastFrame = recorder.lastFrame();
  const auto failed = [&](int status, const std::string& message) {
    out.discard();
    return fail(status, message);
  };
  if (outcome.end == gs::SessionEnd::ReplayRefused) return failed(kBadInput, outcome.message);
  if (!recorder.failure().empty()) return failed(kRunFailed, recorder.failure());
  std::string error;
  if (!o.tracePath.empty()) {
    streams.trace.close();
    if (!streams.trace)
      return failed(kRunFailed, "writing the trace file " + named(o.tracePath) + " failed");
  }
  if (!o.gifPath.empty() && !streams.clip.finish(tap->lastClock(), error))
    return failed(kRunFailed, "writing the GIF " + named(o.gifPath) + " failed: " + error);
  if (!o.recordPath.empty() &&
      (!streams.record.close() || outcome.end == gs::SessionEnd::RecordingFailed))
    return failed(kRunFailed, gs::recordingNotWritten(named(o.recordPath)));
  for (gs::StagedFile* f : {&out.trace, &out.gif, &out.record})
    if (!f->commit(error))
      return failed(kRunFailed, "cannot put " + named(f->path()) + " in place: " + error);
  out.kept = true;
  if (!outcome.message.empty()) fail(0, outcome.message);
  return 0;
}

int run(int argc, char** argv, gs::PartialFiles& partial) {
  gs::SimOptions o;
  CLI::App app;
  gs::addSimOptions(app, o);
  if (const auto status = gs::cli::parse(app, gs::simManual(), argc, argv, std::cout, std::cerr))
    return *status;
  Inputs in;
  if (const auto refused = readInputs(app, o, in)) return *refused;
  Outputs out(partial);
  if (const auto refused = makeOutputs(o, in, out)) return *refused;
  Streams streams;
  if (const auto refused = streams.open(o, out)) return *refused;

  // Said once the command line has passed, so that a refused one stays one line.
  if (in.recording)
    if (const auto note = gs::otherGameVersion(in.recording->header()))
      fail(0, named(o.replayPath) + " " + *note);

  const bool replaying = in.recording.has_value();
  gs::SimHost sim(replaying ? 0.0 : o.startTimeSeconds, replaying ? kNoEnd : o.untilSeconds);
  sim.keepTones(false);
  sim.addKeyEvents(std::move(in.keys));
  gs::SimRecorder recorder(sim, gs::RecorderOptions{o.tracePath.empty() ? nullptr : &streams.trace,
                                                    o.framesDir, o.framesEvery, true});
  std::optional<gs::GifTap> tap;
  gs::SessionPlan plan;
  if (replaying) {
    plan.replay = &*in.recording;
    plan.replayName = named(o.replayPath);
    if (app.get_option("--until")->count() > 0) plan.replayOptions.until = o.untilSeconds;
  }
  if (!o.recordPath.empty()) {
    plan.record = &streams.record;
    // Told at once; the run then ends as a failed one, its outputs unkept.
    plan.recordingStopped = [&](const gs::RecordingWriter& w) {
      fail(0, "the recording " + named(o.recordPath) + " " +
                  gs::recordingStoppedNote(w, streams.record));
    };
  }
  // The option's check has read it already.
  plan.keyRepeat = gs::parseKeyRepeat(o.keyRepeat).value_or(gs::KeyRepeat{});
  // The player's own keys turn the script's into what the game gets, before any recording.
  gs::KeyMap keyMap;
  for (const std::string& m : o.keyMaps) keyMap.add(*gs::parseKeyMapping(m));
  plan.keyMap = &keyMap;
  plan.serviceWatcher = &recorder;
  plan.gameWatcher = &recorder;
  if (!o.gifPath.empty())
    plan.nearestGame = [&](gs::Host& top) -> gs::Host& { return tap.emplace(top, streams.clip); };
  const gs::SessionOutcome outcome = gs::runSession(sim, plan);
  recorder.flush();
  return keepOutputs(o, outcome, recorder, tap, streams, out);
}

}  // namespace

int main(int argc, char** argv) {
  gs::openStandardDescriptors();
  // Ended from outside (Ctrl+C, a kill, a hang-up), the run takes its temporary files with it;
  // a reader that went away (SIGPIPE) makes the write fail, and the run ends as a failed one.
  gs::PartialFiles partial;
  const gs::SignalWatch watch({SIGINT, SIGTERM, SIGHUP, SIGPIPE}, [&](int signal) {
    partial.removeAll();
    gs::endBySignal(signal);
  });
  try {
    return run(argc, argv, partial);
  } catch (const std::exception& e) {
    return fail(kRunFailed, oneLine(e.what()));
  }
}
