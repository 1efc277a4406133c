// gravelsprint-sim: the whole game from start-up on the simulated host, with scripted keys, far
// faster than real time. Our debugging tool and our record: a key script in, a trace and the
// pictures out.

#include <CLI/CLI.hpp>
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
#include "tools/sim_trace.h"

namespace {

constexpr int kBadArguments = 2;
constexpr int kRunFailed = 1;
constexpr double kSecondsPerDay = 86400.0;

int fail(int status, const std::string& message) {
  std::cerr << "gravelsprint-sim: " << message << '\n';
  return status;
}

std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Runs GRAVELSPRINT from start-up on a simulated machine, far faster than real time."};
  std::string keysPath;
  std::string tracePath;
  std::string framesDir;
  double startTimeSeconds = 0.0;
  double untilSeconds = 600.0;
  int framesEvery = 1;
  std::string keyRepeatText = "pc";
  app.add_option("--keys", keysPath,
                 "key script: 'TIME KEY', 'TIME KEY xN DT' or 'TIME hold KEY SECONDS' a line, "
                 "# comments");
  app.add_option("--key-repeat", keyRepeatText,
                 "how a held key repeats: pc (500 ms, then 10.9 a second; the default), system "
                 "(no repeats of our own) or DELAY_MS,RATE_HZ");
  app.add_option("--start-time", startTimeSeconds,
                 "time of day at start-up, seconds since midnight (default 0)");
  app.add_option("--until", untilSeconds, "stop at this virtual time, seconds (default 600)");
  app.add_option("--trace", tracePath, "write a JSON Lines trace of the run to this file");
  auto* frames =
      app.add_option("--frames", framesDir, "write the picture after every page copy here");
  app.add_option("--frames-every", framesEvery, "keep every K-th picture (default 1)")
      ->needs(frames);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return fail(kBadArguments, oneLine(e.what()) + " (see --help)");
  }

  if (!std::isfinite(startTimeSeconds) || startTimeSeconds < 0.0 ||
      startTimeSeconds >= kSecondsPerDay)
    return fail(kBadArguments, "--start-time must be from 0 to below 86400 seconds");
  if (!std::isfinite(untilSeconds) || untilSeconds < 0.0)
    return fail(kBadArguments, "--until must be a time of 0 seconds or more");
  if (framesEvery < 1) return fail(kBadArguments, "--frames-every must be 1 or more");
  const auto keyRepeat = gs::parseKeyRepeat(keyRepeatText);
  if (!keyRepeat)
    return fail(kBadArguments, "--key-repeat must be pc, system or DELAY_MS,RATE_HZ (see --help)");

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

  std::ofstream trace;
  if (!tracePath.empty()) {
    trace.open(tracePath, std::ios::binary | std::ios::trunc);
    if (!trace) return fail(kBadArguments, "cannot write the trace file " + tracePath);
  }
  if (!framesDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(framesDir, ec);
    if (ec || !std::filesystem::is_directory(framesDir))
      return fail(kBadArguments, "cannot make the frames directory " + framesDir);
  }

  gs::SimHost host(startTimeSeconds, untilSeconds);
  host.addKeyEvents(std::move(keys));
  gs::SimRecorder recorder(
      host, gs::RecorderOptions{tracePath.empty() ? nullptr : &trace, framesDir, framesEvery});
  gs::Services dos(host, recorder, *keyRepeat);
  gs::gameFlow(dos, recorder);

  if (!recorder.failure().empty()) return fail(kRunFailed, recorder.failure());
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
