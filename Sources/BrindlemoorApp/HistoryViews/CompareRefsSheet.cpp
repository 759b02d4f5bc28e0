/*
 * Builds a dialog that compares two refs and shows the commits, the changed files and the diff of
 * one chosen file. A trigger queues runCompare, whose callbacks store the result in the sheet,
 * fill both list models and choose a file; that choice leads to loadDiff, which fetches the text
 * for the diff pane. Methods change the stored state first and then call render, which sets the
 * widgets from it. Comparisons and diff loads each have a task to cancel and a generation number,
 * by which a late callback sees that a newer request has overtaken it. The toolbar, summary bar,
 * content and footer must all exist before the first render, since it touches widgets in each.
 */
#include "HistoryViews/CompareRefsSheet.h"

#include "DiffViews/CoreTextDiffView.h"
#include "HistoryViews/CompareRefField.h"
#include "HistoryViews/CompareRows.h"
#include "State/AppState.h"
#include "State/Compare/CompareState.h"
#include "State/Session/SessionState.h"
#include "Support/StateObserver.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

const QString modeHelp = QStringLiteral(
    "A...B: changes on B since the merge-base (like a pull request). A..B: direct diff of both trees.");

// Only spaces and tabs count as empty for the Compare button.
bool holdsOnlyBlanks(const QString &text)
{
    // An empty text passes too, because all_of holds for an empty range. runCompare trims every
    // kind of whitespace, so it makes its own check for empty refs.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Plain text is forced because a QLabel otherwise guesses the format, and a ref name or error text
// with markup-like characters could be drawn as rich text.
QLabel *sheetLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *view = new QLabel(text, parent);
    view->setTextFormat(Qt::PlainText);
    view->setFont(font);
    return view;
}

