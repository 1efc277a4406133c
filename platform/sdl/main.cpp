// GRAVELSPRINT on the real machine.

#include <cstdio>

#include "app/game_flow.h"
#include "platform/sdl/sdl_host.h"

int main() {
  try {
    gs::SdlHost host;
    gs::Services dos(host);
    gs::gameFlow(dos);
  } catch (const gs::SdlStartFailure& failure) {
    std::fprintf(stderr, "gravelsprint: %s\n", failure.message.c_str());
    return failure.exitStatus;
  }
  return 0;
}
