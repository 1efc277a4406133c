// GRAVELSPRINT on the real machine.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_flow.h"
#include "hostkit/key_map.h"
#include "hostkit/pause_host.h"
#include "hostkit/picture_png.h"
#include "hostkit/replay_study.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "programs/gravelsprint/game_options.h"
#include "programs/gravelsprint/game_settings.h"
#include "programs/shared/file_names.h"
#include "programs/shared/picture_files.h"
#include "race/race_state.h"
#include "session/recording_file.h"
#include "session/recording_hosts.h"
#include "session/trace.h"

namespace {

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

// The game on the window, as the options ask: played (and recorded), or replayed. Returns the
// exit status.
int play(gs::SdlHost& host, gs::TraceWriter& trace, const gs::GameOptions& options,
         const gs::KeyRepeat& keyRepeat, gs::FileSink& recordSink,
         std::optional<gs::RecordingReader>& recording) {
  // The Pause key sits above the recording, so a replay pauses where the session did.
  const auto showPaused = [&host](bool paused) { host.showPaused(paused); };
  if (recording) {
    // To be studied: a jump back plays the session again from its start, unseen up to the
    // point jumped to; the trace is of the first run only.
    const gs::RecordingReader whole = *recording;
    gs::StudyState state;
    gs::TraceWriter noTrace(nullptr);
    double showFrom = 0.0;
    bool ranOut = false;
    for (int run = 0;; ++run) {
      *recording = whole;
      gs::SilentOutlet silent;
      gs::ReplayHost replay(*recording, silent);
      gs::StudyHost study(replay, host, state, showFrom,
                          [&host](const std::string& note) { host.setTitleNote(note); });
      gs::PauseHost pause(study, showPaused);
      gs::TraceWriter& traced = run == 0 ? trace : noTrace;
      gs::Services dos(pause, traced, *gs::parseKeyRepeat(recording->header().keyRepeat));
      gs::gameFlow(dos, traced);
      ranOut = replay.ranOut();
      if (!study.restartAt() || !recording->failure().empty()) break;
      showFrom = *study.restartAt();
    }
    if (!recording->failure().empty()) {
      std::fprintf(stderr, "gravelsprint: %s %s\n", options.replayPath.c_str(),
                   recording->failure().c_str());
      return gs::cli::kExitBadUsage;
    }
    if (ranOut)
      std::fprintf(stderr,
                   "gravelsprint: %s ends where its session was cut off; replayed all it holds\n",
                   options.replayPath.c_str());
    return gs::cli::kExitOk;
  }
  // The player's own keys, below the recording, so that it holds what the game got.
  gs::KeyMap keyMap;
  for (const std::string& m : options.keyMaps) keyMap.add(*gs::parseKeyMapping(m));
  gs::KeyMapHost mapped(host, keyMap);
  if (!options.recordPath.empty()) {
    gs::RecordingWriter writer(
        recordSink, gs::RecordingHeader{gs::kRecordingFormatVersion, std::string(gs::gameVersion()),
                                        gs::keyRepeatName(keyRepeat)});
    gs::RecordingHost recorder(mapped, writer);
    gs::PauseHost pause(recorder, showPaused);
    gs::Services dos(pause, trace, keyRepeat);
    gs::gameFlow(dos, trace);
    writer.finish();
    if (!writer.ok() || !recordSink.close()) {
      std::fprintf(stderr, "gravelsprint: writing the recording %s failed\n",
                   options.recordPath.c_str());
      return gs::cli::kExitFailed;
    }
    return gs::cli::kExitOk;
  }
  gs::PauseHost pause(mapped, showPaused);
  gs::Services dos(pause, trace, keyRepeat);
  gs::gameFlow(dos, trace);
  return gs::cli::kExitOk;
}

// Whether path can be written, found without emptying it; a file made only to find out is
// removed again. The reason in error when it cannot.
bool canWrite(const std::string& path, std::string& error) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  std::fclose(f);
  if (!existed) std::filesystem::remove(path, ec);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gs::GameOptions options;
  const std::string settings =
      gs::defaultSettingsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (const auto status =
          gs::parseGameCommandLine(options, argc, argv, settings, std::cout, std::cerr))
    return *status;

