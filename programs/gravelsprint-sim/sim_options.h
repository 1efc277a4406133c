#pragma once
// The simulator's command line, apart from its main so that its manual page is made from the
// very same table.

#include <limits>
#include <string>
#include <vector>

#include "programs/shared/command_line.h"

namespace gs {

struct SimOptions {
  std::string keysPath;
  std::string replayPath;
  std::string recordPath;
  std::string tracePath;
  std::string framesDir;
  std::string gifPath;
  double startTimeSeconds = 0.0;
  double untilSeconds = 600.0;
  int framesEvery = 1;
  int gifScale = 1;
  double gifFrom = 0.0;
  double gifTo = std::numeric_limits<double>::infinity();
  std::string keyRepeat = "pc";
  // The script's keys as the player's own keys make them (hostkit/key_map.h).
  std::vector<std::string> keyMaps;
};

// The text of --help and of gravelsprint-sim(6).
const cli::Manual& simManual();

void addSimOptions(CLI::App& app, SimOptions& options);

}  // namespace gs