// Both text roles: a label on the canvas draws with the text role, one on a bar with the window's.
void setLabelColor(QLabel *label, const QColor &color)
{
    // Renders repeat this call for the same label, so an unchanged colour returns before a palette
    // change is sent. setColor without a group sets the active, inactive and disabled groups
    // alike.
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QListView *sheetList(QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setFrameShape(QFrame::NoFrame);
    // With uniform sizes the view would take the first row's height for the whole list; here the
    // delegate is asked for the size of each row.
    list->setUniformItemSizes(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    fillWithCanvas(*list->viewport());
    return list;
}

// A row of two exclusive segments of a fixed width.
QWidget *segmentRow(const QList<std::pair<QString, QAbstractButton **>> &parts, int width, QButtonGroup *&group,
                  QWidget *parent)
{
    // The picker owns the segments and the group. The group goes back through the reference
    // parameter so that the caller can connect to it, and each segment is stored through the
    // pointer paired with its title.
    auto *picker = new QWidget(parent);
    auto *row = rowLayout(picker, 0);
    group = new QButtonGroup(picker);
    group->setExclusive(true);
    int id = 0;
    for (const auto &[title, slot] : parts) {
        auto *segment = new SegmentButton(title, picker);
        segment->setCheckable(true);
        segment->setFont(viewFont(11));
        segment->setAccessibleName(title);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(segment, 1);
        // Ids count from 0 in the order of `parts`. The callers' idClicked handlers depend on
        // this: id 0 is the three-dot mode in one row and the Commits tab in the other.
        group->addButton(segment, id++);
        *slot = segment;
    }
    picker->setFixedWidth(width);
    return picker;
}

} // namespace

// The summary bar's figures of a comparison: its range, merge base, commits only in either side,
// files and lines added and removed.
class CompareResultLine final : public QWidget {
public:
    explicit CompareResultLine(QWidget *parent) : QWidget(parent)
    {
        auto *row = rowLayout(this, 10);
        // The order of the fonts fixes the indices used below: 0 range, 1 merge base, 2 commit
        // counts, 3 file count, 4 additions, 5 deletions. A label inserted in the middle would
        // shift the texts and colours after it.
        for (const QFont &font : {monospacedFont(12, QFont::DemiBold), monospacedFont(11), viewFont(11.5),
                                  viewFont(11.5), monospacedFont(11.5), monospacedFont(11.5)}) {
            QLabel *text = sheetLabel({}, font, this);
            m_texts.append(text);
            row->addWidget(text);
        }
        m_texts[1]->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->addStretch(1);
    }

    void render(const RefComparison &comparison, const ViewColors &colors)
    {
        m_texts[0]->setText(comparison.rangeDescription());
        // The id is cut to its first 8 characters; a shorter one is shown whole. The colour is set
        // here and not in applyColors because it depends on whether the two sides share history.
        if (comparison.mergeBaseOID) {
            m_texts[1]->setText(QStringLiteral("merge-base ") + comparison.mergeBaseOID->left(8));
            setLabelColor(m_texts[1], colors.accent);
        } else {
            m_texts[1]->setText(QStringLiteral("no common history"));
            setLabelColor(m_texts[1], colors.orange);
        }
        // Head is B and base is A, and B is named first: 3 commits in commitsOnlyInHead and 1 in
        // commitsOnlyInBase read "3 only in B · 1 only in A".
        m_texts[2]->setText(QString::number(comparison.commitsOnlyInHead.size()) + QStringLiteral(" only in B · ") +
                            QString::number(comparison.commitsOnlyInBase.size()) + QStringLiteral(" only in A") +
                            (comparison.commitsTruncated ? QStringLiteral(" (truncated)") : QString()));
        m_texts[3]->setText(QString::number(comparison.files.size()) + QStringLiteral(" files"));
        m_texts[4]->setText(QStringLiteral("+") + QString::number(comparison.totalAdditions()));
        m_texts[5]->setText(QStringLiteral("−") + QString::number(comparison.totalDeletions()));
        for (QLabel *text : m_texts)
            text->setAccessibleName(text->text());
    }

    // The merge base's colour follows what it says, at the next render.
    void applyColors(const ViewColors &colors)
    {
        setLabelColor(m_texts[0], colors.primaryText);
        setLabelColor(m_texts[2], colors.secondaryText);
        setLabelColor(m_texts[3], colors.secondaryText);
        setLabelColor(m_texts[4], colors.green);
        setLabelColor(m_texts[5], colors.red);
    }

    // The texts come in label order, as last rendered; before the first render they are empty
    // strings.
    [[nodiscard]] QStringList texts() const
    {
        QStringList texts;
        for (const QLabel *text : m_texts)
            texts.append(text->text());
        return texts;
    }

private:
    QList<QLabel *> m_texts;
};

// The sheet keeps a reference to the application state and does not own it, so the state has to
// outlive the sheet.
CompareRefsSheet::CompareRefsSheet(AppState &state, const QString &baseRef, const QString &headRef,
                                   bool compareImmediately, QWidget *parent)
    : QDialog(parent), m_state(state), m_compareImmediately(compareImmediately)
{
    setWindowTitle(QStringLiteral("Compare Refs"));
    setAccessibleName(QStringLiteral("Compare Refs"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(idealWidth, idealHeight);
    fillWithCanvas(*this);

    auto *column = columnLayout(this, 0);
    column->addWidget(makeToolbar());
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(makeSummaryBar());
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(makeContent(), 1);
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    column->addWidget(makeFooter());

    // The fields are created in makeToolbar, so they can be filled only after the column above is
    // built.
    m_baseField->setText(baseRef);
    m_headField->setText(headRef);
    const auto offerRefs = [this] {
        const QList<CompareRefCandidate> candidates = m_state.compare().compareRefCandidates();
        m_baseField->setCandidates(candidates);
        m_headField->setCandidates(candidates);
    };
    // The observer refreshes both ref menus when branches or tags change later; the direct call
    // below fills them for the opening.
    new StateObserver(&state.session(), {SessionKey::branches, SessionKey::tags}, offerRefs, this);
    offerRefs();
    new StateObserver(&state, {StateKey::preferences}, [this] { m_diffView->applyPreferences(m_state.preferences); },
                      this);
    m_diffView->applyPreferences(state.preferences);
    // applyColors goes first because it sets colours that render leaves alone. It refreshes the
    // summary and the diff pane itself; render then adds the buttons, tabs, content page and file
    // selection.
    applyColors();
    render();
}

CompareRefsSheet::~CompareRefsSheet()
{
    // Cancelling ends work that nobody will look at. A callback that arrives after the sheet is
    // gone finds its QPointer null and touches nothing.
    m_compareTask.cancel();
    m_diffTask.cancel();
}

QWidget *CompareRefsSheet::makeToolbar()
{
    auto *bar = new QWidget(this);
    fillWithChrome(*bar);
    auto *row = rowLayout(bar, 8, {14, 10, 14, 10});
    QLabel *title = sheetLabel(QStringLiteral("Compare"), viewFont(13, QFont::DemiBold), bar);
    row->addWidget(title);

    m_baseField = new CompareRefField(QStringLiteral("A"), bar);
    m_headField = new CompareRefField(QStringLiteral("B"), bar);
    auto *swap = new QToolButton(bar);
    swap->setText(QStringLiteral("⇄"));
    swap->setFont(viewFont(14, QFont::DemiBold));
    swap->setAutoRaise(true);
    // A tool button takes focus by Tab alone by default; this lets a click focus it as well.
    swap->setFocusPolicy(Qt::StrongFocus);
    swap->setToolTip(QStringLiteral("Swap A and B"));
    swap->setAccessibleName(QStringLiteral("Swap refs"));
    m_swap = swap;
    row->addWidget(m_baseField, 1);
    row->addWidget(m_swap);
    row->addWidget(m_headField, 1);

    QButtonGroup *modes = nullptr;
    QWidget *picker = segmentRow({{QStringLiteral("A...B"), &m_threeDot}, {QStringLiteral("A..B"), &m_twoDot}}, 130,
                               modes, bar);
    picker->setToolTip(modeHelp);
    m_threeDot->setToolTip(modeHelp);
    m_twoDot->setToolTip(modeHelp);
    m_threeDot->setAccessibleName(QStringLiteral("A...B (three dots)"));
    m_twoDot->setAccessibleName(QStringLiteral("A..B (two dots)"));
    m_threeDot->setChecked(true);
    row->addWidget(picker);

    m_compare = new QPushButton(QStringLiteral("Compare"), bar);
    m_compare->setAccessibleName(QStringLiteral("Compare"));
    // Return in the dialog presses this button. The footer's buttons switch auto-default off so
    // that they do not take over that role when focused.
    m_compare->setDefault(true);
    row->addWidget(m_compare);

    // A commit starts a comparison, while typing merely renders, which keeps the Compare button's
    // enabled state in step with the text.
    for (CompareRefField *field : {m_baseField, m_headField}) {
        connect(field, &CompareRefField::committed, this, &CompareRefsSheet::triggerCompare);
        connect(field, &CompareRefField::textEdited, this, &CompareRefsSheet::render);
    }
    connect(m_swap, &QAbstractButton::clicked, this, &CompareRefsSheet::swapRefs);
    // idClicked follows a click and not setChecked, so render can check a segment without starting
    // another comparison.
    connect(modes, &QButtonGroup::idClicked, this,
            [this](int id) { setMode(id == 0 ? RefCompareMode::threeDot : RefCompareMode::twoDot); });
    connect(m_compare, &QPushButton::clicked, this, &CompareRefsSheet::triggerCompare);
    return bar;
}

QWidget *CompareRefsSheet::makeSummaryBar()
{
    auto *bar = new QWidget(this);
    auto *row = rowLayout(bar, 10, {14, 8, 14, 8});
    // The stack has one page each for a running comparison, an error, a result and the opening
    // prompt. renderSummary picks the page, and summaryTexts reads back the one on show.
    m_status = new QStackedWidget(bar);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_comparingStatus = new QWidget(m_status);
    auto *comparing = rowLayout(m_comparingStatus, 6);
    comparing->addWidget(new BusyIndicator(14, m_comparingStatus));
    m_comparingText = sheetLabel(QStringLiteral("Comparing…"), viewFont(12), m_comparingStatus);
    // Labels gathered in m_secondaryLabels get their colour together in applyColors, so a new
    // label of this kind has to be appended to follow palette changes.
    m_secondaryLabels.append(m_comparingText);
    comparing->addWidget(m_comparingText);
    comparing->addStretch(1);
    m_status->addWidget(m_comparingStatus);

    m_errorStatus = new IconTextLine(viewFont(12), m_status);
    // Caps a long error at two lines of text plus 2 pixels, so that it cannot push the bar taller:
    // a line spacing of 15 gives a maximum height of 32.
    m_errorStatus->text()->setMaximumHeight(QFontMetrics(viewFont(12)).lineSpacing() * 2 + 2);
    m_errorStatus->text()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->addWidget(m_errorStatus);

    m_resultStatus = new CompareResultLine(m_status);
    m_status->addWidget(m_resultStatus);

    m_promptText = sheetLabel(QStringLiteral("Pick two refs — branches, tags or commit SHAs — and press Compare."),
                         viewFont(12), m_status);
    m_secondaryLabels.append(m_promptText);
    m_status->addWidget(m_promptText);
    row->addWidget(m_status, 1);

    QButtonGroup *tabs = nullptr;
    QWidget *picker = segmentRow({{QStringLiteral("Commits"), &m_commitsTab}, {QStringLiteral("Files"), &m_filesTab}},
                               220, tabs, bar);
    picker->setAccessibleName(QStringLiteral("Result"));
    m_commitsTab->setChecked(true);
    row->addWidget(picker);
    connect(tabs, &QButtonGroup::idClicked, this, [this](int id) { setTab(id == 0 ? Tab::commits : Tab::files); });
    return bar;
}

QWidget *CompareRefsSheet::makeContent()
{
    // The pages are the explanation, the commits list and the files splitter. render shows the
    // explanation as long as there is no comparison, whatever tab is set.
    m_content = new QStackedWidget(this);

    m_emptyContent = new QWidget(m_content);
    auto *empty = new QVBoxLayout(m_emptyContent);
    empty->setSpacing(10);
    empty->addStretch(1);
    QLabel *arrows = sheetLabel(QStringLiteral("⇄"), viewFont(30, QFont::ExtraLight), m_emptyContent);
    arrows->setAlignment(Qt::AlignCenter);
    arrows->setAccessibleName(QStringLiteral("Compare"));
    QLabel *explanation = sheetLabel(
        QStringLiteral("A...B shows what B adds since it branched off A. A..B diffs both trees directly."), viewFont(12),
        m_emptyContent);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    m_secondaryLabels.append({arrows, explanation});
    empty->addWidget(arrows);
    empty->addWidget(explanation);
    empty->addStretch(1);
    m_content->addWidget(m_emptyContent);

    m_commitsList = sheetList(m_content);
    m_commitsList->setAccessibleName(QStringLiteral("Commits"));
    m_commitsList->setSelectionMode(QAbstractItemView::NoSelection);
    // setModel does not take ownership, so the list is made the model's parent and the two go
    // together. The delegate below is parented for the same reason.
    m_commitsModel = new CompareCommitListModel(m_commitsList);
    m_commitsList->setModel(m_commitsModel);
    m_commitsList->setItemDelegate(new CompareCommitRowDelegate(m_commitsList));
    // The filter sees the key press before the list does, which lets eventFilter replace the
    // view's own Copy.
    m_commitsList->installEventFilter(this);
    m_content->addWidget(m_commitsList);

    auto *split = new QSplitter(Qt::Horizontal, m_content);
    // Without this a drag could fold a pane away to nothing; now the minimum widths of 260 for the
    // list and 420 for the diff hold.
    split->setChildrenCollapsible(false);
    m_filesContent = split;
    m_filesList = sheetList(split);
    m_filesList->setAccessibleName(QStringLiteral("Changed Files"));
    m_filesList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_filesModel = new CompareFileListModel(m_filesList);
    m_filesList->setModel(m_filesModel);
    m_filesList->setItemDelegate(new CompareFileRowDelegate(m_filesList));
    m_filesList->setMinimumWidth(260);
    m_filesList->setMaximumWidth(520);
    // setModel gives the view a new selection model, so this connection must come after it and
    // would have to be made again if the model were ever replaced.
    connect(m_filesList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Losing the current row leaves the sheet's chosen path as it is, so that
                // runCompare can look for the same file in the next result.
                if (!current.isValid())
                    return;
                setSelectedFilePath(m_filesModel->files().value(current.row()).path);
            });
    split->addWidget(m_filesList);

    // The pane switches between a busy indicator, a message and the diff itself; renderDiffPane
    // decides which.
    m_diffPane = new QStackedWidget(split);
    m_diffPane->setMinimumWidth(420);
    m_diffBusy = new QWidget(m_diffPane);
    auto *busy = new QVBoxLayout(m_diffBusy);
    busy->addStretch(1);
    busy->addWidget(new BusyIndicator(20, m_diffBusy), 0, Qt::AlignCenter);
    busy->addStretch(1);
    m_diffPane->addWidget(m_diffBusy);
    m_diffMessage = sheetLabel({}, viewFont(12), m_diffPane);
    m_diffMessage->setAlignment(Qt::AlignCenter);
    m_diffMessage->setWordWrap(true);
    m_diffPane->addWidget(m_diffMessage);
    m_diffView = new CoreTextDiffView(m_diffPane);
    m_diffView->setAccessibleName(QStringLiteral("Diff"));
    m_diffPane->addWidget(m_diffView);
    split->addWidget(m_diffPane);
    // Extra width goes to the diff while the list keeps its size. The list starts at 340, inside
    // its limits of 260 and 520.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({340, idealWidth - 340});
    m_content->addWidget(split);
    return m_content;
}

QWidget *CompareRefsSheet::makeFooter()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    m_copyRange = new QPushButton(QStringLiteral("Copy Range"), bar);
    m_copyRange->setAccessibleName(QStringLiteral("Copy Range"));
    // Auto-default is off on both footer buttons, so Return still goes to Compare when one of them
    // has the focus.
    m_copyRange->setAutoDefault(false);
    m_copyRange->setFont(viewFont(11));
    row->addWidget(m_copyRange);
    row->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Close"), bar);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoDefault(false);
    row->addWidget(m_close);
    connect(m_copyRange, &QPushButton::clicked, this, &CompareRefsSheet::copyRange);
    // The button asks for closing by signal, as reject does, and does not hide the sheet itself.
    connect(m_close, &QPushButton::clicked, this, &CompareRefsSheet::closeRequested);
    return bar;
}

QString CompareRefsSheet::baseRef() const
{
    return m_baseField->text();
}

QString CompareRefsSheet::headRef() const
{
    return m_headField->text();
}

QAbstractButton *CompareRefsSheet::modeSegment(RefCompareMode mode) const
{
    return mode == RefCompareMode::threeDot ? m_threeDot : m_twoDot;
}

QAbstractButton *CompareRefsSheet::tabSegment(Tab tab) const
{
    return tab == Tab::commits ? m_commitsTab : m_filesTab;
}

QWidget *CompareRefsSheet::shownContent() const
{
    return m_content->currentWidget();
}

// Both commit lists count together: 3 only in B and 1 only in A give "Commits (4)". Without a
// comparison the titles carry no number. render also uses the result as the tabs' accessible
// names.
QString CompareRefsSheet::tabTitle(Tab tab) const
{
    if (!m_comparison)
        return tab == Tab::commits ? QStringLiteral("Commits") : QStringLiteral("Files");
    if (tab == Tab::commits)
        return QStringLiteral("Commits (") +
               QString::number(m_comparison->commitsOnlyInBase.size() + m_comparison->commitsOnlyInHead.size()) +
               QLatin1Char(')');
    // No count yet while git still reads the file statistics.
    if (m_filesPending)
        return QStringLiteral("Files");
    return QStringLiteral("Files (") + QString::number(m_comparison->files.size()) + QLatin1Char(')');
}

// Reads the page on show and not the state behind it, so the answer matches what the user sees.
// The last return covers the result page, the one page not tested above.
QStringList CompareRefsSheet::summaryTexts() const
{
    QWidget *shown = m_status->currentWidget();
    if (shown == m_comparingStatus)
        return {m_comparingText->text()};
    if (shown == m_errorStatus)
        return {m_errorStatus->text()->text()};
    if (shown == m_promptText)
        return {m_promptText->text()};
    return m_resultStatus->texts();
}

// Empty while the busy indicator or a diff is shown, even if the hidden label still holds an older
// message.
QString CompareRefsSheet::diffPaneMessage() const
{
    return m_diffPane->currentWidget() == m_diffMessage ? m_diffMessage->text() : QString();
}

// The refs and the mode are read when the queued call runs, not when it is triggered. Two triggers
// in a row run two comparisons, the second overtaking the first. A call still queued when the
// sheet is destroyed is dropped by Qt.
void CompareRefsSheet::triggerCompare()
{
    // Queued like a new task: the trigger returns before the comparison starts.
    QMetaObject::invokeMethod(this, &CompareRefsSheet::runCompare, Qt::QueuedConnection);
}

void CompareRefsSheet::runCompare()
{
    // Only the copies are trimmed, so " main " is compared as "main" and the field keeps what was
    // typed. An empty ref returns before the generation rises, which leaves a running comparison
    // and the shown result undisturbed.
    const QString base = baseRef().trimmed();
    const QString head = headRef().trimmed();
    if (base.isEmpty() || head.isEmpty())
        return;
    // Callbacks carry this number. If comparison 4 is still running when 5 starts, the callback of
    // 4 finds 5 in the member and returns without writing.
    const qint64 generation = ++m_compareGeneration;
    // The overtaken comparison's git runs end; its outcome is dropped by the generation anyway.
    m_compareTask.cancel();
    m_compareTask = TaskHandle::start();
    // The previous comparison is not cleared here, so its lists stay visible while the summary bar
    // says that a new one is running.
    m_isComparing = true;
    m_errorText.reset();
    render();
    const QPointer<CompareRefsSheet> self(this);
    // The first callback takes the final outcome, the second an interim comparison whose files are
    // not read yet. Both hold the sheet by QPointer, since it may be gone when they run.
    m_state.compare().compareRefs(
        base, head, m_mode,
        [self, generation](const EngineOutcome<RefComparison> &outcome) {
            // A cancelled outcome must not clear m_isComparing, because the flag by then belongs
            // to the comparison that did the cancelling.
            if (!self || generation != self->m_compareGeneration || outcome.cancelled())
                return;
            self->m_filesPending = false;
            if (!outcome.value) {
                // A failure empties both lists along with the comparison, so the tabs are disabled
                // and no old rows stand beside the error. m_selectedFilePath is kept, which lets a
                // later success return to the same file.
                self->m_comparison.reset();
                self->m_commitsModel->setComparison({});
                self->m_filesModel->setFiles({});
                self->m_fileDiff.reset();
                self->m_errorText = outcome.error;
                self->m_isComparing = false;
                self->render();
                return;
            }
            const std::optional<QString> previous = self->m_selectedFilePath;
            self->m_comparison = *outcome.value;
            const RefComparison &comparison = *self->m_comparison;
            self->m_commitsModel->setComparison(comparison);
            self->m_filesModel->setFiles(comparison.files);
            // An empty commits list would look like no difference at all, so the sheet moves to
            // Files when there are some. A user already on Files stays there.
            if (self->m_tab == Tab::commits && comparison.commitsOnlyInBase.isEmpty() &&
                comparison.commitsOnlyInHead.isEmpty() && !comparison.files.isEmpty())
                self->m_tab = Tab::files;
            // A file chosen before stays chosen if the new result has it, otherwise the first file
            // is taken. With "b.txt" chosen, files a.txt and b.txt keep "b.txt", while a.txt and
            // c.txt give "a.txt". No files at all leaves `next` empty.
            std::optional<QString> next;
            if (previous && self->m_filesModel->rowOf(*previous) >= 0)
                next = previous;
            else if (!comparison.files.isEmpty())
                next = comparison.files.first().path;
            // The held diff belongs to the earlier comparison, and the same path may now have
            // different changes.
            self->m_fileDiff.reset();
            // setSelectedFilePath does nothing for an equal path, so the reload has to call
            // loadDiff directly. Two empty paths count as equal too; loadDiff then finds no file
            // and calls the ending at once.
            if (next == self->m_selectedFilePath) {
                // The same file stays selected: its diff loads again, and the comparison ends with it.
                self->render();
                // The ending checks the comparison's generation and not the diff's. If the user
                // picks another file meanwhile, this load's callback can still finish the
                // comparison, but it cannot finish a newer one.
                self->loadDiff(next, [self, generation] {
                    if (self && generation == self->m_compareGeneration) {
                        self->m_isComparing = false;
                        self->render();
                    }
                });
                return;
            }
            // On this path the comparison does not wait for the diff. loadDiff renders while
            // m_isComparing is still set, so the flag is cleared afterwards and rendered once
            // more.
            self->setSelectedFilePath(next);
            self->m_isComparing = false;
            self->render();
        },
        m_compareTask.token(),
        [self, generation](const RefComparison &commitsOnly) {
            if (!self || generation != self->m_compareGeneration)
                return;
            // The commits are shown while the files are still read; the selection is chosen once
            // they are in.
            self->m_comparison = commitsOnly;
            // While this is set the Files tab shows no count and the diff pane stays busy; the
            // final outcome clears it.
            self->m_filesPending = true;
            self->m_commitsModel->setComparison(commitsOnly);
            // Rows of the previous comparison go away now, but m_selectedFilePath survives to be
            // matched against the new files.
            self->m_filesModel->setFiles({});
            self->m_fileDiff.reset();
            self->render();
        });
}

void CompareRefsSheet::setSelectedFilePath(const std::optional<QString> &path)
{
    // Choosing the file already chosen must not cancel and restart its load.
    if (path == m_selectedFilePath)
        return;
    // The path is stored before loading because loadDiff renders, and render moves the list to the
    // stored path; the other order would jump back to the old row.
    m_selectedFilePath = path;
    loadDiff(path);
}

// Loads the diff of `path` in the current comparison, replacing any load under way. `ended` may
// run before this method returns, namely when there is no file to load.
void CompareRefsSheet::loadDiff(const std::optional<QString> &path, std::function<void()> ended)
{
    // The number rises even if no file is found below, so an earlier load cannot fill the pane
    // after the selection was emptied.
    const qint64 generation = ++m_diffGeneration;
    m_diffTask.cancel();
    const CommitFileStat *file = nullptr;
    if (m_comparison && path) {
        // `file` points into m_comparison's own list, so the comparison must not be replaced
        // between this search and the call to compareFileDiff.
        for (const CommitFileStat &candidate : m_comparison->files) {
            if (candidate.path == *path) {
                file = &candidate;
                break;
            }
        }
    }
    if (!file) {
        m_fileDiff.reset();
        m_diffError.reset();
        m_isLoadingDiff = false;
        render();
        if (ended)
            ended();
        return;
    }
    m_diffTask = TaskHandle::start();
    m_isLoadingDiff = true;
    // The old diff is not cleared here; the busy page covers it until the outcome replaces it.
    m_diffError.reset();
    render();
    const QPointer<CompareRefsSheet> self(this);
    m_state.compare().compareFileDiff(
        *m_comparison, *file,
        [self, generation, ended = std::move(ended)](const EngineOutcome<DiffDocument> &outcome) {
            // An overtaken or cancelled load writes nothing, since m_isLoadingDiff then belongs to
            // the newer one. `ended` stands outside this check so that a comparison waiting on it
            // is still told.
            if (self && generation == self->m_diffGeneration && !outcome.cancelled()) {
                self->m_fileDiff = outcome.value;
                self->m_diffError = outcome.error;
                self->m_isLoadingDiff = false;
                self->render();
            }
            if (self && ended)
                ended();
        },
        m_diffTask.token());
}

void CompareRefsSheet::setMode(RefCompareMode mode)
{
    // A click on the segment already checked arrives here as well and must not compare again.
    if (mode == m_mode)
        return;
    m_mode = mode;
    render();
    triggerCompare();
}

void CompareRefsSheet::setTab(Tab tab)
{
    if (!m_comparison)
        return;
    m_tab = tab;
    render();
}

void CompareRefsSheet::swapRefs()
{
    // The old A is copied before the field is overwritten: A "main" and B "dev" become A "dev" and
    // B "main".
    const QString base = baseRef();
    m_baseField->setText(headRef());
    m_headField->setText(base);
    triggerCompare();
}

void CompareRefsSheet::copyRange()
{
    // The range comes from the comparison on show and not from the fields, which may have been
    // edited since.
    if (!m_comparison)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_comparison->rangeDescription());
}

