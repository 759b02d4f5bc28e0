/*
 * Answers questions about a repository by running git and turning its output into values: commit
 * messages and details, diffs, tree listings, blob previews and submodules. A method builds its
 * argument list, runs it through m_core or its runner, and hands the output to DiffParser or
 * GitOutputParsers where it needs structure. Object ids that go on the command line are validated
 * first, while the blob preview sends its id over stdin. Nothing is kept between calls, so the
 * methods can be called in any order. Opening the external diff tool is the one run made with
 * write options.
 */
#include "Repository/RepositoryReads.h"

#include "Concurrency/ChildTasks.h"
#include "Diff/DiffParser.h"
#include "Git/GitOutputParsers.h"
#include "Git/GitRunner.h"
#include "Git/GitlinkProbe.h"
#include "Git/PinnedOutput.h"
#include "History/HistoryLogStreamer.h"
#include "Repository/RepositoryCore.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <optional>

namespace brindlemoor {

namespace {

// Two uses in readBlobText: the stretch of content searched for a NUL byte, and the least amount
// of content asked for, so that a small preview limit does not shrink the search.
constexpr qint64 binaryProbeBytes = 8192;
// Room for the answer header of cat-file ("<id> <type> <size>\n") in front of the content.
constexpr qint64 batchHeaderAllowance = 256;

// The empty format drops the commit header, leaving only the patch on stdout for DiffParser.
// Dense-combined shows a merge against all its parents at once and leaves out what matches one of
// them; first-parent shows it as an ordinary diff.
QStringList commitDiffBase(MergeCommitDiffMode mode)
{
    return PinnedOutput::configuration() + QStringList{QStringLiteral("show")} + PinnedOutput::logOptions() +
           PinnedOutput::patchOptions() +
           QStringList{mode == MergeCommitDiffMode::combined ? QStringLiteral("--diff-merges=dense-combined")
                                                             : QStringLiteral("--diff-merges=first-parent"),
                       QStringLiteral("--format=")};
}

// Compares the working tree with the index as it stands; callers change the two sides by appending
// --cached, --no-index or --cc.
QStringList workingCopyDiffBase()
{
    return PinnedOutput::configuration() + QStringList{QStringLiteral("diff")} + PinnedOutput::patchOptions();
}

// Only line breaks go, and only at the two ends: "\n  a\n\nb\r\n" becomes "  a\n\nb".
// QString::trimmed would also take the indentation of the first line.
QString lineBreaksTrimmed(QString text)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    qsizetype end = text.size();
    while (end > 0 && isBreak(text.at(end - 1)))
        --end;
    qsizetype start = 0;
    // Bounded by end, not by the text size: for a text of nothing but breaks end is already 0, so
    // the length below is 0 and never negative.
    while (start < end && isBreak(text.at(start)))
        ++start;
    return text.mid(start, end - start);
}

} // namespace

// Empty for a failed run as well as for a commit without a message; a caller cannot tell the two
// apart.
QString RepositoryReads::fullCommitMessage(const QString &oid, const CancellationToken &token) const
{
    // The id comes from a view: it goes after --end-of-options so that git reads it as a revision
    // whatever it holds. A failing run is an answer: the message of no commit.
    const QString commit = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit"));
    // -1 keeps log from walking on to the ancestors, and the closing -- keeps git from taking the
    // id for a path.
    const GitCommandResult result =
        m_core.run(PinnedOutput::configuration() + QStringList{QStringLiteral("log")} + PinnedOutput::logOptions() +
                       QStringList{QStringLiteral("-1"), QStringLiteral("--format=%B"),
                                   QStringLiteral("--end-of-options"), commit, QStringLiteral("--")},
                   GitRunOptions::probe(token));
    return result.succeeded() ? lineBreaksTrimmed(result.stdoutString()) : QString();
}

