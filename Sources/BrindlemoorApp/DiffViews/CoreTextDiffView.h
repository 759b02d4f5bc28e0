#pragma once
// The unified diff view: one scroll area that paints a parsed diff row by row (summary banner,
// gutter, row colours, word marks, syntax colours of the rows in view, chunk bars with their pills),
// selects and stages lines with mouse and keyboard and offers the rows to screen readers. It never
// runs git: every action goes to its owner through its DiffStagingReview.

#include "Diff/DiffDocument.h"
#include "Diff/DiffKeyboardSelection.h"
#include "DiffViews/DiffStagingReview.h"
#include "DiffViews/DiffViewTheme.h"
#include "Preferences/AppPreferences.h"
#include "Support/TaskHandle.h"
#include "Text/SyntaxHighlighter.h"
#include "Text/TabExpandedText.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QAccessibleInterface;
class QMenu;
class QTextLine;

namespace brindlemoor {

class DiffAccessibilityElements;

class CoreTextDiffView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double textPaddingLeft = 12;
    static constexpr double summaryBannerHeight = 48;
    static constexpr double pillSpacing = 8;

    explicit CoreTextDiffView(QWidget *parent = nullptr);
    ~CoreTextDiffView() override;

    // Every write replaces the document: selections and caches go, colouring starts over.
    void setDocument(std::optional<DiffDocument> document);
    void setDocument(std::shared_ptr<const DiffDocument> document);
    [[nodiscard]] const DiffDocument *document() const { return m_document.get(); }

    // The staging and review values the view shows and the requests it sends; its own until a pane
    // hands it the one its views share.
    [[nodiscard]] DiffStagingReview &stagingReview() const { return *m_review; }
    void setStagingReview(DiffStagingReview &review);
    void setEmptyStateTitle(const QString &title);
    void setSyntaxHighlighter(std::shared_ptr<const SyntaxHighlighter> highlighter);
    [[nodiscard]] const QString &emptyStateTitle() const { return m_emptyStateTitle; }

    void applyPreferences(const AppPreferences &preferences);
    void updateDocumentFrameSize();
    // The size of everything the view can show; the scroll bars cover it.
    [[nodiscard]] QSizeF documentSize() const { return m_documentSize; }

    // Display rows [first, last) meeting a rectangle in document coordinates.
    [[nodiscard]] std::pair<qsizetype, qsizetype> visibleLineRange(const QRectF &rect) const;
    // The part of the document the viewport shows, in document coordinates.
    [[nodiscard]] QRectF visibleRect() const;
    void scrollRectToVisible(const QRectF &rect);

    [[nodiscard]] double lineHeight() const { return m_metrics.lineHeight; }
    [[nodiscard]] double gutterWidth() const { return m_gutterWidth; }
    [[nodiscard]] double gutterNewColumnX() const { return m_gutterNewColumnX; }
    [[nodiscard]] const QFont &monoFont() const { return m_metrics.monoFont; }
    [[nodiscard]] const QFont &hunkFont() const { return m_metrics.hunkFont; }
    [[nodiscard]] const QFont &gutterFont() const { return m_metrics.gutterFont; }
    [[nodiscard]] qint64 tabWidth() const { return m_settings.tabWidth; }
    [[nodiscard]] bool syntaxColoringEnabled() const { return m_settings.syntaxColoringEnabled; }
    [[nodiscard]] bool showInvisibleCharacters() const { return m_settings.showInvisibleCharacters; }
    [[nodiscard]] const ResolvedDiffTheme &theme() const { return m_look.theme; }
    [[nodiscard]] const DiffSurfaceColors &surface() const { return m_look.surface; }
    [[nodiscard]] const QList<qint64> &visibleLineIndices() const { return m_visibleLineIndices; }
    [[nodiscard]] const QString &summaryLine1() const { return m_summaryLine1; }
    [[nodiscard]] const QString &summaryLine2() const { return m_summaryLine2; }
    [[nodiscard]] qint64 maxVisibleLineColumns() const { return m_maxVisibleLineColumns; }
    [[nodiscard]] bool hasTruncatedVisibleLine() const { return m_hasTruncatedVisibleLine; }
    [[nodiscard]] double truncationBadgeReserve() const;
    [[nodiscard]] quint64 highlightGeneration() const { return m_highlightGeneration; }
    [[nodiscard]] const QHash<qint64, QList<SyntaxTokenSpan>> &highlightCache() const { return m_highlightCache; }
    [[nodiscard]] const QHash<qint64, QList<Utf16Range>> &intraLineCache() const { return m_intraLineCache; }
    // An estimate of the bytes the view keeps beside the document: rows, pairs and caches.
    [[nodiscard]] qint64 retainedBytes() const;

    // The drawn text of a row and where its colours go, for painting and for tests.
    struct RowText {
        QString text;
        QList<QPair<Utf16Range, QColor>> colours; // later entries win where they overlap
        std::optional<QString> badge;
    };
    [[nodiscard]] RowText rowText(qint64 lineIndex) const;
    // Changed UTF-16 ranges of a line after its marker, tabs as spaces; computed once per pair.
    [[nodiscard]] QList<Utf16Range> intraLineRanges(qint64 lineIndex);
    // Pill rectangles of the chunk bar whose row starts at `y` (document coordinates).
    [[nodiscard]] QRectF hunkStageButtonRect(double y) const;
    [[nodiscard]] QRectF hunkDiscardButtonRect(double y) const;
    [[nodiscard]] QRectF hunkReviewedButtonRect(double y) const;
    [[nodiscard]] double rowTop(qsizetype displayRow) const { return summaryBannerHeight + displayRow * m_metrics.lineHeight; }

