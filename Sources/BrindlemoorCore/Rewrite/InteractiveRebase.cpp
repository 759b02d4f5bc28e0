#include "Rewrite/InteractiveRebase.h"

#include "Git/GitOutputParsers.h"
#include "Text/LineBreaks.h"

#include <QSet>
#include <QUuid>

#include <cmath>

namespace brindlemoor {

namespace {

// These two characters must stay the %x1f and %x1e of logFormat, or no record splits.
constexpr QChar unitSeparator(0x1F);
constexpr QChar recordSeparator(0x1E);
// 100 million days either side of 1970: their milliseconds fit in 64 bits.
constexpr double maxDateSeconds = 8.64e15;

// Strips line breaks but not spaces or tabs, so an indented first line keeps its indent: "\n\n
// a\n" becomes "  a". Text made up of breaks alone yields an empty string.
QString withoutOuterLineBreaks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isLineBreak(text[start]))
        ++start;
    while (end > start && isLineBreak(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Up to six fields; the last keeps any further separators.
QStringList splitFields(const QString &record)
{
    QStringList fields;
    qsizetype start = 0;
    // Splitting stops after five fields, so a separator typed into the commit message stays inside
    // the sixth field instead of creating a seventh.
    while (fields.size() < 5) {
        const qsizetype separator = record.indexOf(unitSeparator, start);
        if (separator < 0)
            break;
        fields.append(record.mid(start, separator - start));
        start = separator + 1;
    }
    fields.append(record.mid(start));
    return fields;
}

GitError unreadableRange()
{
    return GitError::operationFailed(
        QStringLiteral("The commits of the range could not be read completely; nothing was rebased."));
}

GitError branchMoved()
{
    return GitError::operationFailed(
        QStringLiteral("The branch moved since the rebase was planned. Reopen the interactive rebase."));
}

} // namespace

// Splits the output into records first and fields second. A record separator inside a message cuts
// that record in two, and the tail normally lacks its six fields, which raises the error; a tail
// that happens to pass is caught by readRebaseCommits when it compares ids.
QList<InteractiveRebaseCommit> InteractiveRebase::parseRebaseCommits(QByteArrayView logOutput)
{
    QList<InteractiveRebaseCommit> commits;
    for (QString piece : QString::fromUtf8(logOutput).split(recordSeparator, Qt::SkipEmptyParts)) {
        // Git ends each formatted entry with a line feed, which lands in front of the next record
        // after the split. Left there, it would become part of the commit id.
        if (piece.startsWith(QLatin1Char('\n')))
            piece.remove(0, 1);
        if (piece.isEmpty())
            continue; // the line break git writes after the last record
        const QStringList fields = splitFields(piece);
        if (fields.size() != 6 || fields[0].isEmpty())
            throw unreadableRange();
        bool ok = false;
        // Text that is not a number leaves ok false and the commit gets the epoch as its date; a
        // number out of range is refused instead.
        const double seconds = fields[3].toDouble(&ok);
        // Outside this range the conversion to milliseconds is undefined; "nan" and "inf" read as numbers.
        if (ok && !(std::isfinite(seconds) && std::abs(seconds) <= maxDateSeconds))
            throw unreadableRange();
        InteractiveRebaseCommit commit;
        commit.oid = fields[0];
        commit.shortOID = fields[1];
        commit.authorName = fields[2];
        commit.authorDate = QDateTime::fromMSecsSinceEpoch(ok ? qint64(seconds * 1000) : 0, Qt::UTC);
        commit.subject = fields[4];
        commit.message = withoutOuterLineBreaks(fields[5]);
        commits.append(commit);
    }
    return commits;
}

// The checks run from cheap to costly, and the log is read last, when the range is known to be
// linear and on the branch.
InteractiveRebaseRange InteractiveRebase::interactiveRebaseRange(const QString &commit,
                                                                 const CancellationToken &token) const
{
    if (m_parts.operationState()) {
        throw GitError::operationFailed(
            QStringLiteral("Finish or abort the operation in progress before starting an interactive rebase."));
    }
    const std::optional<QString> branch = m_parts.currentBranchFullRef(token);
    if (!branch)
        throw GitError::operationFailed(QStringLiteral("Interactive rebase needs a checked-out branch (HEAD is detached)."));
    const QString chosen = validatedCommitArgument(commit);

    InteractiveRebaseRange range;
    range.branchRef = *branch;
    // Recorded so that interactiveRebase can tell whether HEAD has moved between planning and
    // running.
    range.headOID = m_parts.resolveCommit(QStringLiteral("HEAD"), token);

    // The exit status carries the answer. A commit counts as its own ancestor, so choosing HEAD
    // itself is accepted and gives a range of one commit.
    const GitCommandResult ancestry =
        m_parts.git({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("--end-of-options"),
                     chosen, QStringLiteral("HEAD")},
                    GitRunOptions::probe(token));
    if (!ancestry.succeeded()) {
        throw GitError::operationFailed(QStringLiteral("Commit ") + commit.left(8) +
                                        QStringLiteral(" is not part of the checked-out branch."));
    }

    // The range has to include the chosen commit, so it starts after its first parent: for A-B-C
    // with B chosen, base is A and the revision A..HEAD lists B and C. A root commit has no
    // parent, the probe fails, base stays empty and the revision remains plain HEAD.
    const GitCommandResult parent =
        m_parts.git({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                     QStringLiteral("--end-of-options"), chosen + QStringLiteral("^1")},
                    GitRunOptions::probe(token));
    QString revision = QStringLiteral("HEAD");
    if (parent.succeeded()) {
        range.base = parent.stdoutString().trimmed();
        revision = *range.base + QStringLiteral("..HEAD");
    }

    const GitCommandResult merges =
        m_parts.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("--merges"),
                     QStringLiteral("--end-of-options"), revision},
                    GitRunOptions::read(token));
    if (const auto count = GitOutputParsers::parseDecimal(merges.stdoutString().trimmed()); count && *count > 0) {
        throw GitError::operationFailed(
            QStringLiteral("The range contains merge commits; an interactive rebase would flatten them."));
    }

