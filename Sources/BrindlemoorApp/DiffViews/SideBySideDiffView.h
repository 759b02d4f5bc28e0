#pragma once
// The split diff: old lines in a left column, new lines in a right one, a header strip naming the two
// sides, vertical scrolling kept in step. Large documents are split off the GUI thread, syntax colours
// come from a background pass; results of an older document are dropped by a generation stamp.

#include "Diff/SideBySideDiffModel.h"
#include "DiffViews/DiffStagingReview.h"
#include "DiffViews/DiffViewTheme.h"
#include "Preferences/AppPreferences.h"
#include "Support/TaskHandle.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class QMenu;

namespace brindlemoor {

class SideBySideColumnView;
class SideBySideDiffAccessibility;
class SideBySideHeaderStrip;

class SideBySideDiffView final : public QWidget {
    Q_OBJECT
public:
    enum class Side { oldSide, newSide };
    static constexpr qint64 synchronousBuildLineLimit = 4000;
    static constexpr qint64 maxIntraLinePairs = 20000;
    static constexpr qsizetype maxHighlightedRows = 200000;
    static constexpr double headerHeight = 26;
    static constexpr double markerWidth = 16;
    static constexpr double textPadding = 6;

    explicit SideBySideDiffView(QWidget *parent = nullptr);
    ~SideBySideDiffView() override;

    // Rebuilds only when presence, bytes or line count differ from the document shown.
    void setDocument(std::optional<DiffDocument> document);
    [[nodiscard]] const DiffDocument *document() const { return m_document ? &*m_document : nullptr; }
    // The staging and review values the view shows and the requests it sends; its own until a pane
    // hands it the one its views share.
    [[nodiscard]] DiffStagingReview &stagingReview() const { return *m_review; }
    void setStagingReview(DiffStagingReview &review);
    void setOldTitle(const QString &title);
    void setNewTitle(const QString &title);
    void applyPreferences(const AppPreferences &preferences);

    [[nodiscard]] const QString &oldTitle() const { return m_oldTitle; }
    [[nodiscard]] const QString &newTitle() const { return m_newTitle; }
    [[nodiscard]] const QString &emptyStateTitle() const { return m_emptyStateTitle; }
    [[nodiscard]] const SideBySideDiffModel &model() const { return m_model; }
    [[nodiscard]] const QList<SideBySideRow> &rows() const { return m_rows; }
    [[nodiscard]] const QHash<qint64, QList<SyntaxTokenSpan>> &spans(Side side) const
    {
        return side == Side::oldSide ? m_oldSpans : m_newSpans;
    }
    [[nodiscard]] quint64 generation() const { return m_generation; }
    [[nodiscard]] std::pair<qint64, qint64> maxColumns() const { return m_maxColumns; }
    [[nodiscard]] bool hasTruncatedLine() const { return m_hasTruncatedLine; }
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] const DiffFontMetrics &metrics() const { return m_metrics; }
    [[nodiscard]] double lineHeight() const { return m_metrics.lineHeight; }
    [[nodiscard]] double gutterWidth() const { return m_gutterWidth; }
    [[nodiscard]] const QFont &badgeFont() const { return m_badgeFont; }
    [[nodiscard]] const ResolvedDiffTheme &theme() const { return m_look.theme; }
    [[nodiscard]] const DiffSurfaceColors &surface() const { return m_look.surface; }
    [[nodiscard]] bool syntaxColoringEnabled() const { return m_settings.syntaxColoringEnabled; }
    [[nodiscard]] bool showInvisibleCharacters() const { return m_settings.showInvisibleCharacters; }
    [[nodiscard]] qint64 tabWidth() const { return m_settings.tabWidth; }
    [[nodiscard]] SideBySideColumnView &column(Side side) const
    {
        return side == Side::oldSide ? *m_oldColumn : *m_newColumn;
    }
    [[nodiscard]] SideBySideHeaderStrip &headerStrip() const { return *m_headerStrip; }
    [[nodiscard]] SideBySideDiffAccessibility &accessibility() const { return *m_accessibility; }