// Brings the widgets in line with the stored state. It can be called at any time after
// construction and as often as needed, because it starts no comparison and no diff load.
void CompareRefsSheet::render()
{
    m_compare->setEnabled(!holdsOnlyBlanks(baseRef()) && !holdsOnlyBlanks(headRef()));
    // An exclusive group refuses to uncheck its checked button, so it is the call with true that
    // moves the check, whichever of the two comes first.
    m_threeDot->setChecked(m_mode == RefCompareMode::threeDot);
    m_twoDot->setChecked(m_mode == RefCompareMode::twoDot);
    renderSummary();

    m_commitsTab->setText(tabTitle(Tab::commits));
    m_filesTab->setText(tabTitle(Tab::files));
    m_commitsTab->setAccessibleName(tabTitle(Tab::commits));
    m_filesTab->setAccessibleName(tabTitle(Tab::files));
    m_commitsTab->setEnabled(m_comparison.has_value());
    m_filesTab->setEnabled(m_comparison.has_value());
    m_commitsTab->setChecked(m_tab == Tab::commits);
    m_filesTab->setChecked(m_tab == Tab::files);

    if (!m_comparison)
        m_content->setCurrentWidget(m_emptyContent);
    else
        m_content->setCurrentWidget(m_tab == Tab::commits ? static_cast<QWidget *>(m_commitsList) : m_filesContent);
    // The list's selection follows the sheet's, without reporting it back as the user's.
    const int row = m_selectedFilePath ? m_filesModel->rowOf(*m_selectedFilePath) : -1;
    // The current row may match without being selected, so both are tested. With nothing chosen
    // `row` is -1, which equals the row of an invalid index, and an empty list is left alone.
    if (m_filesList->currentIndex().row() != row || (row >= 0 && !m_filesList->selectionModel()->isRowSelected(row))) {
        // Without the blocker, currentChanged would come back into setSelectedFilePath from within
        // a render.
        const QSignalBlocker blocker(m_filesList->selectionModel());
        if (row >= 0)
            m_filesList->selectionModel()->setCurrentIndex(m_filesModel->index(row),
                                                           QItemSelectionModel::ClearAndSelect);
        else
            m_filesList->selectionModel()->clear();
        // The blocked signals do not reach the view either, so it has to be told to repaint the
        // old and new rows.
        m_filesList->viewport()->update();
    }
    renderDiffPane();
    m_copyRange->setVisible(m_comparison.has_value());
}

