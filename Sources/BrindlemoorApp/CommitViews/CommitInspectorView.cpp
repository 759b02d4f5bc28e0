/*
 * Shows the selected commit's metadata, message, changed files and diff, with its file tree on a
 * second tab. The constructor builds the widgets once; after that render() copies the history
 * state into them whenever an observed key changes. Clicks on a tab, file or parent write to that
 * state instead of touching the widgets, and the result comes back through render(). The commit
 * last drawn is remembered, so its metadata rows are rebuilt only when the commit differs or the
 * theme changes. Copy feedback is local to the view: one key names the button that shows a
 * checkmark until a timer clears it.
 */
#include "CommitViews/CommitInspectorView.h"

#include "CommitViews/AuthorAvatar.h"
#include "CommitViews/CommitDiffPane.h"
#include "CommitViews/CommitInspectorRows.h"
#include "CommitViews/DiffOptionsMenuButton.h"
#include "Theme/Symbols.h"
#include "CommitViews/CommitTreeBrowser.h"
#include "CommitViews/RefPills.h"
#include "Models/CommitFileListModel.h"
#include "Theme/RowMetrics.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "State/AppState.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "Support/Clock.h"
#include "Support/StateObserver.h"
#include "Theme/InitialsAvatar.h"
#include "Theme/MenuText.h"
#include "Theme/WorkspaceHeaderBar.h"
#include "Theme/FormLayout.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

constexpr auto copyFeedbackDuration = std::chrono::milliseconds(1200);
// Feedback key of the header's copy button. Metadata rows use their label as the key, so this must
// differ from every row label.
const QString shortOIDKey = QStringLiteral("shortOID");

// The locale's long time format less its time zone: the short one drops the seconds.
QString mediumTimeFormat(const QLocale &locale)
{
    const QString full = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : full) {
        // Quoted text in a format is literal, so a "t" inside quotes is kept while the time zone's
        // "t" outside them is dropped. The quotes themselves are copied too, since the result is
        // used as a format again. "HH:mm:ss t" becomes "HH:mm:ss" once trimmed.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            format.append(c);
    }
    return format.trimmed();
}

void colorText(QWidget &widget, const QColor &color)
{
    setWidgetTextColor(widget, color);
}

QLabel *gridLabel(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(viewFont(11));
    // Level with the first line of a value that wraps.
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setContentsMargins(0, 2, 0, 0);
    colorText(*label, color);
    return label;
}

// One ref of the metadata's Refs row: its label elided in the middle, at most 260 wide, and down to
// a letter and the ellipsis where the row is short of room.
class RefPillLabel final : public QWidget {
public:
    RefPillLabel(RefPill pill, QWidget *parent) : QWidget(parent), m_pill(std::move(pill))
    {
        // The tooltip and accessible name carry the full label, as the painted one may be elided.
        setToolTip(m_pill.label);
        setAccessibleName(m_pill.label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(RefPills::font());
        // The cap applies to the text and the 12 for padding comes on top: a label 100.2 wide asks
        // for 113, and one 400 wide asks for 272.
        return {static_cast<int>(std::ceil(std::min(metrics.horizontalAdvance(m_pill.label), 260.0))) + 12,
                static_cast<int>(std::ceil(metrics.height())) + 3};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        const QFontMetricsF metrics(RefPills::font());
        const int least = static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("M…")))) + 12;
        // A label shorter than "M…" would otherwise have a minimum above its preferred width, so
        // the smaller of the two is taken.
        return {std::min(least, sizeHint().width()), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const RefPillColors colors = RefPills::colors(m_pill.kind, ViewColors::from(palette()));
        RefPills::paint(painter, QRectF(rect()).adjusted(0.5, 0, -0.5, 0), m_pill.label, colors, Qt::ElideMiddle, 4);
    }

private:
    RefPill m_pill;
};

