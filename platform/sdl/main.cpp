// GRAVELSPRINT on the real machine.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/game_flow.h"
#include "platform/sdl/game_options.h"
#include "platform/sdl/sdl_host.h"
#include "tools/trace/trace.h"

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

}  // namespace

int main(int argc, char** argv) {
  gs::GameOptions options;
  CLI::App app;
  gs::addGameOptions(app, options);
  if (const auto status = gs::cli::parse(app, gs::gameManual(), argc, argv, std::cout, std::cerr))
    return *status;

  // The trace file is opened before the window, so that a file that cannot be written is a bad
  // command line, found before anything opens.
  std::ofstream traceFile;
  if (!options.tracePath.empty()) {
    traceFile.open(options.tracePath, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
      std::fprintf(stderr, "gravelsprint: cannot write the trace file %s (see --help)\n",
                   options.tracePath.c_str());
      return gs::cli::kExitBadUsage;
    }
  }

  try {
    gs::SdlHost host(hostSettings(options));
    gs::TraceWriter trace(options.tracePath.empty() ? nullptr : &traceFile);
    // The option's check has read it already.
    const gs::KeyRepeat keyRepeat = gs::parseKeyRepeat(options.keyRepeat).value_or(gs::KeyRepeat{});
    gs::Services dos(host, trace, keyRepeat);
    gs::gameFlow(dos, trace);
  } catch (const gs::SdlStartFailure& failure) {
    std::fprintf(stderr, "gravelsprint: %s\n", failure.message.c_str());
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
  return gs::cli::kExitOk;
}
