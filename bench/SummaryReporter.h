#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace dossaro::bench {

// One summary line: a measured operation, the figure it is compared with, and the words for both.
struct Figure
{
    std::string label;
    std::string benchmark;
    std::string baseLabel;
    std::string baseBenchmark;
};

// One line of the latency table: a user command and its floor, the raw statements that read or write the same rows.
struct LatencyLine
{
    std::string command;
    std::string benchmark;
    std::string floorBenchmark;
};

// The usual console table, plus a summary of one plain line per figure: its time, its baseline's time and
// their ratio.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    SummaryReporter() : benchmark::ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    // False when a figure or its baseline failed. Figures left out by a filter are not printed.
    bool printSummary(std::ostream& out, const std::vector<Figure>& figures) const;

    // The latency table in Markdown: each command beside its floor, their ratio and whether it meets its aim (under
    // 100 ms, or within 1.2 times a floor that is itself longer). Lines left out by a filter are not printed.
    void printLatencyTable(std::ostream& out, const std::vector<LatencyLine>& lines) const;

    static std::string formatMilliseconds(double ms);

private:
    std::map<std::string, double> m_milliseconds;
    std::map<std::string, std::string> m_errors;
};

} // namespace dossaro::bench
