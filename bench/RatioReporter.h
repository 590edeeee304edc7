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
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const auto [at, first] = m_fastest.try_emplace(name, r.GetAdjustedRealTime());
                if (!first && r.GetAdjustedRealTime() < at->second)
                    at->second = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        m_ratios(*this);
    }

    /// The benchmark's time, 0 when it did not run.
    double timeOf(const std::string& name) const { return find(m_time, name); }
    /// The time of its fastest repetition, which a loaded machine disturbs least.
    double fastestOf(const std::string& name) const { return find(m_fastest, name); }

private:
    Ratios m_ratios;
    std::map<std::string, double> m_time;
    std::map<std::string, double> m_fastest;

    static double find(const std::map<std::string, double>& times, const std::string& name) {
        const auto it = times.find(name);
        return it == times.end() ? 0 : it->second;
    }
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
