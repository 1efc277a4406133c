// GRAVELSPRINT on the real machine.

#include <cstdio>
#include <iostream>

#include "app/game_flow.h"
#include "platform/sdl/game_options.h"
#include "platform/sdl/sdl_host.h"

int main(int argc, char** argv) {
  gs::GameOptions options;
  CLI::App app;
  gs::addGameOptions(app, options);
  if (const auto status = gs::cli::parse(app, gs::gameManual(), argc, argv, std::cout, std::cerr))
    return *status;

  try {
    gs::SdlHost host(gs::sdlHostSettings(options));
    gs::Services dos(host);
    gs::gameFlow(dos);
  } catch (const gs::SdlStartFailure& failure) {
    std::fprintf(stderr, "gravelsprint: %s\n", failure.message.c_str());
    return failure.exitStatus;
  }
  return 0;
}
