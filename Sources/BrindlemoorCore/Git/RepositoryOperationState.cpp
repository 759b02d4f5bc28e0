/*
 * Works out which git operation a worktree is stopped in by looking for marker files in its git
 * directory, and turns the result into names and a banner line. detect() probes the markers in a
 * fixed order and returns at the first match, so its order of checks decides which operation wins
 * when several markers exist. Its file access goes through MarkerFiles, and small helpers turn
 * marker text into numbers, ref names and commit ids. A marker that is missing or malformed leaves
 * its own field absent and does not stop detection. summary() then builds its text from the filled
 * state alone, without touching the disk.
 */
#include "Git/RepositoryOperationState.h"

#include "Platform/PathBytes.h"
#include "Process/FileDescriptor.h"
#include "Text/LineBreaks.h"
#include "Text/RawValues.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindlemoor {

namespace {

// allRepositoryOperationKinds() and the raw value lookup both work from this list, so a new
// enumerator has to be added here, with the array size raised, as well as in the two switches
// below.
constexpr std::array<RepositoryOperationKind, 5> kKinds{
    RepositoryOperationKind::merge, RepositoryOperationKind::rebase, RepositoryOperationKind::cherryPick,
    RepositoryOperationKind::revert, RepositoryOperationKind::applyMailbox};

// The git directory may hold bytes that are not UTF-8, so names go to the system as the exact bytes.
class MarkerFiles {
public:
    explicit MarkerFiles(const QString &gitDir) : m_root(encodePathBytes(gitDir)) {}

    // True for a file or a folder alike, which matters because the rebase markers are folders.
    // stat follows symbolic links, so a dangling link counts as absent.
    [[nodiscard]] bool exists(const char *relative) const
    {
        struct stat info {};
        return ::stat(pathOf(relative).constData(), &info) == 0;
    }

    [[nodiscard]] std::optional<QByteArray> read(const char *relative) const
    {
        // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts
        // meanwhile.
        const FileDescriptor fd(::open(pathOf(relative).constData(), O_RDONLY | O_CLOEXEC));
        if (!fd.isOpen())
            return std::nullopt;
        QByteArray content;
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n > 0) {
                content.append(buffer, n);
                continue;
            }
            // A signal arrived before any byte was read; the read is repeated, otherwise an intact
            // marker would count as absent.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt; // a folder, or a read error: unreadable counts as absent
            // A read of 0 bytes is the end of the file. An empty file therefore gives an empty
            // array, not an absent value.
            return content;
        }
    }

    // The whole file decoded with replacement and trimmed; absent when missing, unreadable or blank.
    [[nodiscard]] std::optional<QString> markerText(const char *relative) const
    {
        const auto bytes = read(relative);
        if (!bytes)
            return std::nullopt;
        QString text = QString::fromUtf8(*bytes).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }

private:
    [[nodiscard]] QByteArray pathOf(const char *relative) const
    {
        QByteArray path = m_root;
        path += '/';
        path += relative;
        return path;
    }

    QByteArray m_root;
};

// MERGE_HEAD holds one commit id per line when several branches are merged at once; only the first
// is kept.
std::optional<QString> firstLine(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const auto lines = nonEmptyLines(*text);
    if (lines.isEmpty())
        return std::nullopt;
    return lines.first().toString();
}

