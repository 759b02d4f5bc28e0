#include "BenchmarkSupport.h"

#include <cstring>

#include <unistd.h>

namespace brindlemoor::benchmarks {

RecordingReporter::RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

void RecordingReporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
            auto &[seconds, count] = m_totals[run.run_name.function_name];
            seconds += run.real_accumulated_time;
            count += double(run.iterations);
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> RecordingReporter::secondsPerIteration(const std::string &name) const
{
    const auto found = m_totals.find(name);
    if (found == m_totals.end() || found->second.second <= 0)
        return std::nullopt;
    return found->second.first / found->second.second;
}

bool takeOption(const char *argument, const char *name, std::string &value)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0 || argument[length] != '=')
        return false;
    value = argument + length + 1;
    return true;
}

} // namespace brindlemoor::benchmarks
