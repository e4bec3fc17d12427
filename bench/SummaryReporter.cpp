/*
 * Collects each benchmark's time in milliseconds, or its error message, while Google Benchmark
 * still prints its usual console table. Both summaries then look benchmarks up by name in those
 * two maps. Each printed line pairs two names and shows their ratio, a failure, or nothing when
 * neither name ran. ReportRuns must therefore have seen every run before printSummary or
 * printLatencyTable is called, and formatMilliseconds gives both the same number style.
 */
#include "SummaryReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace dossaro::bench {

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    // The base class prints the console table; the loop below only records figures for the
    // summaries.
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            // A failed run keeps its message and no time, so a summary can say why a figure is
            // missing.
            m_errors[name] = run.error_message;
            continue;
        }
        // With repetitions the mean stands for the figure; otherwise the single run does.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") {
            continue;
        }
        if (run.run_type == Run::RT_Iteration && run.repetitions > 1) {
            continue;
        }
        // GetAdjustedRealTime is wall time per iteration in the run's own unit; dividing by that
        // unit's multiplier gives seconds, and times 1e3 gives milliseconds. For example, 250 in
        // kMillisecond is 250 / 1e3 * 1e3 = 250 ms.
        m_milliseconds[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    }
}

std::string SummaryReporter::formatMilliseconds(double ms)
{
    char text[64];
    // Fewer decimals as the value grows: 42.37 prints as 42.4, 3.14159 as 3.14 and 0.0456 as
    // 0.046.
    if (ms >= 1000.0) {
        // Thousands apart by a blank: "9 800".
        const auto whole = static_cast<long long>(std::llround(ms));
        // Rounded to whole milliseconds and split once at the thousands: 12345.6 becomes 12346 and
        // prints as 12 346.
        std::snprintf(text, sizeof text, "%lld %03lld", whole / 1000, whole % 1000);
    } else if (ms >= 100.0) {
        std::snprintf(text, sizeof text, "%.0f", ms);
    } else if (ms >= 10.0) {
        std::snprintf(text, sizeof text, "%.1f", ms);
    } else if (ms >= 0.1) {
        std::snprintf(text, sizeof text, "%.2f", ms);
    } else {
        std::snprintf(text, sizeof text, "%.3f", ms);
    }
    return std::string(text) + " ms";
}

bool SummaryReporter::printSummary(std::ostream& out, const std::vector<Figure>& figures) const
{
    bool complete = true;
    for (const Figure& figure : figures) {
        std::ostringstream line;
        line << std::left << std::setw(42) << figure.label;
        const auto measured = m_milliseconds.find(figure.benchmark);
        const auto base = m_milliseconds.find(figure.baseBenchmark);
        // When a time is missing, the error looked up is the measured benchmark's if that one is
        // missing, otherwise the baseline's.
        if (measured == m_milliseconds.end() || base == m_milliseconds.end()) {
            const auto error =
                m_errors.find(measured == m_milliseconds.end() ? figure.benchmark : figure.baseBenchmark);
            if (error == m_errors.end()) {
                // Left out by --benchmark_filter.
                continue;
            }
            line << "failed (" << error->second << ")";
            complete = false;
        } else {
            std::ostringstream baseText;
            baseText << figure.baseLabel << ' ' << formatMilliseconds(base->second);
            // Ratios of 100 or more drop the decimal, so 2.5 shows as 2.5 and 250.0 as 250.
            line << std::right << std::setw(11) << formatMilliseconds(measured->second) << "   " << std::left
                 << std::setw(34) << baseText.str() << "   ratio " << std::fixed
                 << std::setprecision(measured->second / base->second >= 100.0 ? 0 : 1)
                 << measured->second / base->second;
        }
        out << line.str() << '\n';
    }
    return complete;
}

void SummaryReporter::printLatencyTable(std::ostream& out, const std::vector<LatencyLine>& lines) const
{
    constexpr double kAimMilliseconds = 100.0;
    constexpr double kAimRatio = 1.2;
    out << "| Command | Ours | Floor | Ratio | Aim met? |\n|---|---:|---:|---:|---|\n";
    for (const LatencyLine& line : lines) {
        const auto measured = m_milliseconds.find(line.benchmark);
        const auto floor = m_milliseconds.find(line.floorBenchmark);
        if (measured == m_milliseconds.end() || floor == m_milliseconds.end()) {
            const auto error = m_errors.find(measured == m_milliseconds.end() ? line.benchmark : line.floorBenchmark);
            if (error != m_errors.end()) {
                std::string reason = error->second;
                // A newline would break the Markdown row, so each one becomes a blank.
                std::replace(reason.begin(), reason.end(), '\n', ' ');
                out << "| " << line.command << " | failed (" << reason << ") | | | no |\n";
            }
            // A line with neither a time nor an error was filtered out and is left out of the
            // table.
            continue;
        }
        const double ours = measured->second;
        const double base = floor->second;
        const double ratio = ours / base;
        // The aim is met when ours is under 100 ms, or when the floor itself takes 100 ms or more
        // and ours is at most 1.2 times it. Ours 150 with a floor of 130 (ratio 1.15) meets it;
        // ours 150 with a floor of 90 does not.
        const bool met = ours < kAimMilliseconds || (base >= kAimMilliseconds && ratio <= kAimRatio);
        std::ostringstream ratioText;
        ratioText << std::fixed << std::setprecision(ratio >= 100.0 ? 0 : 1) << ratio;
        out << "| " << line.command << " | " << formatMilliseconds(ours) << " | " << formatMilliseconds(base) << " | "
            << ratioText.str() << " | " << (met ? "yes" : "no") << " |\n";
    }
}

} // namespace dossaro::bench