    range.commits = readRebaseCommits(revision, token);
    return range;
}

QList<InteractiveRebaseCommit> InteractiveRebase::readRebaseCommits(const QString &revision,
                                                                    const CancellationToken &token) const
{
    // Shared by log and rev-list because the two outputs are compared position by position; a
    // different order in one of them would make a good range look unreadable. The revision must
    // stay last, behind --end-of-options.
    const QStringList order{QStringLiteral("--reverse"), QStringLiteral("--topo-order"),
                            QStringLiteral("--end-of-options"), revision};
    const GitCommandResult log = m_parts.git(
        QStringList{QStringLiteral("log"), QStringLiteral("--no-color"), QLatin1String(logFormat)} + order,
        GitRunOptions::read(token));
    const QList<InteractiveRebaseCommit> commits = parseRebaseCommits(log.stdoutBytes);

    // The todo list is built from these commits and a commit left out of it is dropped by git, so
    // the list must be exactly the one git walks; a message can hold the separators of the format.
    const QStringList walked =
        GitOutputParsers::splitLines(m_parts.git(QStringList{QStringLiteral("rev-list")} + order,
                                                 GitRunOptions::read(token))
                                         .stdoutString());
    if (walked.size() != commits.size())
        throw unreadableRange();
    // Equal counts are not enough: a message that imitates a record could hide behind a matching
    // total, so each id is compared too.
    for (qsizetype i = 0; i < walked.size(); ++i) {
        if (walked[i] != commits[i].oid)
            throw unreadableRange();
    }
    return commits;
}

