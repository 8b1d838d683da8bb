// What the comparing benchmarks share: a console reporter that keeps each benchmark's median
// time (or its single run's) for a summary after the table, and a main that repeats and
// interleaves the runs by default, since the machine is shared.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace wf::bench {

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  enum class Clock { Cpu, Real };
  explicit MedianReporter(Clock clock) : clock_(clock) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      std::string name = r.run_name.function_name;
      double t = clock_ == Clock::Cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = t;
        medians_[name] = true;
      } else if (r.run_type == Run::RT_Iteration && !medians_[name]) {
        times_[name] = t;
      }
    }
  }

 protected:
  // Benchmark name -> median time in the benchmark's own unit.
  const std::map<std::string, double>& times() const { return times_; }

  // Calls f(base, time, rawTime) for every benchmark named base + suffix that has a twin named
  // base + "_raw", for the ratios printed after the table.
  template <class F>
  void forEachRawTwin(const std::string& suffix, F f) const {
    for (const auto& [name, t] : times_) {
      if (name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      std::string base = name.substr(0, name.size() - suffix.size());
      auto raw = times_.find(base + "_raw");
      if (raw != times_.end() && raw->second > 0) f(base, t, raw->second);
    }
  }

 private:
  Clock clock_;
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

// Without arguments: 5 interleaved repetitions of at least `minTime` seconds each.
inline int runBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter,
                         const char* minTime) {
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string min = std::string("--benchmark_min_time=") + minTime;
  if (argc == 1) args.insert(args.end(), {reps.data(), interleave.data(), min.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace wf::bench
