#pragma once
// StrictReporter: the console report of a benchmark program that also remembers every run
// stopped by an error (a setup that failed: no display, no server, no map), so the program
// can end with a message and a non-zero status instead of printing figures of nothing.
// `run_benchmarks` is the main of every benchmark program; VELMORA_BENCH_MAIN() defines it
// for those that register with BENCHMARK(). Main thread of the benchmark process.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velmora::bench {

class StrictReporter : public benchmark::ConsoleReporter {
public:
    StrictReporter() : benchmark::ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.error_occurred) failures.push_back(run.benchmark_name() + " : " + run.error_message);
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    std::vector<std::string> failures;
};

// Runs the registered benchmarks; 1, with the reasons on stderr, when a benchmark failed or
// none ran at all.
inline int run_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    StrictReporter reporter;
    const size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) {
        std::fprintf(stderr, "Échec : aucun benchmark n'a tourné.\n");
        return 1;
    }
    if (!reporter.failures.empty()) {
        for (const std::string& failure : reporter.failures) std::fprintf(stderr, "Échec : %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace velmora::bench

#define VELMORA_BENCH_MAIN() \
    int main(int argc, char** argv) { return velmora::bench::run_benchmarks(argc, argv); }
