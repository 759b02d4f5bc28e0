#pragma once
// Turns git's unified diff output (diff, show, stash show -p) into a DiffDocument in one forward
// pass over the bytes; only file headers, paths and hunk headers are ever decoded. Never fails.

#include "Diff/DiffDocument.h"
#include "Git/GitCommandResult.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace brindlemoor::DiffParser {

[[nodiscard]] DiffDocument parse(const QByteArray &data);
// The document of a run's standard output. Output cut at the runner's cap keeps only whole lines
// and records how many bytes were kept; combined diffs of merges are rewritten against the first
// parent when asked. The exit code is the caller's to check.
[[nodiscard]] DiffDocument parse(const GitCommandResult &result, bool normalizeCombined);

// A diff parsed while it is still arriving, so the parse runs beside git rather than after it: the
// pieces go in as they come, and finish() gives the document parse() gives for all of them.
class StreamingParse final {
public:
    StreamingParse();
    ~StreamingParse();
    StreamingParse(const StreamingParse &) = delete;
    StreamingParse &operator=(const StreamingParse &) = delete;

    void append(QByteArrayView bytes);
    // `truncated`: the output was cut, so only whole lines are kept (as for a run cut at its cap).
    [[nodiscard]] DiffDocument finish(bool truncated);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Undoes git's C-style quoting ("t\303\251st" → tést); unquoted text comes back as it is. Bytes
// that are not UTF-8 are kept as in Git/PathBytes.h.
[[nodiscard]] QString unquoteGitCPath(const QString &path);
// A path of a "---", "+++" or "diff --git" line without its trailing tab part, quoting and "a/" or
// "b/" prefix.
[[nodiscard]] QString normalizeHeaderPath(const QString &text);

} // namespace brindlemoor::DiffParser