// A decimal integer with an optional sign and nothing else; absent outside the 64-bit range.
std::optional<qint64> parseNumber(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QStringView digits = *text;
    const bool negative = digits.front() == QLatin1Char('-');
    if (negative || digits.front() == QLatin1Char('+'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return std::nullopt;
    // Accumulate negatively so the most negative value fits.
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // For "42" the value goes 0, -4, -42 and is negated at the end to 42. The overflow checks
        // stop the loop before a wrapped value can be used.
        const int digit = c.unicode() - u'0';
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, digit, &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // The digits 9223372036854775808 fit only with a minus sign: 64-bit integers reach one further
    // below zero than above, so negating this value would overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

// Drops text that is no full ref name, such as the "detached HEAD" git writes to head-name when no
// branch was checked out. This keeps the "refs/" rule of the headName field.
std::optional<QString> refName(std::optional<QString> text)
{
    if (text && text->startsWith(QLatin1String("refs/")))
        return text;
    return std::nullopt;
}

bool isStepLine(QStringView line)
{
    for (QChar c : line) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return line.front() != QLatin1Char('#');
    }
    return false;
}

void fillSequencerProgress(const MarkerFiles &files, RepositoryOperationState &state)
{
    const auto todo = files.read("sequencer/todo");
    if (!todo)
        return;
    qint64 remaining = 0;
    // Kept in a variable because the loop works on views of this text, which must outlive them.
    const QString todoText = QString::fromUtf8(*todo);
    for (QStringView line : nonEmptyLines(todoText)) {
        if (isStepLine(line))
            ++remaining;
    }
    qint64 done = 0;
    if (const auto doneBytes = files.read("sequencer/done"))
        done = nonEmptyLines(QString::fromUtf8(*doneBytes)).size();
    const qint64 total = remaining + done;
    // A total of 1 is left out, so a single cherry-pick or revert shows no step count.
    if (total > 1) {
        state.currentStep = done + 1;
        state.totalSteps = total;
    }
}

} // namespace

QString rawValue(RepositoryOperationKind kind)
{
    switch (kind) {
    case RepositoryOperationKind::merge:
        return QStringLiteral("merge");
    case RepositoryOperationKind::rebase:
        return QStringLiteral("rebase");
    case RepositoryOperationKind::cherryPick:
        return QStringLiteral("cherryPick");
    case RepositoryOperationKind::revert:
        return QStringLiteral("revert");
    case RepositoryOperationKind::applyMailbox:
        return QStringLiteral("applyMailbox");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a kind left out.
    return {};
}

std::optional<RepositoryOperationKind> repositoryOperationKindFromRawValue(QStringView raw)
{
    return caseWithRawValue(kKinds, raw);
}

const std::array<RepositoryOperationKind, 5> &allRepositoryOperationKinds()
{
    return kKinds;
}

QString displayName(RepositoryOperationKind kind)
{
    switch (kind) {
    case RepositoryOperationKind::merge:
        return QStringLiteral("Merge");
    case RepositoryOperationKind::rebase:
        return QStringLiteral("Rebase");
    case RepositoryOperationKind::cherryPick:
        return QStringLiteral("Cherry-Pick");
    case RepositoryOperationKind::revert:
        return QStringLiteral("Revert");
    case RepositoryOperationKind::applyMailbox:
        return QStringLiteral("Apply Patches (am)");
    }
    return {};
}

// git merge has no --skip, while the other four operations do.
bool supportsSkip(RepositoryOperationKind kind)
{
    return kind != RepositoryOperationKind::merge;
}

std::optional<RepositoryOperationState> RepositoryOperationState::detect(const QString &gitDir)
{
    const MarkerFiles files(gitDir);
    RepositoryOperationState state;

    // The rebase folders come first because a stopped rebase can also leave markers such as
    // CHERRY_PICK_HEAD, which would otherwise report the wrong operation. The folder's presence
    // alone decides; every field read from it may still be absent.
    if (files.exists("rebase-merge")) {
        state.kind = RepositoryOperationKind::rebase;
        state.currentStep = parseNumber(files.markerText("rebase-merge/msgnum"));
        state.totalSteps = parseNumber(files.markerText("rebase-merge/end"));
        state.headName = refName(files.markerText("rebase-merge/head-name"));
        state.ontoOID = files.markerText("rebase-merge/onto");
        state.origHeadOID = files.markerText("rebase-merge/orig-head");
        // REBASE_HEAD lies directly in the git directory, not in the rebase folder; stopped-sha is
        // the fallback when it is absent or blank.
        state.currentCommitOID = files.markerText("REBASE_HEAD");
        if (!state.currentCommitOID)
            state.currentCommitOID = files.markerText("rebase-merge/stopped-sha");
        state.isInteractive = files.exists("rebase-merge/interactive");
        return state;
    }

    if (files.exists("rebase-apply")) {
        state.currentStep = parseNumber(files.markerText("rebase-apply/next"));
        state.totalSteps = parseNumber(files.markerText("rebase-apply/last"));
        // git am and the apply backend of rebase share this folder; the "applying" file marks git
        // am, which has no branch being moved and no onto commit to read.
        if (files.exists("rebase-apply/applying")) {
            state.kind = RepositoryOperationKind::applyMailbox;
        } else {
            state.kind = RepositoryOperationKind::rebase;
            state.headName = refName(files.markerText("rebase-apply/head-name"));
            state.ontoOID = files.markerText("rebase-apply/onto");
        }
        state.origHeadOID = files.markerText("rebase-apply/orig-head");
        state.currentCommitOID = files.markerText("REBASE_HEAD");
        return state;
    }

    // Goes by content, not existence: a blank or unreadable MERGE_HEAD counts as no merge, and the
    // checks below still run.
    if (const auto mergeHead = files.markerText("MERGE_HEAD")) {
        state.kind = RepositoryOperationKind::merge;
        state.origHeadOID = files.markerText("ORIG_HEAD");
        state.currentCommitOID = firstLine(mergeHead);
        return state;
    }

    const std::pair<RepositoryOperationKind, const char *> sequenced[] = {
        {RepositoryOperationKind::cherryPick, "CHERRY_PICK_HEAD"},
        {RepositoryOperationKind::revert, "REVERT_HEAD"},
    };
    for (const auto &[kind, marker] : sequenced) {
        const auto head = files.markerText(marker);
        if (!head)
            continue;
        // The kind is set before the sequencer files are read because those do not tell the two
        // operations apart here; the head marker does.
        state.kind = kind;
        fillSequencerProgress(files, state);
        state.origHeadOID = files.markerText("ORIG_HEAD");
        state.currentCommitOID = firstLine(head);
        return state;
    }
    return std::nullopt;
}

// "refs/heads/feature/x" gives "feature/x"; a ref outside refs/heads/ gives no branch name, so
// summary() leaves out its " of " part.
std::optional<QString> RepositoryOperationState::headBranchName() const
{
    static const QLatin1String prefix("refs/heads/");
    if (!headName || !headName->startsWith(prefix))
        return std::nullopt;
    return headName->sliced(prefix.size());
}

QString RepositoryOperationState::summary() const
{
    QString text = kind == RepositoryOperationKind::rebase && isInteractive ? QStringLiteral("Interactive Rebase")
                                                                            : displayName(kind);
    if (const auto branch = headBranchName())
        text += QStringLiteral(" of ") + *branch;
    if (currentStep && totalSteps && *totalSteps > 0)
        text += QStringLiteral(" (step %1 of %2)").arg(std::min(*currentStep, *totalSteps)).arg(*totalSteps);
    return text;
}

} // namespace brindlemoor
