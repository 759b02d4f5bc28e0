#pragma once
// What a runner ran, as its transcript holds it.

#include "Git/GitRunner.h"
#include "Git/GitTranscript.h"

#include <QList>
#include <QStringList>

namespace brindlemoor::test {

// The argument lists of the runs in the runner's transcript, in its order.
[[nodiscard]] inline QList<QStringList> transcriptRuns(const GitRunner &runner)
{
    QList<QStringList> runs;
    for (const GitTranscriptEntry &entry : runner.transcript()->snapshot())
        runs.append(entry.arguments);
    return runs;
}

} // namespace brindlemoor::test