    // Mouse selection, shared with the keyboard and accessibility.
    [[nodiscard]] const DiffLineSet &selectedLines() const { return m_selectedLines; }
    [[nodiscard]] std::optional<qint64> selectedHunkIndex() const { return m_selectedHunkIndex; }
    [[nodiscard]] std::optional<qint64> dragAnchorLine() const { return m_dragAnchorLine; }
    [[nodiscard]] const DiffKeyboardSelection &keyboardSelection() const { return m_keyboardSelection; }
    void clearSelection();
    void copy();
    void selectAll();

    // Position is in viewport coordinates; the menu is built from the state at this moment.
    [[nodiscard]] std::unique_ptr<QMenu> contextMenu(const QPoint &viewportPosition);
    [[nodiscard]] bool handleDiffKeyDown(const QKeyEvent &event);
    [[nodiscard]] QList<DiffSelectionRow> keyboardSelectionRows() const;
    [[nodiscard]] QString accessibilityLabelForLine(qint64 lineIndex) const;
    void stageKeyboardSelection();
    void syncKeyboardSelectionFromMouse();
    void applyKeyboardSelection(bool announce);
    void jumpHunkFromAccessibility(DiffKeyboardSelection::Direction direction);
    void selectLineFromAccessibility(qint64 lineIndex);
    bool stageHunkFromAccessibility(qint64 hunkIndex);

    // Accessibility: the view's label and help, and the rows screen readers see.
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] QString accessibleHelp() const;
    [[nodiscard]] std::pair<qsizetype, qsizetype> accessibleChildRows() const;
    [[nodiscard]] QList<qsizetype> accessibleSelectedRows() const;
    // The element of a display row, kept per line for the life of the document.
    [[nodiscard]] QAccessibleInterface *accessibleElement(qsizetype displayRow) const;
    [[nodiscard]] DiffAccessibilityElements &accessibilityElements() const { return *m_accessibilityElementCache; }

signals:
    // A background colouring pass was stored (tests wait for it).
    void highlightingApplied();
    // The selected lines changed: their chunk and lines, none after a click outside or a new document.
    void lineSelectionChanged(std::optional<qint64> hunk, const brindlemoor::DiffLineSet &lines);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void documentDidChange();
    void rebuildDisplayIndex();
    void recomputeContentColumns();
    void applyFontMetrics(const QString &name, double size);
    void layOutGutter();
    bool refreshResolvedTheme();
    void redraw();
    void reportSelection();
    [[nodiscard]] std::optional<std::pair<qsizetype, qint64>> displayAndDocIndex(double y) const;
    [[nodiscard]] QPointF documentPoint(const QPoint &viewportPosition) const;
    [[nodiscard]] double pillWidth(const QStringList &titles) const;
    [[nodiscard]] double pillRight() const;
    [[nodiscard]] bool stageOn() const;
    [[nodiscard]] bool discardOn() const;
    [[nodiscard]] QString filePathForLine(const DiffLineIndex &line) const;
    [[nodiscard]] bool isReviewed(qint64 hunkIndex) const;
    [[nodiscard]] QColor hunkBarBackgroundColor(bool reviewed) const;
    void selectChangedRange(qint64 from, qint64 to, qint64 hunk, bool replace);
    void scheduleViewportHighlighting(const QList<qint64> &lineIndices);
    void pairChangedLines(qint64 hunkIndex);

    void drawSummaryBanner(QPainter &painter);
    void drawEmptyState(QPainter &painter);
    void drawRow(QPainter &painter, qsizetype displayRow, qint64 lineIndex);
    void drawRowBackground(QPainter &painter, const DiffLineIndex &line, double y, double width, bool selected);
    void drawGutter(QPainter &painter, const DiffLineIndex &line, double y);
    void drawIntraLineMarks(QPainter &painter, const DiffLineIndex &line, qint64 lineIndex, const QTextLine &textLine,
                            qint64 length, double x, double y);
    void drawHunkHeaderActions(QPainter &painter, qint64 hunkIndex, double y);
    void drawPill(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &outline,
                  const QString &title, const QColor &titleColour);
    void drawTruncationBadge(QPainter &painter, const QString &text, double x, double y);

    std::shared_ptr<const DiffDocument> m_document;
    DiffStagingReview *m_review = nullptr;
    QString m_emptyStateTitle = QStringLiteral("No file selected");
    std::shared_ptr<const SyntaxHighlighter> m_syntaxHighlighter;

    double m_gutterWidth = 88;
    double m_gutterNewColumnX = 46;
    int m_gutterDigits = 4;
    DiffLineSet m_selectedLines;
    std::optional<qint64> m_selectedHunkIndex;
    std::optional<qint64> m_dragAnchorLine;
    DiffKeyboardSelection m_keyboardSelection;
    QHash<qint64, QList<SyntaxTokenSpan>> m_highlightCache;
    quint64 m_highlightGeneration = 0;
    TaskHandle m_highlightTask;
    QHash<qint64, qint64> m_pairedChangeLines; // filled one chunk at a time, when a line of it is drawn
    QSet<qint64> m_pairedHunks;
    QHash<qint64, QList<Utf16Range>> m_intraLineCache;
    QList<qint64> m_visibleLineIndices;
    QString m_summaryLine1;
    QString m_summaryLine2;
    qint64 m_maxVisibleLineColumns = 0;
    bool m_hasTruncatedVisibleLine = false;
    DiffFontMetrics m_metrics;
    QFont m_badgeFont;
    DiffViewSettings m_settings;
    DiffViewLook m_look;
    QSizeF m_documentSize;
    std::unique_ptr<DiffAccessibilityElements> m_accessibilityElementCache;
};

} // namespace brindlemoor
