// Writes the manual page gravelsprint-sim(6) from the simulator's own option table, at build time.

#include "programs/gravelsprint-sim/sim_options.h"

int main(int argc, char** argv) {
  gs::SimOptions options;
  CLI::App app;
  gs::addSimOptions(app, options);
  return gs::cli::manualWriterMain(argc, argv, app, gs::simManual());
}
