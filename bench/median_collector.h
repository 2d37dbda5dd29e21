// A Google Benchmark reporter that prints as the console reporter does and
// keeps, by benchmark name, the median of each benchmark's repetitions (the
// time of its one run when it has no repetitions), in the benchmark's unit.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

class MedianCollector : public benchmark::ConsoleReporter {
 public:
  explicit MedianCollector(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}
  std::map<std::string, double> median;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") median[name] = r.GetAdjustedRealTime();
      else if (r.run_type == Run::RT_Iteration && !median.count(name)) median[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Starts Google Benchmark with the given arguments: five repetitions, of
// which only the aggregates are reported, unless the command line sets its
// own count.
inline void benchmark_start(std::vector<char*>& args) {
  bool repetitions_given = false;
  for (const char* a : args)
    if (std::strncmp(a, "--benchmark_repetitions", 23) == 0) repetitions_given = true;
  static char repetitions[] = "--benchmark_repetitions=5";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (!repetitions_given) args.push_back(repetitions);
  args.push_back(aggregates);
  int argc = int(args.size());
  benchmark::Initialize(&argc, args.data());
}