// Joins three git runs: the metadata, the line counts per file and the status per file. git gives
// counts and statuses in separate listings, so the file list is built by looking up the one in the
// other.
CommitDetail RepositoryReads::commitDetail(const QString &oid, const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit"));
    const QStringList metadataArguments = PinnedOutput::configuration() +
                                          QStringList{QStringLiteral("show"), QStringLiteral("-s")} +
                                          PinnedOutput::logOptions() + CommitLogStreamer::decorationArguments() +
                                          QStringList{QStringLiteral("--format=") +
                                                          QLatin1String(GitOutputParsers::commitMetadataFormat),
                                                      object};
    // Both listings share these arguments so that they cover the same files: for a merge, the
    // changes against its first parent. With -z paths arrive unquoted and NUL-separated, which the
    // two parsers rely on.
    auto filesArguments = [&object](const QString &kind) {
        return PinnedOutput::configuration() + QStringList{QStringLiteral("show")} + PinnedOutput::logOptions() +
               PinnedOutput::listingOptions() +
               QStringList{QStringLiteral("--format="), QStringLiteral("--diff-merges=first-parent"), kind,
                           QStringLiteral("-z"), object};
    };
    const QStringList numstatArguments = filesArguments(QStringLiteral("--numstat"));
    const QStringList nameStatusArguments = filesArguments(QStringLiteral("--name-status"));

    ChildTasks tasks(token);
    // The task keeps its own copy of the arguments and runs under the token ChildTasks hands it,
    // not the caller's, so that stopping the group can reach its git run.
    const auto read = [&](const QStringList &arguments) {
        return tasks.spawn([this, arguments](const CancellationToken &t) {
            return m_core.run(arguments, GitRunOptions::read(t));
        });
    };
    // All three are started before the first is awaited, so they can overlap instead of adding up
    // their times.
    const auto metadata = read(metadataArguments);
    const auto numstat = read(numstatArguments);
    const auto nameStatus = read(nameStatusArguments);

    CommitDetail detail;
    try {
        detail = GitOutputParsers::parseCommitMetadata(tasks.await(metadata).stdoutBytes, oid);
    } catch (...) {
        // Passed on as it is; the other two reads are stopped first.
        tasks.cancelAndWait();
        throw;
    }
    // The statuses come first because parsing the counts needs the finished map.
    const NameStatusMap statusMap = GitOutputParsers::parseNameStatusZ(tasks.await(nameStatus).stdoutBytes);
    detail.files = GitOutputParsers::parseNumstatZ(tasks.await(numstat).stdoutBytes, statusMap);
    return detail;
}

// In combined mode a file that matches one of the parents is absent from the dense-combined patch.
// An empty first answer therefore leads to a second run against the first parent, so that the file
// still shows its change.
DiffDocument RepositoryReads::diffCommitFile(const QString &oid, const QString &path,
                                             const std::optional<QString> &oldPath, const DiffOptions &options,
                                             qint64 maxBytes, const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit"));
    // A renamed file needs both names in the pathspec, or git sees only the new one and shows the
    // whole file as added. With old path a.txt and path b.txt the tail is the id, --, a.txt,
    // b.txt.
    QStringList tail{object, QStringLiteral("--")};
    if (oldPath && *oldPath != path)
        tail.append(*oldPath);
    tail.append(path);
    auto run = [&](MergeCommitDiffMode mode) {
        return m_core.run(commitDiffBase(mode) + options.diffArguments() + tail,
                          GitRunOptions::read(token).cappedAt(maxBytes));
    };

    if (options.mergeMode == MergeCommitDiffMode::combined) {
        const GitCommandResult combined = run(MergeCommitDiffMode::combined);
        if (!combined.stdoutBytes.isEmpty())
            return DiffParser::parse(combined, true);
    }
    return DiffParser::parse(run(MergeCommitDiffMode::firstParent), false);
}

// One run for the whole commit, without the fallback of diffCommitFile: in combined mode a merge
// that resolved nothing by hand can give an empty document.
DiffDocument RepositoryReads::diffCommit(const QString &oid, const DiffOptions &options, qint64 maxBytes,
                                         const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("commit"));
    const GitCommandResult result =
        m_core.run(commitDiffBase(options.mergeMode) + options.diffArguments() + QStringList{object},
                   GitRunOptions::read(token).cappedAt(maxBytes));
    return DiffParser::parse(result, true);
}

QList<GitTreeEntry> RepositoryReads::listTree(const QString &oid, const QString &subpath,
                                              const CancellationToken &token) const
{
    const QString object = GitOutputParsers::validateOptionSafeRef(oid, QStringLiteral("tree"));
    // "<id>:src" names the tree at src itself, so git lists its direct entries with names relative
    // to it. That is why the parser is given the subpath too.
    const QString treeish = subpath.isEmpty() ? object : object + QLatin1Char(':') + subpath;
    const GitCommandResult result =
        m_core.run(PinnedOutput::configuration() +
                       QStringList{QStringLiteral("ls-tree"), QStringLiteral("-l"), QStringLiteral("-z"), treeish},
                   GitRunOptions::read(token));
    return GitOutputParsers::parseTreeListing(result.stdoutBytes, subpath);
}

