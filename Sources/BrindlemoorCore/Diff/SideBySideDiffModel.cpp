/*
 * Turns a parsed diff into the rows of the split layout, and converts a layout mode to its raw
 * text, its title and back. The builder walks the document's lines once, adding header and context
 * rows as it meets them while collecting deletions and additions until something ends the run. A
 * flush then pairs the collected lines by position, so the rows stay in document order. A builder
 * serves a single run, because the finished model is moved out of it.
 */
#include "Diff/SideBySideDiffModel.h"

#include "Text/RawValues.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace brindlemoor {

QString rawValue(DiffLayoutMode mode)
{
    return mode == DiffLayoutMode::unified ? QStringLiteral("unified") : QStringLiteral("sideBySide");
}

std::optional<DiffLayoutMode> diffLayoutModeFromRawValue(const QString &raw)
{
    return caseWithRawValue(allDiffLayoutModes, raw);
}

QString title(DiffLayoutMode mode)
{
    return mode == DiffLayoutMode::unified ? QStringLiteral("Unified") : QStringLiteral("Split");
}

const SideBySideDiffModel SideBySideDiffModel::empty{};

namespace {

// Holds the document by reference, so the document must outlive the builder. m_removed and m_added
// are line indices of the run in progress, and m_fileIndex and m_hunkIndex tell where that run
// belongs.
class Builder {
public:
    // A negative pair limit counts as 0, which gives rows without word highlights.
    Builder(const DiffDocument &document, qint64 maxIntraLinePairs)
        : m_document(document), m_budget(std::max<qint64>(0, maxIntraLinePairs)),
          m_markerFollows(size_t(document.lines.size()), false)
    {
        // Looks one line ahead, so a cell can tell that a marker follows it without the walk
        // having reached the marker. The last line has no follower and keeps its initial false.
        const qsizetype count = document.lines.size();
        for (qsizetype i = 0; i + 1 < count; ++i)
            m_markerFollows[size_t(i)] = document.lines[i + 1].kind == DiffLineKind::noNewlineMarker;
        // A line adds at most one row, so the line count is an upper bound for the rows.
        m_model.rows.reserve(count);
    }

    SideBySideDiffModel run()
    {
        const qsizetype count = m_document.lines.size();
        for (qsizetype i = 0; i < count; ++i) {
            const DiffLineIndex &line = m_document.lines[i];
            // Pending changes go out before the indices move on, because flush stamps its rows
            // with them. This also keeps a deletion at the end of one hunk from facing an addition
            // at the start of the next.
            if (line.fileIndex != m_fileIndex || line.hunkIndex != m_hunkIndex) {
                flush();
                m_fileIndex = line.fileIndex;
                m_hunkIndex = line.hunkIndex;
            }
            switch (line.kind) {
            case DiffLineKind::fileHeader:
                // Only the first header line of a file makes a row.
                if (line.fileIndex >= 0 && line.fileIndex < m_document.files.size()
                    && !m_filesWithHeader.contains(line.fileIndex)) {
                    m_filesWithHeader.insert(line.fileIndex);
                    m_model.rows.append(SideBySideRow{SideBySideRowKind::fileHeader, line.fileIndex, -1, i, {}, {}});
                }
                break;
            case DiffLineKind::hunkHeader:
                m_model.rows.append(
                    SideBySideRow{SideBySideRowKind::hunkHeader, line.fileIndex, line.hunkIndex, i, {}, {}});
                break;
            case DiffLineKind::context:
                flush();
                m_model.rows.append(SideBySideRow{SideBySideRowKind::context, m_fileIndex, m_hunkIndex, std::nullopt,
                                                  cell(i, line.oldLineNumber), cell(i, line.newLineNumber)});
                break;
            case DiffLineKind::addition:
                ++m_model.additions;
                m_added.push_back(i);
                break;
            case DiffLineKind::deletion:
                ++m_model.deletions;
                // A deletion after additions begins a new run. For -a, +b, -c the flush here makes
                // a face b, and c waits for its own partner.
                if (!m_added.empty())
                    flush();
                m_removed.push_back(i);
                break;
            // Neither makes a row nor flushes, so a deletion followed by its marker still faces
            // the addition after it. The marker shows up as a flag on the cell instead.
            case DiffLineKind::noNewlineMarker:
                break;
            }
        }
        // A run that ends the document has no later line to flush it.
        flush();
        return std::move(m_model);
    }

private:
    SideBySideCell cell(qsizetype line, qint64 number) const
    {
        return SideBySideCell{line, number, m_document.lines[line].kind, {}, m_markerFollows[size_t(line)]};
    }