  // The files are checked before the window, so that a file that cannot be written or read is
  // a bad command line, found before anything opens; and all of them before any output is made
  // or emptied, so that a refused command line leaves every file as it was.
  const std::vector<gs::cli::FileOption> inputs = {{"--replay", options.replayPath}};
  const std::vector<gs::cli::FileOption> outputs = {{"--trace", options.tracePath},
                                                    {"--record", options.recordPath}};
  if (const auto clash =
          gs::cli::overwrittenFile(inputs, outputs, [](const std::string& p) { return p; })) {
    std::fprintf(stderr, "gravelsprint: %s (see --help)\n", clash->c_str());
    return gs::cli::kExitBadUsage;
  }
  std::optional<gs::RecordingReader> recording;
  if (!options.replayPath.empty()) {
    std::string error;
    recording = gs::openRecordingFile(options.replayPath, error);
    if (!recording) {
      std::fprintf(stderr, "gravelsprint: %s\n", error.c_str());
      return gs::cli::kExitBadUsage;
    }
  }
  const auto traceRefused = [&] {
    std::fprintf(stderr, "gravelsprint: cannot write the trace file %s (see --help)\n",
                 options.tracePath.c_str());
    return gs::cli::kExitBadUsage;
  };
  const auto recordRefused = [&](const std::string& error) {
    std::fprintf(stderr, "gravelsprint: cannot write the recording %s: %s (see --help)\n",
                 options.recordPath.c_str(), error.c_str());
    return gs::cli::kExitBadUsage;
  };
  std::string error;
  if (!options.tracePath.empty() && !canWrite(options.tracePath, error)) return traceRefused();
  if (!options.recordPath.empty() && !canWrite(options.recordPath, error))
    return recordRefused(error);

  std::ofstream traceFile;
  if (!options.tracePath.empty()) {
    traceFile.open(options.tracePath, std::ios::binary | std::ios::trunc);
    if (!traceFile) return traceRefused();
  }
  // A recording is written as the game goes, each half second of play at once, so a crash
  // keeps what was played.
  gs::FileSink recordSink;
  if (!options.recordPath.empty() && !recordSink.open(options.recordPath, error))
    return recordRefused(error);

  // Said once the command line has passed, so that a refused one stays one line.
  if (recording)
    if (const auto note = gs::otherGameVersion(recording->header()))
      std::fprintf(stderr, "gravelsprint: %s %s\n", options.replayPath.c_str(), note->c_str());

  int status = gs::cli::kExitOk;
  try {
    gs::SdlHost host(hostSettings(options));
    // The folder is looked up at the first picture: most sessions take none.
    std::optional<std::string> pictureFolder;
    host.setPictureTaker([&](const gs::Page& page, const gs::Palette& palette, int multiple) {
      if (!pictureFolder) pictureFolder = gs::picturesFolder(options.pictureDir);
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      std::string why;
      const auto saved =
          gs::savePictureFile(*pictureFolder, local, gs::picturePng(page, palette, multiple), why);
      if (saved)
        std::printf("gravelsprint: the picture is saved as %s\n", saved->c_str());
      else
        std::fprintf(stderr, "gravelsprint: cannot save the picture in %s: %s\n",
                     pictureFolder->c_str(), why.c_str());
      std::fflush(stdout);
    });
    gs::TraceWriter trace(options.tracePath.empty() ? nullptr : &traceFile);
    // The option's check has read it already.
    const gs::KeyRepeat keyRepeat = gs::parseKeyRepeat(options.keyRepeat).value_or(gs::KeyRepeat{});
    status = play(host, trace, options, keyRepeat, recordSink, recording);
  } catch (const gs::SdlStartFailure& failure) {
    std::fprintf(stderr, "gravelsprint: %s\n", failure.message.c_str());
    // A window that never opened played nothing to keep.
    if (!options.recordPath.empty() && recordSink.close() && recordSink.empty())
      std::remove(options.recordPath.c_str());
    return failure.exitStatus;
  }
  if (!options.tracePath.empty()) {
    traceFile.flush();
    if (!traceFile) {
      std::fprintf(stderr, "gravelsprint: writing the trace file %s failed\n",
                   options.tracePath.c_str());
      return gs::cli::kExitFailed;
    }
  }
  return status;
}
