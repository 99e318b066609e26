/*
 * Keeps, for each benchmark, the CPU time in seconds of its quickest successful iteration run, and
 * prints only that row. Finalize then checks each registered goal against these times and prints
 * one line for each goal whose benchmarks all ran. A goal holds one time against a budget, or two
 * times as a ratio or as a speed-up.
 */
#include "bench/ratio_reporter.h"

#include <cstdio>
#include <ostream>

namespace bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  // The quickest repetition stands for the benchmark, in the table and in the goals.
  const Run* quickest = nullptr;
  for (const Run& run : runs) {
    // Aggregate rows (mean, median, spread) and errored runs never become the quickest.
    if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
    if (quickest == nullptr || run.GetAdjustedCPUTime() < quickest->GetAdjustedCPUTime())
      quickest = &run;
  }
  if (quickest == nullptr) {
    // Mean, median and spread of the repetitions are left out; failed runs are shown.
    std::vector<Run> failed;
    for (const Run& run : runs)
      if (run.error_occurred) failed.push_back(run);
    if (!failed.empty()) benchmark::ConsoleReporter::ReportRuns(failed);
    return;
  }
  // The adjusted time is in the run's own unit. For example, 500 with kMicrosecond divided by 1e6
  // gives 0.0005 s.
  cpuSeconds_[quickest->run_name.str()] =
      quickest->GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(quickest->time_unit);
  benchmark::ConsoleReporter::ReportRuns({*quickest});
}

std::string RatioReporter::Evaluate(const Goal& goal) const {
  const auto measured = cpuSeconds_.find(goal.Measured);
  // An empty line tells Finalize to skip the goal, as happens when a filter left out one of its
  // benchmarks.
  if (measured == cpuSeconds_.end()) return "";
  double value = measured->second;
  if (goal.GoalKind != Goal::Kind::Budget) {
    const auto reference = cpuSeconds_.find(goal.Reference);
    if (reference == cpuSeconds_.end()) return "";
    // Ratio is measured over reference, and SpeedUp is reference over measured. For example, a
    // grid at 2 ms against all-pairs at 100 ms gives 50x.
    value = goal.GoalKind == Goal::Kind::Ratio ? measured->second / reference->second
                                               : reference->second / measured->second;
  }
  char line[512];
  switch (goal.GoalKind) {
    case Goal::Kind::Ratio:
      std::snprintf(line, sizeof line, "  %-56s %9.2fx   (target <= %.2gx: %s)\n",
                    goal.Label.c_str(), value, goal.Target,
                    value <= goal.Target ? "met" : "missed");
      break;
    case Goal::Kind::SpeedUp:
      std::snprintf(line, sizeof line, "  %-56s %9.1fx faster (target >= %.0fx: %s)\n",
                    goal.Label.c_str(), value, goal.Target,
                    value >= goal.Target ? "met" : "missed");
      break;
    case Goal::Kind::Budget:
      std::snprintf(line, sizeof line, "  %-56s %9.3f ms  (target < %.3f ms: %s)\n",
                    goal.Label.c_str(), value * 1e3, goal.Target * 1e3,
                    value < goal.Target ? "met" : "missed");
      break;
  }
  return line;
}

void RatioReporter::Finalize() {
  bool header = false;
  for (const Goal& goal : RegisteredGoals()) {
    const std::string line = Evaluate(goal);
    if (line.empty()) continue;
    // The header is printed once, and only when at least one goal has a line.
    if (!header) GetOutputStream() << "\nGoals (CPU time, this run):\n";
    header = true;
    GetOutputStream() << line;
  }
  // The base reporter finishes after the goal lines.
  benchmark::ConsoleReporter::Finalize();
}

}  // namespace bench