    // The line's text for word comparison: its marker is not part of what changed.
    QString comparedText(qsizetype line) const
    {
        QString text = m_document.renderedLine(line, DiffDocument::renderLineByteLimit).text;
        if (!text.isEmpty())
            text.remove(0, 1);
        return text;
    }

    // Pairs the k-th deletion with the k-th addition and gives the surplus of the longer side rows
    // of its own. Three deletions and two additions make two modified rows and one deletionOnly
    // row; with nothing pending no row is added.
    void flush()
    {
        const size_t count = std::max(m_removed.size(), m_added.size());
        for (size_t k = 0; k < count; ++k) {
            SideBySideRow row{SideBySideRowKind::modified, m_fileIndex, m_hunkIndex, std::nullopt, {}, {}};
            if (k < m_removed.size() && k < m_added.size()) {
                const qsizetype removed = m_removed[k];
                const qsizetype added = m_added[k];
                row.left = cell(removed, m_document.lines[removed].oldLineNumber);
                row.right = cell(added, m_document.lines[added].newLineNumber);
                // Over-long lines do not use up the budget, so later ordinary pairs still get highlights.
                if (m_budget > 0 && m_document.lines[removed].displayByteLength <= SideBySideDiffModel::maxIntraLineBytes
                    && m_document.lines[added].displayByteLength <= SideBySideDiffModel::maxIntraLineBytes) {
                    // Spent before the comparison, so a pair for which compute returns nothing
                    // still counts. The budget bounds the comparisons made, not the highlights
                    // shown.
                    --m_budget;
                    if (auto result = IntraLineDiff::compute(comparedText(removed), comparedText(added))) {
                        row.left->highlightRanges = std::move(result->oldRanges);
                        row.right->highlightRanges = std::move(result->newRanges);
                    }
                }
            } else if (k < m_removed.size()) {
                row.kind = SideBySideRowKind::deletionOnly;
                row.left = cell(m_removed[k], m_document.lines[m_removed[k]].oldLineNumber);
            } else {
                row.kind = SideBySideRowKind::additionOnly;
                row.right = cell(m_added[k], m_document.lines[m_added[k]].newLineNumber);
            }
            m_model.rows.append(std::move(row));
        }
        m_removed.clear();
        m_added.clear();
    }

    const DiffDocument &m_document;
    qint64 m_budget;
    std::vector<bool> m_markerFollows;
    SideBySideDiffModel m_model;
    QSet<qint64> m_filesWithHeader;
    std::vector<qsizetype> m_removed;
    std::vector<qsizetype> m_added;
    qint64 m_fileIndex = -1;
    qint64 m_hunkIndex = -1;
};

} // namespace

SideBySideDiffModel SideBySideDiffModel::build(const DiffDocument &document, qint64 maxIntraLinePairs)
{
    if (document.lines.isEmpty())
        return empty;
    return Builder(document, maxIntraLinePairs).run();
}

// Searches the rows from the top and returns nothing when the hunk has no header row.
std::optional<qsizetype> SideBySideDiffModel::headerRow(qint64 hunkIndex) const
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].kind == SideBySideRowKind::hunkHeader && rows[i].hunkIndex == hunkIndex)
            return i;
    }
    return std::nullopt;
}

} // namespace brindlemoor