// The order of the tests is the priority: a running comparison hides an earlier error or result,
// and an error goes before the prompt.
void CompareRefsSheet::renderSummary()
{
    const ViewColors colors = ViewColors::from(palette());
    if (m_isComparing) {
        m_status->setCurrentWidget(m_comparingStatus);
        return;
    }
    if (m_errorText) {
        m_errorStatus->text()->setText(*m_errorText);
        m_errorStatus->text()->setAccessibleName(*m_errorText);
        m_status->setCurrentWidget(m_errorStatus);
        return;
    }
    if (!m_comparison) {
        m_status->setCurrentWidget(m_promptText);
        return;
    }
    m_resultStatus->render(*m_comparison, colors);
    m_status->setCurrentWidget(m_resultStatus);
}

void CompareRefsSheet::renderDiffPane()
{
    const ViewColors colors = ViewColors::from(palette());
    // Waiting for the file list counts as busy too, because no file can be looked up until it is
    // in.
    if (m_isLoadingDiff || m_filesPending) {
        m_diffPane->setCurrentWidget(m_diffBusy);
        return;
    }
    if (m_diffError) {
        m_diffMessage->setText(*m_diffError);
        setLabelColor(m_diffMessage, colors.destructiveText);
    } else if (m_fileDiff && !m_fileDiff->rawBuffer.isEmpty()) {
        // Renders are frequent, so the document is handed over only when its raw text differs from
        // the one the view holds.
        if (!m_diffView->document() || m_diffView->document()->rawBuffer != m_fileDiff->rawBuffer)
            m_diffView->setDocument(m_fileDiff);
        m_diffPane->setCurrentWidget(m_diffView);
        return;
    } else {
        // Reached with no diff or with an empty one; the wording depends on whether a file is
        // chosen.
        m_diffMessage->setText(m_selectedFilePath ? QStringLiteral("No textual changes for this file in this comparison.")
                                                  : QStringLiteral("Select a file to see its diff."));
        setLabelColor(m_diffMessage, colors.secondaryText);
    }
    m_diffMessage->setAccessibleName(m_diffMessage->text());
    m_diffPane->setCurrentWidget(m_diffMessage);
}

