/*
 * Builds a patch from the chosen lines of one hunk and lets git apply it to the index or the
 * working tree. buildPatch() first decides what each source line becomes in the given mode, then
 * settles the no-newline markers, and only then counts the lines for the hunk header.
 * applyLineSelection() ties this to applyPatchUnlocked(), which compares the index blob with the
 * expected one just before git runs. Selected line indices refer to the same document the patch is
 * built from. Both a blob mismatch and a patch git refuses are reported as a stale index.
 */
#include "Diff/PatchStagingEngine.h"

#include "Git/CommonDirCoordinator.h"
#include "Git/GitCommandResult.h"
#include "Git/GitRunner.h"
#include "Git/RepositoryContext.h"
#include "Platform/PathBytes.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace brindlemoor::PatchStagingEngine {

namespace {

// A hunk line as the diff shows it. A no-newline marker is attached to the line it follows instead
// of being a line of its own, so it goes or stays with that line.
struct SourceHunkLine {
    qint64 lineIndex = 0;
    DiffLineKind kind = DiffLineKind::context;
    QByteArray payloadBytes; // without the marker byte; a carriage return at the end is kept
    std::optional<QByteArray> noNewlineMarkerBytes;
};

// A line as the patch will show it; its kind and marker may differ from those of its source.
struct EmittedPatchLine {
    DiffLineKind kind = DiffLineKind::context; // context, deletion or addition
    QByteArray payload;
    std::optional<QByteArray> noNewline;
};

QStringList applyArguments(Mode mode)
{
    // --unidiff-zero is needed because a selection can leave a hunk without context lines, which
    // git apply refuses by default. The reverse modes take the change back out: unstage from the
    // index through --cached, discard from the working tree files.
    switch (mode) {
    case Mode::stage:
        return {QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--unidiff-zero"),
                QStringLiteral("--whitespace=nowarn")};
    case Mode::unstage:
        return {QStringLiteral("apply"), QStringLiteral("--cached"), QStringLiteral("--reverse"),
                QStringLiteral("--unidiff-zero"), QStringLiteral("--whitespace=nowarn")};
    case Mode::discard:
        break;
    }
    return {QStringLiteral("apply"), QStringLiteral("--reverse"), QStringLiteral("--unidiff-zero"),
            QStringLiteral("--whitespace=nowarn")};
}

// A mode line or index line of a file header that gives one side the mode of a symbolic link.
bool namesSymbolicLinkMode(QByteArrayView line)
{
    // When a link only changes its target, the mode stands at the end of the index line, as in
    // "index 1234567..89abcde 120000". The prefix test keeps a path line such as "+++ b/notes
    // 120000" from matching.
    if (!line.endsWith(" 120000"))
        return false;
    for (const char *prefix : {"index ", "old mode ", "new mode ", "new file mode ", "deleted file mode "}) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

bool isChange(DiffLineKind kind)
{
    return kind == DiffLineKind::addition || kind == DiffLineKind::deletion;
}

// What a source line becomes: staging keeps what the index already has (unselected deletions stay,
// unselected additions are not there yet); the reverse modes work against the other side.
std::optional<DiffLineKind> emittedKind(DiffLineKind kind, bool selected, Mode mode)
{
    // For a hunk that replaces a with b where only b is selected, staging turns the removal of a
    // into context and adds b, so the index ends up with both. In the reverse modes the removal of
    // a is dropped, because a is not in the text being changed, and only the addition of b is
    // undone.
    if (kind == DiffLineKind::context || selected)
        return kind;
    if (mode == Mode::stage)
        return kind == DiffLineKind::deletion ? std::optional(DiffLineKind::context) : std::nullopt;
    return kind == DiffLineKind::addition ? std::optional(DiffLineKind::context) : std::nullopt;
}

} // namespace

PatchFileHeader fileHeader(const DiffDocument &document, const DiffFileDescriptor &file)
{
    PatchFileHeader header;
    for (qint64 k = file.headerStartLine; k < file.headerStartLine + file.headerLineCount; ++k) {
        const QByteArray line = document.rawBytes(k);
        // Copies the header lines unchanged and notes two facts on the way: whether path lines are
        // present, and whether either side is a symbolic link. buildPatch() depends on both.
        header.hasPathLines = header.hasPathLines || line.startsWith("--- ") || line.startsWith("+++ ");
        header.isSymbolicLink = header.isSymbolicLink || namesSymbolicLinkMode(line);
        header.bytes += line;
        header.bytes += '\n';
    }
    return header;
}

QByteArray buildPatch(const DiffDocument &document, qint64 hunkIndex, const DiffLineSet &selectedLineIndices,
                      Mode mode)
{
    // Both indices are checked here, before either is used. applyLineSelection() relies on this
    // when it looks up the file after the patch is built.
    if (hunkIndex < 0 || hunkIndex >= document.hunks.size())
        throw GitError::invalidPatch(QStringLiteral("Hunk index %1 out of bounds.").arg(hunkIndex));
    const DiffHunkDescriptor &hunk = document.hunks[hunkIndex];
    if (hunk.fileIndex < 0 || hunk.fileIndex >= document.files.size())
        throw GitError::invalidPatch(QStringLiteral("Hunk index %1 out of bounds.").arg(hunkIndex));
    const DiffFileDescriptor &file = document.files[hunk.fileIndex];

    // `lineCount` is counted from the hunk header line, and the end is held to the lines the
    // document really has.
    const qint64 end = std::min<qint64>(hunk.headerLineIndex + hunk.lineCount, document.lines.size());
    std::vector<SourceHunkLine> sources;
    for (qint64 k = hunk.firstContentLineIndex; k < end; ++k) {
        const DiffLineKind kind = document.lines[k].kind;
        // Marker lines are skipped here because the line before them picks them up below.
        if (kind != DiffLineKind::context && !isChange(kind))
            continue;
        SourceHunkLine source;
        source.lineIndex = k;
        source.kind = kind;
        // Drops the leading '+', '-' or blank, since a line may be written back with a different
        // one.
        source.payloadBytes = document.rawBytes(k).mid(1);
        if (k + 1 < end && document.lines[k + 1].kind == DiffLineKind::noNewlineMarker)
            source.noNewlineMarkerBytes = document.rawBytes(k + 1);
        sources.push_back(std::move(source));
    }

    // Selected context lines and indices outside this hunk do not count, so a selection made only
    // of those is refused rather than giving a patch that changes nothing.
    const bool anyChangeSelected = std::any_of(sources.cbegin(), sources.cend(), [&](const SourceHunkLine &source) {
        return isChange(source.kind) && selectedLineIndices.count(source.lineIndex) > 0;
    });
    if (!anyChangeSelected)
        throw GitError::invalidPatch(QStringLiteral("No addition or deletion lines selected."));
    // A link's target is one line without a line feed; part of its change would be a target that
    // holds a line break, so the change goes whole.
    const PatchFileHeader header = fileHeader(document, file);
    std::vector<std::pair<const SourceHunkLine *, DiffLineKind>> kept;
    for (const SourceHunkLine &source : sources) {
        // For a link one selected change is enough to take the whole hunk.
        const bool selected = header.isSymbolicLink || selectedLineIndices.count(source.lineIndex) > 0;
        if (const auto kind = emittedKind(source.kind, selected, mode))
            kept.emplace_back(&source, *kind);
    }

    // laterNew[i] / laterOld[i]: a kept line after i still lies on the new / old side, so line i is
    // not the last line there and must not carry a no-newline marker on that side.
    std::vector<bool> laterNew(kept.size(), false);
    std::vector<bool> laterOld(kept.size(), false);
    // Runs backwards so that each entry builds on the one after it. The last kept line has nothing
    // behind it and keeps false on both sides.
    for (size_t i = kept.size(); i-- > 1;) {
        const DiffLineKind kind = kept[i].second;
        laterNew[i - 1] = laterNew[i] || kind == DiffLineKind::context || kind == DiffLineKind::addition;
        laterOld[i - 1] = laterOld[i] || kind == DiffLineKind::context || kind == DiffLineKind::deletion;
    }
    std::vector<EmittedPatchLine> emitted;
    // One spare place, because the split below turns a single kept line into two.
    emitted.reserve(kept.size() + 1);
    for (size_t i = 0; i < kept.size(); ++i) {
        const SourceHunkLine &source = *kept[i].first;
        const DiffLineKind kind = kept[i].second;
        const auto &marker = source.noNewlineMarkerBytes;
        switch (kind) {
        case DiffLineKind::deletion:
            // A deletion lies only on the old side and an addition only on the new one, so each
            // asks just its own side whether it is still the last line.
            emitted.push_back({kind, source.payloadBytes, laterOld[i] ? std::nullopt : marker});
            break;
        case DiffLineKind::addition:
            emitted.push_back({kind, source.payloadBytes, laterNew[i] ? std::nullopt : marker});
            break;
        default:
            if (!marker) {
                // Say the old file is "a" without a line feed, the new one has lines a and b, and
                // only b is staged. The unselected removal of a is kept as context with its
                // marker, but b follows on the new side. Writing a as removed with the marker and
                // added again without it gives "a" its line feed, so b lands on its own line; the
                // header then counts 1 old and 2 new lines.
                emitted.push_back({DiffLineKind::context, source.payloadBytes, std::nullopt});
            } else if (mode == Mode::stage && source.kind == DiffLineKind::deletion && laterNew[i]) {
                // Last in the old file, but the new file goes on after it: it gains a line feed.
                emitted.push_back({DiffLineKind::deletion, source.payloadBytes, marker});
                emitted.push_back({DiffLineKind::addition, source.payloadBytes, std::nullopt});
            } else {
                // A context line lies on both sides, so its marker survives only when nothing
                // follows on either.
                emitted.push_back({DiffLineKind::context, source.payloadBytes,
                                   laterOld[i] || laterNew[i] ? std::nullopt : marker});
            }
            break;
        }
    }

    QByteArray patch = header.bytes;
    // One path line of either kind is enough to skip this, so the pair is built from the
    // descriptor only when the header had neither.
    if (!header.hasPathLines) {
        patch += "--- a/" + encodePathBytes(file.oldPath) + '\n';
        patch += "+++ b/" + encodePathBytes(file.newPath) + '\n';
    }

    qint64 oldCount = 0;
    qint64 newCount = 0;
    // Counted from the emitted lines, because dropped and converted lines make the counts of the
    // source hunk wrong. Context counts on both sides; no-newline markers are not counted at all.
    for (const EmittedPatchLine &line : emitted) {
        oldCount += line.kind != DiffLineKind::addition ? 1 : 0;
        newCount += line.kind != DiffLineKind::deletion ? 1 : 0;
    }
    const qint64 oldStart = oldCount == 0 ? 0 : hunk.oldStart;
    // Staging applies to the old side, and other changes of the file are not part of this patch,
    // so both sides start at the old position: a hunk at -10 +14 is written as -10 +10. In reverse
    // git looks for the new side in its target, so there the new start is kept.
    const qint64 newStart = newCount == 0 ? 0 : (mode == Mode::stage ? hunk.oldStart : hunk.newStart);
    patch += "@@ -" + QByteArray::number(oldStart) + ',' + QByteArray::number(oldCount) + " +" +
             QByteArray::number(newStart) + ',' + QByteArray::number(newCount) + " @@\n";

    for (const EmittedPatchLine &line : emitted) {
        patch += line.kind == DiffLineKind::addition ? '+' : line.kind == DiffLineKind::deletion ? '-' : ' ';
        patch += line.payload;
        patch += '\n';
        // The marker needs its own line directly after the line it belongs to.
        if (line.noNewline) {
            patch += *line.noNewline;
            patch += '\n';
        }
    }
    return patch;
}

// Takes no slot itself, so callers must already hold the coordinator's, as applyLineSelection()
// does. Without an expected blob id the comparison is skipped and only git's own check of the hunk
// remains.
void applyPatchUnlocked(const QByteArray &patch, const QString &path,
                        const std::optional<QString> &expectedIndexBlobOID, Mode mode,
                        const RepositoryContext &context, const GitRunner &runner, const CancellationToken &token)
{
    if (expectedIndexBlobOID) {
        const std::optional<QString> current = currentIndexBlobOID(path, context, runner, token);
        // An index without the path gives no id, which also differs from the expected one and is
        // reported as "none".
        if (current != expectedIndexBlobOID) {
            throw GitError::staleIndex(path, QStringLiteral("Expected index blob ") + *expectedIndexBlobOID +
                                                 QStringLiteral(", found ") +
                                                 current.value_or(QStringLiteral("none")) + QLatin1Char('.'));
        }
    }

    // No dry run first: git checks every hunk before it writes anything, and exits 1 when one does
    // not apply; a lock or a crash keeps the runner's own error.
    try {
        (void)runner.run(applyArguments(mode), context.worktreeRoot, GitRunOptions::write(token).withStdin(patch));
    } catch (const GitError &error) {
        const std::optional<GitCommandResult> &result = error.result();
        // Only a plain exit with code 1 is taken to mean that the patch no longer fits. Other
        // failures, including a run ended by a signal, are thrown on unchanged, so they are not
        // mistaken for a stale index.
        if (error.kind() != GitError::Kind::commandFailed || !result || result->exitCode != 1 ||
            result->terminationSignal)
            throw;
        throw GitError::staleIndex(path, result->stderrString().trimmed());
    }
}

void applyLineSelection(const DiffDocument &document, qint64 hunkIndex, const DiffLineSet &selectedLineIndices,
                        const std::optional<QString> &expectedIndexBlobOID,
                        const std::optional<QString> &overridePath, Mode mode, const RepositoryContext &context,
                        CommonDirCoordinator &coordinator, const GitRunner &runner, const CancellationToken &token)
{
    // A bad selection fails before the slot is taken.
    const QByteArray patch = buildPatch(document, hunkIndex, selectedLineIndices, mode);
    // The override changes only which path is compared in the index and named in errors; the patch
    // keeps the paths of its own header.
    const QString path = overridePath.value_or(document.files[document.hunks[hunkIndex].fileIndex].displayPath());
    // The blob comparison and the apply share one callback, so both happen within the same slot.
    coordinator.withSerializedMutation(
        [&] { applyPatchUnlocked(patch, path, expectedIndexBlobOID, mode, context, runner, token); });
}

std::optional<QString> currentIndexBlobOID(const QString &path, const RepositoryContext &context,
                                           const GitRunner &runner, const CancellationToken &token)
{
    const GitCommandResult result = runner.run(
        {QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z"), QStringLiteral("--"), path},
        context.worktreeRoot, GitRunOptions::probe(token));
    // For a path the index does not hold, git succeeds with empty output, so both that and a
    // failed run return nothing.
    if (!result.succeeded() || result.stdoutBytes.isEmpty())
        return std::nullopt;

    // With -z a record ends in a NUL and its path is not quoted. Only the first record is used,
    // even when a path has several stages.
    const qsizetype nul = result.stdoutBytes.indexOf('\0');
    const QString record = QString::fromUtf8(nul < 0 ? result.stdoutBytes : result.stdoutBytes.left(nul));
    const qsizetype tab = record.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return std::nullopt;
    // The part before the tab is mode, blob id and stage, as in "100644 <id> 0", so the id is the
    // second piece. Cutting at the tab first keeps blanks in the path out of the split.
    const QStringList pieces = record.left(tab).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces[1];
}

} // namespace brindlemoor::PatchStagingEngine
