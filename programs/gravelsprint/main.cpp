// GRAVELSPRINT on the real machine.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/key_map.h"
#include "hostkit/picture_png.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/keyboard.h"
#include "programs/gravelsprint/game_options.h"
#include "programs/gravelsprint/game_settings.h"
#include "programs/shared/file_names.h"
#include "programs/shared/output_files.h"
#include "programs/shared/picture_files.h"
#include "programs/shared/signal_watch.h"
#include "session/recording_file.h"
#include "session/run_session.h"
#include "session/trace.h"

namespace {

namespace cli = gs::cli;

int say(int status, const std::string& message) {
  std::fprintf(stderr, "gravelsprint: %s\n", message.c_str());
  return status;
}

gs::SdlHostSettings hostSettings(const gs::GameOptions& options) {
  gs::SdlHostSettings s;
  s.fullscreen = options.fullscreen;
  s.windowScale = options.scale;
  s.sound = !options.mute && options.volumePercent > 0;
  // Loudness goes by the square of the setting, so that equal steps sound about equally
  // large: 50 sounds about half as loud as 100.
  const float share = static_cast<float>(options.volumePercent) / 100.0F;
  s.loudness = share * share;
  s.pauseUnfocused = options.pauseUnfocused;
  // The options' checks have read them already.
  s.look.scaling = gs::parseScaling(options.scaling).value_or(gs::Scaling::Sharp);
  s.look.aspect = gs::parseAspect(options.aspect).value_or(gs::Aspect::FourByThree);
  return s;
}

// What the command line asks for, checked before the window: a file that cannot be written or
// read is a bad command line, found before anything opens, and nothing is made or emptied yet,
// so that a refused command line leaves every file as it was.
struct Request {
  gs::GameOptions options;
  std::optional<gs::RecordingReader> recording;
};

std::optional<int> checkFiles(Request& r) {
  const gs::GameOptions& o = r.options;
  const std::vector<cli::FileOption> inputs = {{"--replay", o.replayPath}};
  const std::vector<cli::FileOption> outputs = {{"--trace", o.tracePath},
                                                {"--record", o.recordPath}};
  if (const auto clash = cli::overwrittenFile(inputs, outputs, gs::shownName))
    return say(cli::kExitBadUsage, *clash + " (see --help)");
  if (!o.replayPath.empty()) {
    std::string error;
    r.recording = gs::openRecordingFile(o.replayPath, error);
    if (!r.recording) return say(cli::kExitBadUsage, gs::printable(error, 300));
  }
  std::string error;
  if (!o.tracePath.empty() && !gs::StagedFile::check(o.tracePath, error))
    return say(cli::kExitBadUsage,
               "cannot write the trace file " + gs::shownName(o.tracePath) + " (see --help)");
  if (!o.recordPath.empty() && !gs::StagedFile::check(o.recordPath, error))
    return say(cli::kExitBadUsage, "cannot write the recording " + gs::shownName(o.recordPath) +
                                       ": " + error + " (see --help)");
  return std::nullopt;
}

// The files of a session whose window is open: the trace (watched as it grows when its name is
// new; an older one is replaced only by a session that ended well) and the recording (written
// as the game goes, each half second of play at once, so a crash keeps what was played).
struct SessionFiles {
  gs::StagedFile traceFile;
  std::ofstream trace;
  gs::FileSink record;

  std::optional<int> open(const gs::GameOptions& o) {
    std::string error;
    if (!o.tracePath.empty()) {
      if (traceFile.begin(o.tracePath, error, true))
        trace.open(traceFile.writePath(), std::ios::binary | std::ios::trunc);
      if (!trace.is_open())
        return say(cli::kExitBadUsage,
                   "cannot write the trace file " + gs::shownName(o.tracePath) + " (see --help)");
    }
    if (!o.recordPath.empty() && !record.open(o.recordPath, error))
      return say(cli::kExitBadUsage, "cannot write the recording " + gs::shownName(o.recordPath) +
                                         ": " + error + " (see --help)");
    return std::nullopt;
  }