// The pills of the Refs row side by side in the row's width: short of room, the widest give way
// first, so a pill is elided inside its padding instead of being cut at the panel's edge.
class RefPillStrip final : public QWidget {
public:
    static constexpr int spacing = 5;
    using QWidget::QWidget;
    // Only records the pill. It must already be a child of the strip, and it gets its place at the
    // next resize, so add the pills before the strip is sized.
    void addPill(RefPillLabel *pill) { m_pills.append(pill); }
    [[nodiscard]] QSize sizeHint() const override { return total([](const QWidget *pill) { return pill->sizeHint(); }); }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return total([](const QWidget *pill) { return pill->minimumSizeHint(); });
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The widest width any pill may take so that all of them fit.
        const auto used = [this](int cap) {
            int sum = spacing * static_cast<int>(std::max<qsizetype>(m_pills.size() - 1, 0));
            for (const QWidget *pill : m_pills)
                sum += std::max(std::min(pill->sizeHint().width(), cap), pill->minimumSizeHint().width());
            return sum;
        };
        // Starts from the strip's full preferred width, which is at least as wide as any single
        // pill, so nothing shrinks when there is room.
        int cap = sizeHint().width();
        // Lowers the cap one pixel at a time until the row fits. Pills of 200, 80 and 60 in a
        // width of 300 have 10 of gaps, so the cap stops at 150: the first pill shrinks to 150 and
        // the others keep their size. At zero the pills are at their minimums and the loop ends
        // even if they do not fit.
        while (cap > 0 && used(cap) > width())
            --cap;
        int x = 0;
        for (QWidget *pill : m_pills) {
            // Must be the same formula as in used(), or the placed pills would not add up to the
            // width that was tested.
            const int shown = std::max(std::min(pill->sizeHint().width(), cap), pill->minimumSizeHint().width());
            pill->setGeometry(x, 0, shown, pill->sizeHint().height());
            x += shown + spacing;
        }
    }

private:
    template <class Measure>
    [[nodiscard]] QSize total(Measure measure) const
    {
        // Adds up the measured widths and the gaps between pills and takes the tallest height. The
        // clamp keeps an empty strip at zero width instead of a negative gap.
        QSize size(spacing * static_cast<int>(std::max<qsizetype>(m_pills.size() - 1, 0)), 0);
        for (const QWidget *pill : m_pills)
            size = QSize(size.width() + measure(pill).width(), std::max(size.height(), measure(pill).height()));
        return size;
    }
    QList<RefPillLabel *> m_pills;
};

