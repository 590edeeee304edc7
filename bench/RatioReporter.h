#pragma once

// The benchmarks' report: Google Benchmark's console output, then the ratios of our
// paths to their floors.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// Prints as usual and keeps each benchmark's real time per iteration: the mean of its
/// repetitions when there are any, else its single run. At the end it hands itself to
/// a function that prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using Ratios = std::function<void(const RatioReporter&)>;

    explicit RatioReporter(Ratios ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean")
                m_time[name] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && r.repetitions <= 1)
                m_time[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        m_ratios(*this);
    }

    /// The benchmark's time, 0 when it did not run.
    double timeOf(const std::string& name) const {
        const auto it = m_time.find(name);
        return it == m_time.end() ? 0 : it->second;
    }

private:
    Ratios m_ratios;
    std::map<std::string, double> m_time;
};

/// The whole main of a benchmark program that reports ratios.
inline int runWithRatios(int argc, char** argv, RatioReporter::Ratios ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