  // The trace put in place, unless the session is not to keep it.
  int close(const gs::GameOptions& o, bool keepTrace, int status) {
    if (o.tracePath.empty()) return status;
    trace.close();
    std::string error;
    if (!keepTrace) {
      traceFile.discard();
      return status;
    }
    if (!trace || !traceFile.commit(error)) {
      traceFile.discard();
      return say(cli::kExitFailed,
                 "writing the trace file " + gs::shownName(o.tracePath) + " failed");
    }
    return status;
  }
};

// The session in the open window, as the options ask: played (and recorded), or replayed.
int playSession(gs::SdlHost& host, Request& r, SessionFiles& files) {
  const gs::GameOptions& o = r.options;
  gs::TraceWriter trace(o.tracePath.empty() ? nullptr : &files.trace);
  gs::SessionPlan plan;
  // To be studied: a jump back plays the session again from its start, unseen up to the point
  // jumped to; the trace is of the first run only.
  std::optional<gs::RecordingReader> whole;
  gs::StudyState study;
  if (r.recording) {
    whole = *r.recording;
    plan.replay = &*r.recording;
    plan.replayName = gs::shownName(o.replayPath);
    plan.study = &study;
    plan.studyTold = [&host](const std::string& note) { host.setTitleNote(note); };
  }
  // The Pause key sits above the recording, so a replay pauses where the session did.
  plan.paused = [&host](bool paused) { host.showPaused(paused); };
  gs::KeyMap keyMap;
  for (const std::string& m : o.keyMaps) keyMap.add(*gs::parseKeyMapping(m));
  plan.keyMap = &keyMap;
  if (!o.recordPath.empty()) {
    plan.record = &files.record;
    // A full disk is told at once; the game plays on, and the file keeps its whole blocks.
    plan.recordingStopped = [&](const gs::RecordingWriter& w) {
      say(0, "the recording " + gs::shownName(o.recordPath) + " " +
                 gs::recordingStoppedNote(w, files.record));
    };
  }
  // The option's check has read it already.
  plan.keyRepeat = gs::parseKeyRepeat(o.keyRepeat).value_or(gs::KeyRepeat{});
  plan.serviceWatcher = &trace;
  plan.gameWatcher = &trace;
  gs::SessionOutcome outcome = gs::runSession(host, plan);
  while (outcome.restartAt && outcome.end == gs::SessionEnd::Ended) {
    *r.recording = *whole;
    plan.studyFrom = *outcome.restartAt;
    plan.serviceWatcher = nullptr;
    plan.gameWatcher = nullptr;
    outcome = gs::runSession(host, plan);
  }

  int status = cli::kExitOk;
  if (!outcome.message.empty())
    status = say(outcome.end == gs::SessionEnd::ReplayRefused ? cli::kExitBadUsage : status,
                 outcome.message);
  if (!o.recordPath.empty()) {
    const bool closed = files.record.close();
    // A write that failed during the session has been told already.
    if (outcome.end == gs::SessionEnd::RecordingFailed)
      status = cli::kExitFailed;
    else if (!closed)
      status = say(cli::kExitFailed, gs::recordingNotWritten(gs::shownName(o.recordPath)));
  }
  return files.close(o, outcome.end != gs::SessionEnd::ReplayRefused, status);
}

}  // namespace

int main(int argc, char** argv) {
  gs::openStandardDescriptors();
  Request r;
  const std::string settings =
      gs::defaultSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (const auto status =
          gs::parseGameCommandLine(r.options, argc, argv, settings, std::cout, std::cerr))
    return *status;
  if (const auto refused = checkFiles(r)) return *refused;

  // Said once the command line has passed, so that a refused one stays one line.
  if (r.recording)
    if (const auto note = gs::otherGameVersion(r.recording->header()))
      say(cli::kExitOk, gs::shownName(r.options.replayPath) + " " + *note);

  // Hanging up, a terminal's quit and a plain kill end the game as Ctrl+C and a closed window
  // do, between two of its steps, so the recording and the trace are whole. Watched before SDL
  // starts any thread of its own, so that none of them is handed these signals.
  std::atomic<bool> signalled = false;
  const gs::SignalWatch watch({SIGINT, SIGTERM, SIGHUP, SIGQUIT}, [&](int) {
    signalled = true;
    gs::SdlHost::askToQuit();
  });
  try {
    gs::SdlHost host(hostSettings(r.options));
    // The folder is looked up at the first picture: most sessions take none.
    std::optional<std::string> pictureFolder;
    host.setPictureTaker([&](const gs::Page& page, const gs::Palette& palette, int multiple) {
      if (!pictureFolder) pictureFolder = gs::picturesFolder(r.options.pictureDir);
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      std::string why;
      const auto saved =
          gs::savePictureFile(*pictureFolder, local, gs::picturePng(page, palette, multiple), why);
      if (saved)
        std::printf("gravelsprint: the picture is saved as %s\n", saved->c_str());
      else
        say(0, "cannot save the picture in " + *pictureFolder + ": " + why);
      std::fflush(stdout);
    });
    // A signal that came while the window was opening.
    if (signalled) gs::SdlHost::askToQuit();
    SessionFiles files;
    if (const auto refused = files.open(r.options)) return *refused;
    return playSession(host, r, files);
  } catch (const gs::SdlStartFailure& failure) {
    return say(failure.exitStatus, failure.message);
  }
}