// The button gets no icon here: renderCopyFeedback() or renderSelectedFile() sets it later with
// the theme's colors. With no text either, the tooltip doubles as its accessible name.
QToolButton *iconButton(const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A null clock means the system clock. The diff pane is made by the caller and moves into this
// view's layout while the changeset tab is built.
CommitInspectorView::CommitInspectorView(AppState &state, CommitDiffPane *diffPane, std::shared_ptr<Clock> clock,
                                         QWidget *parent)
    : QWidget(parent), m_state(state), m_clock(clock ? std::move(clock) : Clock::system()), m_diff(diffPane)
{
    setAccessibleName(QStringLiteral("Commit inspector"));
    // Has to run before the first render(), which uses the widgets made here without checking
    // them.
    build();
    m_observer = new StateObserver(
        &state.history(),
        {HistoryKey::selectedCommitDetail, HistoryKey::inspectorTab, HistoryKey::selectedCommitFilePath,
         HistoryKey::selectedCommitFileOldPath, HistoryKey::selectedCommitFileDiff, HistoryKey::commitTreePath,
         HistoryKey::commitTreeEntries, HistoryKey::selectedBlobPath, HistoryKey::selectedBlobText},
        [this] { render(); }, this);
    m_observer->watch(&state.session(), {SessionKey::remotes});
    // The first render is explicit, so the view matches the state at once instead of waiting for a
    // change.
    render();
}

CommitInspectorView::~CommitInspectorView() = default;

QString CommitInspectorView::fullDateText(const QDateTime &date)
{
    const QLocale locale;
    // Date and time are both taken from the converted value, so they agree when the conversion
    // crosses midnight: 23:30 UTC reads as 01:30 on the following day in a zone two hours ahead.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), mediumTimeFormat(locale));
}

QString CommitInspectorView::changedFilesSummary(const CommitDetail &detail)
{
    const qsizetype count = detail.files.size();
    const qint64 additions = detail.totalAdditions();
    const qint64 deletions = detail.totalDeletions();
    // Each noun has its own plural slot, and only a count of one leaves it empty: "Showing 1
    // changed file with 3 additions and 0 deletions".
    return QStringLiteral("Showing %1 changed file%2 with %3 addition%4 and %5 deletion%6")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(additions)
        .arg(additions == 1 ? QString() : QStringLiteral("s"))
        .arg(deletions)
        .arg(deletions == 1 ? QString() : QStringLiteral("s"));
}

// Makes two pages, the empty hint and the content, and render() picks between them. Parents come
// first: the content page must exist before buildHeader(), and the tab stack before
// buildChangeset(), because those use them as parents.
void CommitInspectorView::build()
{
    fillWithCanvas(*this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_emptyPage = new QWidget(m_pages);
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    m_emptyIcon = new QLabel(m_emptyPage);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon);
    empty->addSpacing(10);
    m_emptyText = new QLabel(QStringLiteral("Select a commit to inspect its metadata, changeset, and file tree"),
                             m_emptyPage);
    m_emptyText->setObjectName(QStringLiteral("emptyState"));
    m_emptyText->setFont(viewFont(12.5));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    empty->addWidget(m_emptyText);
    empty->addStretch(1);
    m_pages->addWidget(m_emptyPage);

    m_contentPage = new QWidget(m_pages);
    QVBoxLayout *content = columnLayout(m_contentPage, 0);
    content->addWidget(buildHeader());
    m_tabPages = new QStackedWidget(m_contentPage);
    // The order matters: render() selects these pages by number, 0 for the changeset and 1 for the
    // tree.
    m_tabPages->addWidget(buildChangeset());
    m_tree = new CommitTreeBrowser(m_state.history(), m_tabPages);
    m_tabPages->addWidget(m_tree);
    content->addWidget(m_tabPages, 1);
    m_pages->addWidget(m_contentPage);
}

QWidget *CommitInspectorView::buildHeader()
{
    auto *header = new WorkspaceHeaderBar(m_contentPage);
    m_shortOID = new SelectableLabel(header);
    m_shortOID->setObjectName(QStringLiteral("shortOID"));
    m_shortOID->setAccessibleName(QStringLiteral("Commit id"));
    m_shortOID->setFont(monospacedFont(12.5, QFont::Medium));
    m_shortOID->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->row()->addWidget(m_shortOID);
    m_copyButton = iconButton(QStringLiteral("Copy Full Commit SHA"), header);
    m_copyButton->setObjectName(QStringLiteral("copyCommitId"));
    m_copyButton->setFixedSize(20, 18);
    // The label beside the button shows the short id, but the click copies the full one. The
    // commit is read at click time, so the connection made here serves every later commit.
    connect(m_copyButton, &QToolButton::clicked, this, [this] {
        if (m_shownDetail)
            copyToClipboard(m_shownDetail->oid, shortOIDKey);
    });
    header->row()->addWidget(m_copyButton);
    header->row()->addStretch(1);

    auto *picker = new QWidget(header);
    picker->setFixedWidth(164);
    QHBoxLayout *segments = rowLayout(picker, 0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (const auto &[title, tab] : {std::pair{QStringLiteral("Changeset"), CommitInspectorTab::changeset},
                                     std::pair{QStringLiteral("Tree"), CommitInspectorTab::tree}}) {
        auto *segment = new SegmentButton(title, picker);
        segment->setAccessibleName(title + QStringLiteral(" tab"));
        segment->setFont(viewFont(11.5));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segments->addWidget(segment);
        // The enum's value is the button's id. The click handler turns the id back into a tab, and
        // render() looks the button up by it.
        m_tabs->addButton(segment, static_cast<int>(tab));
    }
    // Choosing a tab only switches what is shown: both tabs show what the selection loaded.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) {
        // Only the state is set here; the page itself is switched by render() when the observer
        // reports the change. An id that matches no tab is ignored.
        if (const std::optional<CommitInspectorTab> tab = commitInspectorTabFromRawValue(id))
            m_state.history().inspectorTab = *tab;
    });
    header->row()->addWidget(picker);
    return header;
}

QWidget *CommitInspectorView::buildChangeset()
{
    auto *split = new QSplitter(Qt::Vertical, m_tabPages);
    // Together with the minimum heights of 220 and 180 this keeps both halves visible however far
    // the handle is dragged.
    split->setChildrenCollapsible(false);

    auto *scroll = new QScrollArea(split);
    // A frame for the controls inside it, which Tab reaches and scrolls into view; not a stop itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(220);
    // The content follows the pane's width; long values elide rather than scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *upper = new QWidget(scroll);
    fillWithCanvas(*upper);
    QVBoxLayout *column = columnLayout(upper, 14, {16, 16, 16, 16});

    column->addLayout(buildMetadata(upper));
    column->addWidget(new Divider(Qt::Horizontal, 0.45, 0, upper));
    column->addLayout(buildMessage(upper));
    column->addWidget(new Divider(Qt::Horizontal, 0.45, 0, upper));
    column->addLayout(buildFilesHeader(upper));
    column->addWidget(buildFileList(upper));
    // Takes up spare height, so a short commit keeps its sections together at the top.
    column->addStretch(1);
    scroll->setWidget(upper);
    split->addWidget(scroll);

    auto *lower = new QWidget(split);
    lower->setMinimumHeight(180);
    QVBoxLayout *lowerColumn = columnLayout(lower, 0);
    lowerColumn->addWidget(buildFileHeader());
    lowerColumn->addWidget(new Divider(Qt::Horizontal, 0.35, 0, lower));
    // Adding the pane here also makes it a child of the lower half, whatever parent it had before.
    lowerColumn->addWidget(m_diff, 1);
    split->addWidget(lower);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    return split;
}