// The result is always text to display: the content, a notice for a binary blob or another object
// type, or nothing when git does not answer with an object header.
QString RepositoryReads::readBlobText(const QString &oid, qint64 maxBytes, const CancellationToken &token) const
{
    // cat-file --batch takes one object name per line, so a break inside the id would ask for a
    // second object and mix two answers.
    if (oid.contains(QLatin1Char('\n')) || oid.contains(QLatin1Char('\r')) || oid.contains(QChar(0)))
        throw GitError::operationFailed(QStringLiteral("Object name '%1' holds a line break.").arg(oid.trimmed()));
    maxBytes = std::max<qint64>(0, maxBytes);

    // One capped cat-file run, so a blob of any size costs only the bytes the preview shows; the
    // long-lived object reader would take the whole object into memory.
    const qint64 contentNeeded = std::max(maxBytes, binaryProbeBytes);
    // The header counts towards the cap, hence the allowance: a limit of 100 bytes reads up to 256
    // + 8192 = 8448 bytes, one of 65536 up to 65792.
    const GitCommandResult result = m_core.run({QStringLiteral("cat-file"), QStringLiteral("--batch")},
                                               GitRunOptions::read(token)
                                                   .cappedAt(batchHeaderAllowance + contentNeeded)
                                                   .withStdin((oid + QLatin1Char('\n')).toUtf8()));

    const QByteArray &output = result.stdoutBytes;
    const qsizetype headerEnd = output.indexOf('\n');
    if (headerEnd < 0)
        return {};
    const QList<QByteArray> header = output.first(headerEnd).split(' ');
    if (header.size() != 3)
        return {}; // "<name> missing" or "<name> ambiguous"
    const QString type = QString::fromUtf8(header[1]);
    // The full size of the object as git states it, not the number of bytes received; the
    // truncation test and the binary notice depend on that. An unreadable number counts as 0 and
    // gives empty content.
    const qint64 size = GitOutputParsers::parseDecimal(QString::fromLatin1(header[2])).value_or(0);
    if (type != QLatin1String("blob"))
        return QStringLiteral("[%1 object %2]").arg(type, oid);

    // Two limits: the stated size leaves out the newline git adds after the content, and the bytes
    // at hand keep the view in range when the cap cut the output. For "abc blob 5\nhello\n" the
    // header ends at 10, 17 - 10 - 1 = 6 bytes remain, and min(5, 6) gives "hello". The view
    // points into result, which must outlive it.
    const QByteArrayView content = QByteArrayView(output).sliced(headerEnd + 1).first(
        std::min<qsizetype>(size, output.size() - headerEnd - 1));
    // A NUL beyond the probed stretch goes unnoticed, and the blob is then shown as text.
    if (content.first(std::min<qsizetype>(content.size(), binaryProbeBytes)).contains('\0')) {
        return QStringLiteral("Binary file (%1) \u2014 preview unavailable")
            .arg(GitOutputParsers::formatByteCount(size));
    }
    QString text = QString::fromUtf8(content.first(std::min<qsizetype>(content.size(), maxBytes)));
    // Compared with the stated size, so a blob of exactly maxBytes gets no note.
    if (size > maxBytes)
        text += QStringLiteral("\n\u2026 (truncated at 64 KB)");
    return text;
}

// With staged set the index is compared with HEAD, otherwise the working tree with the index;
// without a path the diff covers all changed files.
DiffDocument RepositoryReads::diffWorkingCopy(const std::optional<QString> &path, bool staged,
                                              const DiffOptions &options, qint64 maxBytes,
                                              const CancellationToken &token) const
{
    QStringList arguments = workingCopyDiffBase();
    arguments << options.diffArguments();
    if (staged)
        arguments << QStringLiteral("--cached");
    if (path)
        arguments << QStringLiteral("--") << *path;

    // Parsed on this thread while git writes it, straight from the read buffer, so little of the
    // parse is left when git ends. Output past the cap is not read: refusing it stops git.
    GitStreamOptions streamOptions;
    // The path is a file name, not a pattern: without this a name holding * or [ could match other
    // files.
    streamOptions.literalPathspecs = true;
    streamOptions.logToTranscript = false;
    DiffParser::StreamingParse parse;
    qint64 received = 0;
    bool truncated = false;
    m_core.runner->runStreaming(arguments, m_core.context.worktreeRoot, streamOptions, token,
                                [&](QByteArrayView chunk) {
                                    // The callback may still be handed bytes after it has refused
                                    // some; appending them would leave a gap in the parsed diff.
                                    if (truncated)
                                        return false; // what was read before git stopped
                                    // With a cap of 100, 80 bytes received and a chunk of 30, the
                                    // first 20 are parsed and the rest refused. A chunk that
                                    // exactly fills the cap is taken whole, and the diff counts as
                                    // truncated only if more follows.
                                    const qint64 room = std::max<qint64>(0, maxBytes - received);
                                    if (chunk.size() > room) {
                                        parse.append(chunk.first(room));
                                        truncated = true;
                                        return false;
                                    }
                                    parse.append(chunk);
                                    received += chunk.size();
                                    return true;
                                });
    // A cancelled run ends early without a failure; its part of the diff is no answer.
    token.throwIfCancelled();
    return parse.finish(truncated);
}

