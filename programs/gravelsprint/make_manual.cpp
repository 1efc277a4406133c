// Writes the manual page gravelsprint(6) from the game's own option table, at build time.

#include <cstdio>

#include "programs/gravelsprint/game_options.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s gravelsprint.6\n", argv[0]);
    return 2;
  }
  gs::GameOptions options;
  CLI::App app;
  gs::addGameOptions(app, options);
  if (!gs::cli::writeManPage(argv[1], app, gs::gameManual())) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