    // The row menu of a column; nothing when it would be empty.
    [[nodiscard]] std::unique_ptr<QMenu> hunkMenu(qsizetype row, Side side);
    // Copies one column's vertical position to the other beyond a half-point dead band.
    void syncVerticalScroll(Side from);

signals:
    void modelApplied();
    void highlightingApplied();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void apply(SideBySideDiffModel model, quint64 generation);
    void scheduleSyntaxHighlighting();
    void recomputeColumns();
    void updateColumnFrames();
    void showLineNumbersUpTo(qint64 largest);
    void layOutGutter();
    void layoutChildren();
    bool refreshResolvedTheme();
    void paintDivider();
    void redrawAll();

    std::optional<DiffDocument> m_document;
    DiffStagingReview *m_review = nullptr;
    QString m_emptyStateTitle = QStringLiteral("No file selected");
    QString m_oldTitle = QStringLiteral("Before");
    QString m_newTitle = QStringLiteral("After");
    SideBySideDiffModel m_model;
    QList<SideBySideRow> m_rows;
    QHash<qint64, QList<SyntaxTokenSpan>> m_oldSpans;
    QHash<qint64, QList<SyntaxTokenSpan>> m_newSpans;
    TaskHandle m_highlightTask;
    TaskHandle m_buildTask;
    quint64 m_generation = 0;
    DiffFontMetrics m_metrics;
    QFont m_badgeFont;
    double m_gutterWidth = 52;
    int m_gutterDigits = 5;
    DiffViewSettings m_settings;
    DiffViewLook m_look;
    std::pair<qint64, qint64> m_maxColumns{0, 0};
    bool m_hasTruncatedLine = false;
    SideBySideHeaderStrip *m_headerStrip;
    SideBySideColumnView *m_oldColumn;
    SideBySideColumnView *m_newColumn;
    QWidget *m_centerDivider;
    bool m_isSyncingScroll = false;
    std::unique_ptr<SideBySideDiffAccessibility> m_accessibility;
};

// One column: paints its side of the rows in view; the new column carries the chunk pills.
class SideBySideColumnView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class PillAction { review, stage, discard };
    struct Pill {
        QString title;
        QRectF rect;
        PillAction action;
        // The title as it fits the pill: elided where the column is too narrow for every pill whole.
        QString shownTitle;
    };

    SideBySideColumnView(SideBySideDiffView &owner, SideBySideDiffView::Side side);

    [[nodiscard]] SideBySideDiffView::Side side() const { return m_side; }
    // Vertical position in points; fractions are kept so the dead band can be honoured.
    [[nodiscard]] double verticalOffset() const { return m_offsetY; }
    void setVerticalOffset(double y);
    void setContentSize(QSizeF size);
    [[nodiscard]] QSizeF contentSize() const { return m_contentSize; }
    [[nodiscard]] QList<Pill> pills(double y, bool reviewed) const;
    [[nodiscard]] std::optional<qsizetype> rowIndex(double y) const;
    // Point in viewport coordinates.
    void click(QPointF viewportPoint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The pill under a point in viewport coordinates, if any.
    [[nodiscard]] std::optional<Pill> pillAt(QPointF viewportPoint) const;
    void drawHunkHeader(QPainter &painter, const SideBySideRow &row, const QRectF &rect);
    void drawCell(QPainter &painter, const std::optional<SideBySideCell> &cell, const QRectF &rect);
    void drawEmptyCell(QPainter &painter, const QRectF &rect);
    void drawCellGutter(QPainter &painter, const SideBySideCell &cell, const QRectF &rect);
    double drawBadge(QPainter &painter, const QString &text, double x, double y);
    void updateScrollBars();

    SideBySideDiffView &m_owner;
    const SideBySideDiffView::Side m_side;
    double m_offsetY = 0;
    QSizeF m_contentSize;
    bool m_settingOffset = false;
};

// "Before" and "After" with the two titles above the columns, and the change summary on the right.
class SideBySideHeaderStrip final : public QWidget {
public:
    explicit SideBySideHeaderStrip(SideBySideDiffView *owner, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SideBySideDiffView *m_owner;
};

} // namespace brindlemoor