// The metadata grid with the author's monogram at its top right.
QLayout *CommitInspectorView::buildMetadata(QWidget *upper)
{
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    m_metadata = new QWidget(upper);
    m_grid = new QGridLayout(m_metadata);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(4);
    // The label column keeps its natural width and the values get the rest.
    m_grid->setColumnStretch(1, 1);
    top->addWidget(m_metadata, 1, Qt::AlignTop);
    // The author's monogram at the top right of the metadata.
    m_avatar = new InitialsAvatar(54, 22, 0.18, upper);
    m_avatar->setTextStyle(QFont::Light, 0.66);
    m_avatar->setInitials(QString()); // blank until a commit is shown
    top->addWidget(m_avatar, 0, Qt::AlignTop);
    return top;
}

QLayout *CommitInspectorView::buildMessage(QWidget *upper)
{
    auto *message = new QVBoxLayout;
    message->setSpacing(8);
    m_subject = new QLabel(upper);
    m_subject->setObjectName(QStringLiteral("commitSubject"));
    m_subject->setFont(viewFont(13, QFont::Medium));
    m_body = new QLabel(upper);
    m_body->setObjectName(QStringLiteral("commitBody"));
    m_body->setFont(viewFont(12));
    for (QLabel *label : {m_subject, m_body}) {
        // Commit messages are shown exactly as written. With automatic detection, a message
        // containing tags could be drawn as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        message->addWidget(label);
    }
    return message;
}

QLayout *CommitInspectorView::buildFilesHeader(QWidget *upper)
{
    auto *listHeader = new QHBoxLayout;
    auto *changed = new QLabel(QStringLiteral("Changed Files"), upper);
    changed->setFont(viewFont(11.5, QFont::DemiBold));
    listHeader->addWidget(changed);
    listHeader->addStretch(1);
    m_summary = new QLabel(upper);
    m_summary->setObjectName(QStringLiteral("filesSummary"));
    m_summary->setFont(viewFont(11));
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    listHeader->addWidget(m_summary);
    return listHeader;
}

// The list never scrolls by itself: renderDetail() gives it the height of all its rows, and the
// scroll area around it moves it along with the metadata.
QWidget *CommitInspectorView::buildFileList(QWidget *upper)
{
    m_files = new CommitFileListModel(this);
    m_fileList = new QListView(upper);
    m_fileList->setObjectName(QStringLiteral("changedFiles"));
    m_fileList->setAccessibleName(QStringLiteral("Changed files"));
    m_fileList->setModel(m_files);
    // The delegate is parented to the list because a view does not take ownership of its delegate.
    m_fileList->setItemDelegate(new CommitFileRowDelegate(m_fileList));
    m_fileList->setUniformItemSizes(true);
    m_fileList->setFrameShape(QFrame::NoFrame);
    // The highlighted row follows the history state through the model's selected path. A selection
    // kept by the view as well could disagree with it.
    m_fileList->setSelectionMode(QAbstractItemView::NoSelection);
    m_fileList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    fillWithCanvas(*m_fileList->viewport());
    connect(m_fileList, &QListView::clicked, this, &CommitInspectorView::selectFile);
    // Activation covers opening a row from the keyboard, which sends no click.
    connect(m_fileList, &QListView::activated, this, &CommitInspectorView::selectFile);
    connect(m_fileList, &QListView::customContextMenuRequested, this, [this](const QPoint &position) {
        QModelIndex index = m_fileList->indexAt(position);
        // A menu opened from the keyboard, or over empty space, falls back to the current row.
        // With no current row either, no menu appears.
        if (!index.isValid())
            index = m_fileList->currentIndex();
        if (!index.isValid())
            return;
        QMenu menu(this);
        fillFileMenu(menu, index.data(CommitFileListModel::fileRole).value<CommitFileStat>());
        // Placed at the row's centre and not at the pointer, so it also opens next to the right
        // row when the keyboard asked for it.
        menu.exec(m_fileList->viewport()->mapToGlobal(m_fileList->visualRect(index).center()));
    });
    return m_fileList;
}

