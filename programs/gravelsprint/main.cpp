// GRAVELSPRINT on the real machine.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_flow.h"
#include "hosts/sdl/sdl_host.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "programs/gravelsprint/game_options.h"
#include "programs/shared/file_names.h"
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
  return s;
}

// The game on the window, as the options ask: played (and recorded), or replayed. Returns the
// exit status.
int play(gs::SdlHost& host, gs::TraceWriter& trace, const gs::GameOptions& options,
         const gs::KeyRepeat& keyRepeat, gs::FileSink& recordSink,
         std::optional<gs::RecordingReader>& recording) {
  if (recording) {
    gs::ReplayOptions replayOptions;
    replayOptions.realTime = true;
    replayOptions.escStops = true;
    gs::ReplayHost replay(*recording, host, replayOptions);
    gs::Services dos(replay, trace, *gs::parseKeyRepeat(recording->header().keyRepeat));
    gs::gameFlow(dos, trace);
    if (!recording->failure().empty()) {
      std::fprintf(stderr, "gravelsprint: %s %s\n", options.replayPath.c_str(),
                   recording->failure().c_str());
      return gs::cli::kExitBadUsage;
    }
    if (const auto note = replay.cutOffNote())
      std::fprintf(stderr, "gravelsprint: %s %s\n", options.replayPath.c_str(), note->c_str());
    return gs::cli::kExitOk;
  }
  if (!options.recordPath.empty()) {
    // A full disk is told at once; the game plays on, and the file keeps what it had.
    gs::RecordingWriter writer(
        recordSink,
        gs::RecordingHeader{gs::kRecordingFormatVersion, std::string(gs::gameVersion()),
                            gs::keyRepeatName(keyRepeat)},
        [&](const gs::RecordingWriter& w) {
          std::fprintf(stderr, "gravelsprint: the recording %s %s\n", options.recordPath.c_str(),
                       gs::recordingStoppedNote(w, recordSink).c_str());
        });
    gs::RecordingHost recorder(host, writer);
    gs::Services dos(recorder, trace, keyRepeat);
    gs::gameFlow(dos, trace);
    writer.finish();
    if (!writer.ok()) {
      recordSink.close();
      return gs::cli::kExitFailed;
    }
    if (!recordSink.close()) {
      std::fprintf(stderr, "gravelsprint: writing the recording %s failed\n",
                   options.recordPath.c_str());
      return gs::cli::kExitFailed;
    }
    return gs::cli::kExitOk;
  }
  gs::Services dos(host, trace, keyRepeat);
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
  CLI::App app;
  gs::addGameOptions(app, options);
  if (const auto status = gs::cli::parse(app, gs::gameManual(), argc, argv, std::cout, std::cerr))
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
