// gravelsprint-sim: the whole game from start-up on the simulated host, with scripted keys, far
// faster than real time. Our debugging tool and our record: a key script in, a trace and the
// pictures out.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_flow.h"
#include "platform/sim/sim_host.h"
#include "tools/sim_keys.h"
#include "tools/sim_options.h"
#include "tools/sim_recorder.h"

namespace {

// Exit statuses as the manual lists them: 2 for arguments, scripts or output paths that run()
// turns down before the simulation starts, 1 for a recording that failed or an exception that
// reached main.
constexpr int kBadArguments = 2;
constexpr int kRunFailed = 1;
constexpr double kSecondsPerDay = 86400.0;

int fail(int status, const std::string& message) {
  std::cerr << "gravelsprint-sim: " << message << '\n';
  return status;
}

// Line breaks become spaces first, so those at the end are trimmed with the other trailing spaces:
// "bad\r\n" comes out as "bad". This keeps an error message on one line when it quotes a script
// line or an exception's text.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int run(int argc, char** argv) {
  gs::SimOptions o;
  CLI::App app;
  gs::addSimOptions(app, o);
  // A status from the parser ends the program with that status; an empty result means carry on.
  if (const auto status = gs::cli::parse(app, gs::simManual(), argc, argv, std::cout, std::cerr))
    return *status;
  const std::string& keysPath = o.keysPath;
  const std::string& tracePath = o.tracePath;
  const std::string& framesDir = o.framesDir;
  const double startTimeSeconds = o.startTimeSeconds;
  const double untilSeconds = o.untilSeconds;
  const int framesEvery = o.framesEvery;

  // NaN compares false with both limits, so it takes isfinite to turn it away. 86400 itself is
  // refused because the day's seconds stop just below it.
  if (!std::isfinite(startTimeSeconds) || startTimeSeconds < 0.0 ||
      startTimeSeconds >= kSecondsPerDay)
    return fail(kBadArguments, "--start-time must be from 0 to below 86400 seconds");
  if (!std::isfinite(untilSeconds) || untilSeconds < 0.0)
    return fail(kBadArguments, "--until must be a time of 0 seconds or more");
  if (framesEvery < 1) return fail(kBadArguments, "--frames-every must be 1 or more");
  const auto keyRepeat = gs::parseKeyRepeat(o.keyRepeat);
  if (!keyRepeat)
    return fail(kBadArguments, "--key-repeat: '" + o.keyRepeat +
                                   "' is not pc, system or DELAY_MS,RATE_HZ (see --help)");

  std::vector<gs::KeyEvent> keys;
  if (!keysPath.empty()) {
    std::ifstream in(keysPath);
    if (!in) return fail(kBadArguments, "cannot read the keys file " + keysPath);
    gs::KeyScript script = gs::parseKeyScript(in);
    if (script.badLine != 0)
      return fail(kBadArguments, "keys file " + keysPath + ", line " +
                                     std::to_string(script.badLine) + " \"" +
                                     oneLine(script.badText) + "\": " + script.error);
    keys = std::move(script.keys);
  }

  // Declared outside the if because the recorder gets a pointer to it and writes during the run.
  // Opening it here reports a bad path before any time is spent simulating.
  std::ofstream trace;
  if (!tracePath.empty()) {
    trace.open(tracePath, std::ios::binary | std::ios::trunc);
    if (!trace) return fail(kBadArguments, "cannot write the trace file " + tracePath);
  }
  if (!framesDir.empty()) {
    // An existing directory sets no error, so pictures can go into one left by an earlier run.
    std::error_code ec;
    std::filesystem::create_directories(framesDir, ec);
    if (ec || !std::filesystem::is_directory(framesDir))
      return fail(kBadArguments, "cannot make the frames directory " + framesDir);
  }

  // The recorder keeps a reference to the host and the trace pointer, so both are declared before
  // it and outlive it. The keys are handed over before gameFlow starts the game.
  gs::SimHost host(startTimeSeconds, untilSeconds);
  host.addKeyEvents(std::move(keys));
  gs::SimRecorder recorder(
      host, gs::RecorderOptions{tracePath.empty() ? nullptr : &trace, framesDir, framesEvery});
  gs::Services dos(host, recorder, *keyRepeat);
  gs::gameFlow(dos, recorder);

  if (!recorder.failure().empty()) return fail(kRunFailed, recorder.failure());
  // Buffered output may fail only when it is flushed, and a stream keeps its error state, so one
  // test after the flush covers the writes of the whole run.
  if (!tracePath.empty()) {
    trace.flush();
    if (!trace) return fail(kRunFailed, "writing the trace file " + tracePath + " failed");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    return fail(kRunFailed, oneLine(e.what()));
  }
}