QWidget *CommitInspectorView::buildFileHeader()
{
    // Made without a parent; the lower half's layout adopts it when buildChangeset() adds it.
    auto *header = new QWidget;
    fillWithChrome(*header);
    QHBoxLayout *row = rowLayout(header, 8, {12, 8, 12, 8});
    m_fileIcon = new QLabel(header);
    m_fileIcon->setFixedSize(16, 16);
    row->addWidget(m_fileIcon);
    // A long file name is elided: it must not widen the inspector and squeeze the panes beside it.
    m_fileName = new ElidedLabel(Qt::ElideMiddle, header);
    m_fileName->setObjectName(QStringLiteral("selectedFileName"));
    m_fileName->setFont(viewFont(12.5, QFont::Medium));
    row->addWidget(m_fileName);
    m_filePath = new ElidedLabel(Qt::ElideMiddle, header);
    m_filePath->setFont(viewFont(11.5));
    // The path's own length is ignored, so it takes only the width the other items leave and
    // elides within it.
    m_filePath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(m_filePath, 1);
    m_noFile = new QLabel(QStringLiteral("Click any changed file above to inspect its diff"), header);
    m_noFile->setObjectName(QStringLiteral("noFileSelected"));
    m_noFile->setFont(viewFont(12));
    // Shares the stretching middle of the row with the file path. renderSelectedFile() shows one
    // or the other.
    row->addWidget(m_noFile, 1);
    m_historyButton = iconButton(QStringLiteral("File History (follows renames)"), header);
    m_historyButton->setObjectName(QStringLiteral("fileHistory"));
    m_historyButton->setAccessibleName(QStringLiteral("File History"));
    connect(m_historyButton, &QToolButton::clicked, this, [this] {
        // Commit and path are both read at click time, so the request concerns what is on show.
        // Without either of them the click does nothing.
        if (m_shownDetail && m_state.history().selectedCommitFilePath->has_value())
            m_state.history().requestFileHistory(*m_state.history().selectedCommitFilePath.get(), m_shownDetail->oid);
    });
    row->addWidget(m_historyButton);
    m_blameButton = iconButton(QStringLiteral("Blame"), header);
    m_blameButton->setObjectName(QStringLiteral("blame"));
    connect(m_blameButton, &QToolButton::clicked, this, [this] {
        if (m_shownDetail && m_state.history().selectedCommitFilePath->has_value())
            m_state.history().requestBlame(*m_state.history().selectedCommitFilePath.get(), m_shownDetail->oid);
    });
    row->addWidget(m_blameButton);
    m_layoutPicker = makeDiffLayoutPicker(m_state, header);
    row->addWidget(m_layoutPicker);
    // Not among the widgets renderSelectedFile() hides, so the options stay reachable while no
    // file is chosen.
    row->addWidget(new DiffOptionsMenuButton(m_state, header));
    return header;
}

// Brings the whole view in line with the state. It runs for every observed change, so the costly
// part, rebuilding the metadata rows, is skipped while the commit is the same.
void CommitInspectorView::render()
{
    const ViewColors colors = ViewColors::from(palette());
    const std::optional<CommitDetail> &detail = m_state.history().selectedCommitDetail.get();
    if (!detail) {
        m_emptyIcon->setPixmap(symbolIcon(Symbol::graph, colors.tertiaryText, 32).pixmap(32, 32));
        colorText(*m_emptyText, colors.secondaryText);
        m_pages->setCurrentWidget(m_emptyPage);
        // Forgetting the commit turns the header's buttons into no-ops and makes the next commit,
        // even the same one, get its rows rebuilt.
        m_shownDetail.reset();
        return;
    }
    m_pages->setCurrentWidget(m_contentPage);
    // The whole detail is compared, not just the id. Switching tabs or files leaves it equal, so
    // the rows and any text selected in them survive.
    if (m_shownDetail != detail)
        renderDetail(*detail);
    // Checking a button from code does not emit idClicked, so this does not write back to the
    // state.
    m_tabs->button(static_cast<int>(m_state.history().inspectorTab.get()))->setChecked(true);
    m_tabPages->setCurrentIndex(m_state.history().inspectorTab.get() == CommitInspectorTab::tree ? 1 : 0);
    m_files->setSelectedPath(m_state.history().selectedCommitFilePath);
    renderSelectedFile(*detail);
    m_diff->showDiff(m_state.history().selectedCommitFileDiff, detail->oid, m_state.history().selectedCommitFilePath,
                     m_state.history().selectedCommitFileOldPath);
    m_tree->render(*detail);
    // Comes after renderDetail(), since newly made rows have copy buttons without icons until this
    // runs.
    renderCopyFeedback();
}

