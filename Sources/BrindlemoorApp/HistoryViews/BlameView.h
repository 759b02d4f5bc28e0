#pragma once
// The lines of a blame, painted row by row for the rows in view only: a strip in the age heat of the
// line's commit, a gutter naming the commit at the first line of each group, the line number and the
// line's text in the diff theme's colours. Each row's record is made once per document; a row's text
// is laid out when it first comes into view. Hovering a row (or moving the keyboard's current row)
// lights every line of its commit; a click or Return opens the commit.

#include "DiffViews/DiffViewTheme.h"

#include "History/Blame.h"
#include "Preferences/PreferenceOptions.h"
#include "Text/SyntaxTypes.h"

#include <QAbstractScrollArea>
#include <QDateTime>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QMenu;
class QTextLayout;

namespace brindlemoor {

struct BlameViewSettings {
    ResolvedDiffTheme theme;
    QColor codeBackground;
    CommitDateFormatOption dateFormat = CommitDateFormatOption::dotShort;
    bool syntaxColoring = true;
    qint64 tabWidth = 4; // any value; the rows clamp it to 2…8
    QString fontName;
};

class BlameView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit BlameView(QWidget *parent = nullptr);
    ~BlameView() override;

    // A new document drops the spans of the one before; the scroll position starts at the top.
    void setDocument(std::shared_ptr<const BlameDocument> document, const QString &path);
    [[nodiscard]] const std::shared_ptr<const BlameDocument> &document() const { return m_document; }
    // Applied only while `forDocument` is the one shown: spans never colour another load's lines.
    void setSpans(const std::shared_ptr<const BlameDocument> &forDocument, QList<QList<SyntaxTokenSpan>> spans);
    void clearSpans();
    [[nodiscard]] bool hasSpans() const { return !m_spans.isEmpty(); }
    void setSettings(const BlameViewSettings &settings);

    [[nodiscard]] const std::optional<QString> &hoveredOID() const { return m_hoveredOID; }
    [[nodiscard]] int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);
    [[nodiscard]] int rowAt(const QPoint &viewportPosition) const;
    // The row's rectangle in the viewport, as painted now.
    [[nodiscard]] QRect rowRect(int row) const;
    // "   7": the line number padded to the digits of the line count, at least three.
    [[nodiscard]] QString lineNumberText(int row) const;
    // The gutter's id, author and date; all empty on a line that continues its group.
    [[nodiscard]] QStringList gutterTexts(int row) const;
    // The text drawn for the row and its colours, as laid out for painting.
    [[nodiscard]] QString codeText(int row) const;
    [[nodiscard]] QColor colorAt(int row, qint64 position) const;
    [[nodiscard]] QString tooltip(int row) const;
    [[nodiscard]] int rowCount() const { return int(m_rows.size()); }
    // What a screen reader says of a row: its line number, commit, author and date, and its text.
    [[nodiscard]] QString accessibleRowText(int row) const;
    // The rows [first, last) a screen reader is offered: those in view and a screen either side.
    [[nodiscard]] std::pair<int, int> accessibleRows() const;
    [[nodiscard]] QColor heatColor(int row) const;
    void fillRowMenu(QMenu &menu, int row);
    // Rows whose text is laid out and kept: those painted since the document, spans or settings came.
    [[nodiscard]] qint64 laidOutRowCount() const { return qint64(m_layouts.size()); }

signals:
    void openCommitRequested(const QString &oid);
    // Once per document, after its first rows were painted.
    void rowsPainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct RowRecord {
        QColor heat;
        double heatValue = 0;
        int commit = -1; // into m_gutters; -1 when the document names no commit for the line
        bool uncommitted = false;
        bool startsGroup = false;
    };
    struct CommitGutter {
        QString oid;
        QString id;
        QString author;
        QString date;
        QString tooltip;
        bool uncommitted = false;
    };

    void buildRecords();
    void updateScrollBars();
    void setHovered(const std::optional<QString> &oid);
    void openRow(int row);
    void showRowMenu(int row, const QPoint &globalPosition);
    [[nodiscard]] qint64 clampedTabWidth() const;
    [[nodiscard]] int lineNumberWidth() const;
    [[nodiscard]] int codeLeft() const;
    [[nodiscard]] QTextLayout &layoutFor(int row) const;
    void dropLayouts();

    std::shared_ptr<const BlameDocument> m_document;
    QString m_path;
    QString m_extension;
    QList<QList<SyntaxTokenSpan>> m_spans;
    BlameViewSettings m_settings;
    QFont m_codeFont;
    std::vector<RowRecord> m_rows;
    std::vector<CommitGutter> m_gutters;
    qint64 m_longestLine = 0; // in UTF-16 units with tabs expanded
    int m_digits = 3;
    std::optional<QString> m_hoveredOID;
    int m_currentRow = -1;
    int m_pressedRow = -1;
    bool m_paintedRows = false;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> m_layouts;
};

} // namespace brindlemoor
