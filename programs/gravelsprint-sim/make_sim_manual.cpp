// Writes the manual page gravelsprint-sim(6) from the simulator's own option table, at build time.

#include <cstdio>

#include "programs/gravelsprint-sim/sim_options.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s gravelsprint-sim.6\n", argv[0]);
    return 2;
  }
  gs::SimOptions options;
  CLI::App app;
  gs::addSimOptions(app, options);
  if (!gs::cli::writeManPage(argv[1], app, gs::simManual())) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