void CommitInspectorView::renderDetail(const CommitDetail &detail)
{
    const ViewColors colors = ViewColors::from(palette());
    m_shownDetail = detail;
    m_shortOID->setLabelText(detail.shortOID);
    m_shortOID->setTextColor(colors.primaryText);
    renderMetadata(detail);
    m_avatar->setInitials(AuthorAvatar::initials(detail.authorName));
    m_avatar->setAccessibleName(AuthorAvatar::accessibleLabel(detail.authorName));
    m_subject->setText(detail.subject);
    colorText(*m_subject, withAlpha(colors.primaryText, 0.9));
    m_body->setText(detail.body);
    // A hidden label also gives up its spacing in the layout, so a commit with only a subject
    // leaves no gap below it.
    m_body->setVisible(!detail.body.isEmpty());
    colorText(*m_body, withAlpha(colors.primaryText, 0.76));
    m_summary->setText(changedFilesSummary(detail));
    colorText(*m_summary, colors.secondaryText);
    m_files->setFiles(detail.files);
    // Uses the same row height as the delegate's sizeHint(), so no row is cut off while the list's
    // scroll bars are off. With rows 30 high, 4 files would give 4 * 30 + 2 = 122. If the
    // delegate's height changes, this has to change with it.
    m_fileList->setFixedHeight(static_cast<int>(detail.files.size()) * RowMetrics::commitFiles.rowHeight + 2);
}

void CommitInspectorView::renderMetadata(const CommitDetail &detail)
{
    // Cleared first because the buttons listed here are deleted with their cells just below, and
    // renderCopyFeedback() would otherwise follow dangling pointers.
    m_copyButtons.clear();
    // takeAt() hands over the layout item, and deleting that does not delete its widget, so both
    // are deleted. A cell takes its label and copy button with it.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Counts up as rows are added, since two kinds of row are optional. With refs and two parents,
    // the refs take row 4, the commit hash 5, the parents 6 and 7 and the tree hash 8; without
    // decorations the commit hash moves up to 4.
    int row = 0;
    addMetaRow(row++, QStringLiteral("Author"), detail.authorName + QStringLiteral(" <") + detail.authorEmail + QLatin1Char('>'),
               false);
    addMetaRow(row++, QStringLiteral("Author Date"), fullDateText(detail.authorDate), false);
    addMetaRow(row++, QStringLiteral("Committer"),
               detail.committerName + QStringLiteral(" <") + detail.committerEmail + QLatin1Char('>'), false);
    addMetaRow(row++, QStringLiteral("Committer Date"), fullDateText(detail.committerDate), false);
    if (!detail.decorations.isEmpty())
        addRefsRow(row++, detail);
    addMetaRow(row++, QStringLiteral("Commit Hash"), detail.oid, true);
    // One row for each parent: a root commit gets none and a merge gets several.
    for (const QString &parent : detail.parentOIDs)
        addParentRow(row++, parent);
    addMetaRow(row++, QStringLiteral("Tree Hash"), detail.treeOID, true);
    // Rows made while the inspector is on screen show now, not a turn of the event loop later.
    for (int index = 0; index < m_grid->count(); ++index)
        if (QWidget *widget = m_grid->itemAt(index)->widget())
            widget->show();
}

// Adds a label and a cell with the value and its copy button. The label does several jobs: it
// names the objects, supplies the accessible name and serves as the key for the copy feedback, so
// it must be unique among the rows.
void CommitInspectorView::addMetaRow(int row, const QString &label, const QString &value, bool mono)
{
    const ViewColors colors = ViewColors::from(palette());
    m_grid->addWidget(gridLabel(label, colors.tertiaryText, m_metadata), row, 0);
    auto *cell = new QWidget(m_metadata);
    QHBoxLayout *cellRow = rowLayout(cell, 6);
    // Hashes have no spaces to wrap at and elide in the middle; names and dates wrap and read whole.
    const auto setUp = [&](auto *text) {
        text->setObjectName(QStringLiteral("meta:") + label);
        text->setAccessibleName(label);
        text->setFont(mono ? monospacedFont(11.5) : viewFont(11.5));
        text->setLabelText(value);
        text->setTextColor(colors.secondaryText);
        cellRow->addWidget(text, 1);
    };
    if (mono) {
        auto *text = new SelectableLabel(cell);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setUp(text);
    } else {
        setUp(new WrappingSelectableLabel(cell));
    }
    auto *copy = iconButton(QStringLiteral("Copy ") + label, cell);
    copy->setObjectName(QStringLiteral("copy:") + label);
    copy->setFixedSize(18, 16);
    // Value and label are captured by copy, as the parameters are gone by the time of the click.
    connect(copy, &QToolButton::clicked, this, [this, value, label] { copyToClipboard(value, label); });
    cellRow->addWidget(copy, 0, Qt::AlignTop);
    // Listed so that renderCopyFeedback() can find the button by its label and give it its icon.
    m_copyButtons.append({label, copy});
    cell->setContextMenuPolicy(Qt::CustomContextMenu);
    // Offers the same copy from a context menu and uses the same key, so the checkmark appears on
    // the row's button either way.
    connect(cell, &QWidget::customContextMenuRequested, this, [this, cell, value, label](const QPoint &position) {
        QMenu menu(this);
        connect(menu.addAction(menuTitle(QStringLiteral("Copy ") + label)), &QAction::triggered, this,
                [this, value, label] { copyToClipboard(value, label); });
        menu.exec(cell->mapToGlobal(position));
    });
    m_grid->addWidget(cell, row, 1);
}

