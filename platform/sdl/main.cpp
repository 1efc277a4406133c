// GRAVELSPRINT on the real machine.

#include <cstdio>
#include <iostream>

#include "app/game_flow.h"
#include "platform/sdl/game_options.h"
#include "platform/sdl/sdl_host.h"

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

  try {
    gs::SdlHost host(hostSettings(options));
    gs::Services dos(host);
    gs::gameFlow(dos);
  } catch (const gs::SdlStartFailure& failure) {
    std::fprintf(stderr, "gravelsprint: %s\n", failure.message.c_str());
    return failure.exitStatus;
  }
  return 0;
}
