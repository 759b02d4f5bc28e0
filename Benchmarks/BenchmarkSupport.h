#pragma once
// What every benchmark program shares: a reporter that remembers each benchmark's mean wall time so
// the program can print its ratio line, and the parsing of the program's own --name=value options.

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brindlemoor::benchmarks {

class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so saved output greps cleanly.
    RecordingReporter();

    void ReportRuns(const std::vector<Run> &runs) override;
    // Mean wall seconds per iteration of the named benchmark, once it has run.
    [[nodiscard]] std::optional<double> secondsPerIteration(const std::string &name) const;

private:
    std::map<std::string, std::pair<double, double>> m_totals;
};

// True when `argument` is "--name=value"; the value is stored in `value`.
bool takeOption(const char *argument, const char *name, std::string &value);

} // namespace brindlemoor::benchmarks