void CommitInspectorView::addRefsRow(int row, const CommitDetail &detail)
{
    QSet<QString> remoteNames;
    for (const RemoteInfo &remote : m_state.session().remotes.get())
        remoteNames.insert(remote.name);
    // When the session has no remotes, a default set of names stands in for them.
    const QList<RefPill> pills =
        RefPills::extract(detail.decorations, remoteNames.isEmpty() ? RefPills::defaultRemoteNames() : remoteNames);
    // Decorations may yield no pill at all. The row then stays empty instead of showing a label
    // with nothing beside it.
    if (pills.isEmpty())
        return;
    const ViewColors colors = ViewColors::from(palette());
    m_grid->addWidget(gridLabel(QStringLiteral("Refs"), colors.tertiaryText, m_metadata), row, 0);
    // The pills scroll on their own, so many refs never widen the grid.
    auto *scroll = new QScrollArea(m_metadata);
    scroll->setObjectName(QStringLiteral("refs"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *strip = new RefPillStrip(scroll);
    for (const RefPill &pill : pills)
        strip->addPill(new RefPillLabel(pill, strip));
    // Needs the pills in place, since the strip's size is the sum of theirs.
    strip->adjustSize();
    scroll->setWidget(strip);
    // Fixed to the height of the pills: a scroll area's own size hint is not tied to a single row
    // of them.
    scroll->setFixedHeight(strip->sizeHint().height());
    // Lets the panel's background show through behind the pills.
    scroll->viewport()->setAutoFillBackground(false);
    m_grid->addWidget(scroll, row, 1);
}

// Parent hashes are links instead of copyable values. The hash is captured by copy, so the button
// keeps working after the detail it came from is replaced.
void CommitInspectorView::addParentRow(int row, const QString &parent)
{
    const ViewColors colors = ViewColors::from(palette());
    m_grid->addWidget(gridLabel(QStringLiteral("Parent Hash"), colors.tertiaryText, m_metadata), row, 0);
    auto *button = new LinkButton(parent, m_metadata);
    button->setObjectName(QStringLiteral("parent:") + parent);
    button->setFont(monospacedFont(11.5));
    button->setToolTip(QStringLiteral("Jump to parent commit ") + parent.left(8));
    button->setAccessibleName(QStringLiteral("Jump to parent commit ") + parent.left(8));
    button->setColor(withAlpha(colors.primaryText, 0.68));
    connect(button, &LinkButton::clicked, this, [this, parent] { jumpToParent(parent); });
    m_grid->addWidget(button, row, 1);
}

// Switches the file header between its two forms, the file with its actions or the hint to pick
// one, and fills in the first. It runs on every render(), so it also follows a change of file
// within the same commit.
void CommitInspectorView::renderSelectedFile(const CommitDetail &detail)
{
    const ViewColors colors = ViewColors::from(palette());
    const std::optional<QString> &path = m_state.history().selectedCommitFilePath.get();
    for (QWidget *widget : std::initializer_list<QWidget *>{m_fileIcon, m_fileName, m_filePath, m_historyButton,
                                                            m_blameButton, m_layoutPicker})
        widget->setVisible(path.has_value());
    m_noFile->setVisible(!path);
    colorText(*m_noFile, colors.secondaryText);
    m_historyButton->setIcon(symbolIcon(Symbol::history, &ViewColors::secondaryText, 14));
    m_blameButton->setIcon(symbolIcon(Symbol::blame, &ViewColors::secondaryText, 14));
    // The hidden widgets keep their old text, which is replaced before they are shown again.
    if (!path)
        return;
    m_fileIcon->setPixmap(CommitFileRows::fileIcon(*path, colors).pixmap(16, 16));
    m_fileName->setText(QFileInfo(*path).fileName());
    colorText(*m_fileName, colors.primaryText);
    m_filePath->setText(*path);
    m_filePath->setColor(colors.tertiaryText);
    const QString blame = QStringLiteral("Blame at ") + detail.shortOID;
    m_blameButton->setToolTip(blame);
    m_blameButton->setAccessibleName(blame);
    // A file this commit deleted has no lines to blame at it.
    const auto file = std::find_if(detail.files.cbegin(), detail.files.cend(),
                                   [&](const CommitFileStat &stat) { return stat.path == *path; });
    // Only a file listed as deleted turns blame off. A path that is not among the changed files
    // counts as present and leaves it on.
    m_blameButton->setEnabled(file == detail.files.cend() || file->status != QLatin1String("D"));
}

void CommitInspectorView::renderCopyFeedback()
{
    const ViewColors colors = ViewColors::from(palette());
    const auto show = [&](QToolButton *button, const QString &key, const QString &copiedName, const QString &idleName) {
        // There is one copied key for the whole view, so at most one button shows the checkmark
        // and a new copy takes it from the previous one. With no key set, nothing matches and the
        // buttons go back to their idle icon and name.
        const bool copied = m_copiedKey == key;
        button->setIcon(symbolIcon(copied ? Symbol::checkmark : Symbol::copy, copied ? colors.green : colors.secondaryText,
                                   12));
        button->setAccessibleName(copied ? copiedName : idleName);
    };
    // The header's button is not in the rows' list, so it is handled separately under its own key.
    show(m_copyButton, shortOIDKey, QStringLiteral("Commit SHA copied"), QStringLiteral("Copy Full Commit SHA"));
    for (const auto &[label, button] : m_copyButtons)
        show(button, label, label + QStringLiteral(" copied"), QStringLiteral("Copy ") + label);
}

void CommitInspectorView::copyToClipboard(const QString &value, const QString &key)
{
    QGuiApplication::clipboard()->setText(value);
    m_copiedKey = key;
    renderCopyFeedback();
    // Every copy ends its own feedback; a later copy of another key is left alone.
    m_clock->sleep(copyFeedbackDuration, {}, this, [this, key] {
        // Copying Author at 0 ms and Tree Hash at 500 ms shows why the key is compared: the first
        // timer fires at 1200 ms, finds Tree Hash and does nothing, and the second clears it at
        // 1700 ms.
        if (m_copiedKey == key) {
            m_copiedKey.reset();
            renderCopyFeedback();
        }
    });
}

void CommitInspectorView::jumpToParent(const QString &parentOID)
{
    const QList<CommitGraphRow> &rows = m_state.history().historyRows.get();
    const auto row = std::find_if(rows.cbegin(), rows.cend(),
                                  [&](const CommitGraphRow &candidate) { return candidate.commit.hasOID(parentOID); });
    // Only rows already in the history list can be jumped to; for a parent outside it the click
    // has no effect.
    if (row != rows.cend())
        m_state.history().selectCommit(*row);
}

void CommitInspectorView::fillFileMenu(QMenu &menu, const CommitFileStat &file)
{
    if (const std::optional<CommitDetail> &detail = m_state.history().selectedCommitDetail.get()) {
        // Copied because the menu runs its own event loop, during which the selected commit can
        // change. The actions keep to the commit the menu was opened for.
        const QString oid = detail->oid;
        connect(menu.addAction(QStringLiteral("Show File History…")), &QAction::triggered, this,
                [this, file, oid] { m_state.history().requestFileHistory(file.path, oid); });
        QAction *blame = menu.addAction(QStringLiteral("Blame at ") + oid.left(7) + QChar(0x2026));
        // The same rule as for the blame button in the file header; the two should change
        // together.
        blame->setEnabled(file.status != QLatin1String("D"));
        connect(blame, &QAction::triggered, this, [this, file, oid] { m_state.history().requestBlame(file.path, oid); });
        menu.addSeparator();
    }
    // Copying a path shows no copy feedback in the metadata.
    connect(menu.addAction(QStringLiteral("Copy File Path")), &QAction::triggered, this,
            [file] { QGuiApplication::clipboard()->setText(file.path); });
}

// Handles both clicks and keyboard activation. It only tells the history state, and the highlight,
// file header and diff follow through render().
void CommitInspectorView::selectFile(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const CommitFileStat file = index.data(CommitFileListModel::fileRole).value<CommitFileStat>();
    // The old path goes along with the new one because render() hands both to the diff pane.
    m_state.history().selectCommitFile(file.path, file.oldPath);
}

void CommitInspectorView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Change events can arrive while the constructor is still building, before there is an
    // observer. Rendering then would use widgets that do not exist yet.
    if (m_observer)
        renderAfterThemeChange(*this, *event, [this] {
            // Without this, render() would find the commit unchanged and skip renderDetail(),
            // leaving the rows in the old colors.
            m_shownDetail.reset(); // colours are baked into the metadata rows
            render();
        });
}

} // namespace brindlemoor
