// Writes the manual page gravelsprint(6) from the game's own option table, at build time.

#include "programs/gravelsprint/game_options.h"

int main(int argc, char** argv) {
  gs::GameOptions options;
  CLI::App app;
  gs::addGameOptions(app, options);
  return gs::cli::manualWriterMain(argc, argv, app, gs::gameManual());
}
