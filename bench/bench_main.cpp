// Runs the benchmarks as Google Benchmark's own main does, then sets the race frame beside its
// baseline: the medians of both (or their single runs) and their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Prints as the console reporter does, and keeps the time of one iteration of every run.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (median || single) nanoseconds_[name] = run.GetAdjustedRealTime();
    }
  }

  // Real time per iteration in the run's own unit; the two runs compared share theirs.
  bool ratio(const std::string& over, const std::string& under, double& out) const {
    const auto a = nanoseconds_.find(over);
    const auto b = nanoseconds_.find(under);
    if (a == nanoseconds_.end() || b == nanoseconds_.end() || b->second <= 0.0) return false;
    out = a->second / b->second;
    return true;
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ratio = 0.0;
  if (reporter.ratio("BM_RaceFrame", "BM_FrameBaseline", ratio))
    std::printf("\nrace frame / baseline: %.2f (goal: at most 3)\n", ratio);
  if (reporter.ratio("BM_RaceFrameGameOnly", "BM_FrameBaseline", ratio))
    std::printf("race frame without the host's page copy / baseline: %.2f\n", ratio);
  if (reporter.ratio("BM_WholeRaceTraced/0", "BM_WholeRace", ratio))
    std::printf("traced race / untraced, the trace on the game's thread: %.2f\n", ratio);
  if (reporter.ratio("BM_WholeRaceTraced/1", "BM_WholeRace", ratio))
    std::printf("traced race / untraced, the trace in the background: %.2f (goal: at most 3)\n",
                ratio);
  benchmark::Shutdown();
  return 0;
}