void CompareRefsSheet::applyColors()
{
    const ViewColors colors = ViewColors::from(palette());
    for (QLabel *text : m_secondaryLabels)
        setLabelColor(text, colors.secondaryText);
    setLabelColor(m_errorStatus->text(), colors.destructiveText);
    // The symbol is a pixmap drawn in a fixed colour and for the screen's pixel ratio, so a
    // palette change needs a new one.
    m_errorStatus->icon()->setPixmap(windowSymbolPixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                        colors.destructiveText, 13, devicePixelRatioF()));
    m_resultStatus->applyColors(colors);
    tintButton(m_compare, colors.accentFill);
    // The merge base and the diff message take their colour from what they say, so both are
    // rendered again with the new palette.
    renderSummary();
    renderDiffPane();
}

bool CompareRefsSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The commits list selects nothing; Copy takes the focused commit's short id instead.
    if (watched == m_commitsList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        const QModelIndex current = m_commitsList->currentIndex();
        // Copy puts a commit's short id on the clipboard and leaves it unchanged on rows of
        // another kind. The event is consumed in both cases, or the view would copy the row's
        // display text.
        if (current.data(CompareCommitListModel::kindRole).toInt() == int(CompareCommitListModel::RowKind::commit)) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(current.data(CompareCommitListModel::commitRole).value<CompareCommit>().shortOID);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CompareRefsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again whenever the sheet is hidden and shown; the immediate comparison
    // belongs to the first alone. If a ref is empty, runCompare returns and the prompt stays.
    if (m_shown)
        return;
    m_shown = true;
    if (m_compareImmediately)
        triggerCompare();
}

// QDialog calls this for Escape. The base version is left out on purpose, so the sheet stays open
// until whoever handles the signal closes it.
void CompareRefsSheet::reject()
{
    emit closeRequested();
}

// QDialog's own handler would call reject and then ignore the event because the sheet is still
// visible, so the close is accepted here directly.
void CompareRefsSheet::closeEvent(QCloseEvent *event)
{
    event->accept();
}

// m_close is created in makeFooter, the last of the four builders, so once it is set the widgets
// that applyColors touches exist. A widget built after it would need the test moved along.
void CompareRefsSheet::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Palette changes reach the sheet while its constructor still builds it.
    if (event->type() == QEvent::PaletteChange && m_close)
        applyColors();
}

} // namespace brindlemoor