// Nothing is written until the plan, the repository state, the branch and HEAD have all been
// checked against the range.
RepositoryOperationOutcome InteractiveRebase::interactiveRebase(const InteractiveRebaseRange &range,
                                                                const QList<InteractiveRebaseStep> &steps,
                                                                const CancellationToken &token) const
{
    InteractiveRebasePlanner::validate(steps);
    if (m_parts.operationState())
        throw GitError::operationFailed(QStringLiteral("Another operation is already in progress."));
    // A detached HEAD gives an empty optional, which never equals the stored branch, so it is
    // refused here as well.
    if (m_parts.currentBranchFullRef(token) != range.branchRef)
        throw GitError::operationFailed(QStringLiteral("The checked-out branch changed since the rebase was planned."));
    if (m_parts.resolveCommit(QStringLiteral("HEAD"), token) != range.headOID)
        throw branchMoved();
    QSet<QString> planned;
    QSet<QString> ranged;
    for (const InteractiveRebaseStep &step : steps)
        planned.insert(step.commit.oid);
    for (const InteractiveRebaseCommit &commit : range.commits)
        ranged.insert(commit.oid);
    // Reordering is allowed, leaving commits out is not. With a range of A, B, C, the plan C, A, B
    // passes while A, B is refused; a commit to be removed has to stay in the plan as a drop step.
    if (planned != ranged || steps.size() != range.commits.size())
        throw branchMoved();

    // --autostash sets uncommitted changes aside for the run. The two --no- options override the
    // user's git configuration: autosquash would rearrange the planned list, and update-refs would
    // move other branches that point into the range.
    QStringList arguments{QStringLiteral("rebase"), QStringLiteral("--interactive"), QStringLiteral("--autostash"),
                          QStringLiteral("--no-autosquash"), QStringLiteral("--no-update-refs")};
    // The base itself is not rewritten. Without one the range reaches the root commit, which git
    // rewrites only when given --root.
    if (range.base)
        arguments << QStringLiteral("--end-of-options") << validatedCommitArgument(*range.base);
    else
        arguments << QStringLiteral("--root");

    // A new id per run keeps the files of one rebase from overwriting those of another.
    const QString folder = m_operations.rebaseWorkFolder() + QLatin1Char('/') +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QString todoPath = folder + QLatin1Char('/') + QLatin1String(todoFileName);
    try {
        RewriteFiles::createPrivateFolder(folder);
        const auto writeMessage = [&folder](qsizetype position, const QString &message) {
            const QString path = folder + QStringLiteral("/message-") + QString::number(position) + QStringLiteral(".txt");
            QByteArray bytes = message.toUtf8();
            if (!bytes.endsWith('\n'))
                bytes.append('\n');
            RewriteFiles::writeAtomically(path, bytes);
            return path;
        };
        const QString todo = InteractiveRebasePlanner::todo(steps, m_parts.runner->gitExecutableURL(), writeMessage);
        RewriteFiles::writeAtomically(todoPath, todo.toUtf8());
    } catch (...) {
        // Git has not been started at this point, so a half-written folder can go at once.
        RewriteFiles::removeFolder(folder);
        throw;
    }

    UndoableMutationRequest request;
    request.label = QStringLiteral("Interactive Rebase of ") + range.branchName();
    request.affectedRefs = {range.branchRef};
    request.checkoutRestoredRefOnUndo = range.branchRef;
    request.token = token;
    // A rebase that stops at a conflict exits with a failure status although it is a normal result
    // here, so the status is left for outcome() to judge.
    const GitRunOptions options =
        GitRunOptions::write(token).allowingFailure().withEnvironment(m_operations.nonInteractiveEditorEnvironment(todoPath));

    GitCommandResult result;
    try {
        auto done = m_parts.journaled(request, [&] { return m_parts.git(arguments, options); });
        result = std::move(done.result);
        m_parts.discardIfHollow(done.journal);
    } catch (...) {
        // A rebase that git left stopped still needs the messages its todo names.
        m_operations.cleanupRebaseWorkDirIfDone();
        throw;
    }

    // Completed, or failed with nothing in progress: the work folder has nothing left to serve.
    // After a stop it stays until continue, skip or abort ends the rebase.
    try {
        // The result is judged before the folder is cleaned up, and both the return and the throw
        // path do the cleanup.
        const RepositoryOperationOutcome outcome = m_operations.outcome(result, std::nullopt);
        m_operations.cleanupRebaseWorkDirIfDone();
        return outcome;
    } catch (...) {
        m_operations.cleanupRebaseWorkDirIfDone();
        throw;
    }
}

} // namespace brindlemoor