// An untracked file has no index entry to compare with, so it is set against /dev/null and all its
// lines appear as added.
DiffDocument RepositoryReads::diffUntrackedFile(const QString &path, qint64 maxBytes,
                                                const CancellationToken &token) const
{
    // No diff options of the user's: the size of git's default context, whatever the configuration.
    QStringList arguments = workingCopyDiffBase() + DiffOptions::standard().diffArguments();
    arguments << QStringLiteral("--no-index") << QStringLiteral("--") << QStringLiteral("/dev/null") << path;
    // A no-index diff that finds differences exits 1, so the status says nothing.
    return DiffParser::parse(m_core.run(arguments, GitRunOptions::probe(token).cappedAt(maxBytes)), false);
}

// For an unmerged path --cc compares the working file with both sides of the conflict and drops
// hunks that match one of them.
DiffDocument RepositoryReads::diffConflictedFile(const QString &path, const DiffOptions &options, qint64 maxBytes,
                                                 const CancellationToken &token) const
{
    QStringList arguments = workingCopyDiffBase() + options.diffArguments();
    arguments << QStringLiteral("--cc") << QStringLiteral("--") << path;
    return DiffParser::parse(m_core.run(arguments, GitRunOptions::read(token).cappedAt(maxBytes)), true);
}

QList<SubmoduleInfo> RepositoryReads::listSubmodules(const CancellationToken &token) const
{
    // A plain file check comes first, so a repository without submodules costs no git process. A
    // failing status run also ends as an empty list, not as an error.
    if (!QFileInfo(m_core.context.worktreeRoot + QStringLiteral("/.gitmodules")).isFile())
        return {};
    // Only gitlinks in the index are listed, and git fails on one that .gitmodules does not name:
    // without a named one there is nothing to ask.
    const QString &root = m_core.context.worktreeRoot;
    if (!GitlinkProbe::indexHoldsGitlink(*m_core.runner, root, GitlinkProbe::gitmodulesPaths(*m_core.runner, root, token),
                                         token))
        return {};
    const GitCommandResult result = GitlinkProbe::submoduleStatus(*m_core.runner, root, {}, token);
    if (result.exitCode != 0)
        return {};
    return GitOutputParsers::parseSubmoduleStatus(result.stdoutString());
}

// A failing run does not throw: the text is then whatever git wrote to stdout before it ended.
QString RepositoryReads::stagedDiffText(const CancellationToken &token) const
{
    // git's own diff: an external diff program or text conversion would write what it likes into
    // the prompt.
    const GitCommandResult diff =
        m_core.run({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--no-color"),
                    QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv")},
                   GitRunOptions::read(token).allowingFailure());
    return diff.stdoutString().trimmed();
}

// A failing tool does not throw; its exit code is in the returned result for the caller to check.
// --no-prompt is needed because git would otherwise ask on a terminal before launching the tool.
GitCommandResult RepositoryReads::openInDiffTool(const QString &relativePath, const std::optional<QString> &gitTool,
                                                 const CancellationToken &token) const
{
    QStringList arguments{QStringLiteral("difftool"), QStringLiteral("--no-prompt")};
    // Without a name git picks the tool from its own configuration.
    if (gitTool)
        arguments.append(QStringLiteral("--tool=") + *gitTool);
    arguments << QStringLiteral("--") << relativePath;
    // Not a read: no time limit while the user looks at the tool.
    return m_core.run(arguments, GitRunOptions::write(token).allowingFailure());
}

} // namespace brindlemoor
