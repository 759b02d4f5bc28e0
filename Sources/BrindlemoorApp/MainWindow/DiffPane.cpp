/*
 * Builds the working copy's diff pane and ties its controls to the shared state. Data flows one
 * way: the constructor has an observer call reloadDiffUI, which renders the header, diff view and
 * footer from the state and then lets the mode controller pick the visible view. User actions flow
 * back through the handlers, which check that the action is allowed and then call the working copy
 * or operations state instead of editing the widgets' diff. Discards and stashes first pass
 * through a confirmation or a text prompt, whose answers may arrive after the pane is gone, so
 * their callbacks hold guarded pointers.
 */
#include "MainWindow/DiffPane.h"

#include "Theme/AlertDialogs.h"
#include "Theme/FormLayout.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"
#include "Theme/SharedWidgets.h"
#include "DiffViews/CoreTextDiffView.h"
#include "MainWindow/DiffModeController.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"
#include "State/Operations/OperationsState.h"
#include "State/Session/SessionState.h"
#include "State/WorkingCopy/WorkingCopyState.h"
#include "Support/Confirmer.h"
#include "Support/StateObserver.h"

#include "Text/CountedNoun.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

namespace {

constexpr int headerHeight = 36;
constexpr int footerHeight = 26;
// The diff view keeps its chunk pills clear of the line numbers and the chunk's own header text;
// narrower than this it would push the pills past its right edge.
constexpr int minimumPaneWidth = 460;

// Starts hidden, because there is nothing to act on until lines are selected; lineSelectionChanged
// shows the button and replaces its title with one that carries the line count.
QPushButton *lineButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFlat(false);
    button->setVisible(false);
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    button->setFont(font);
    return button;
}

} // namespace

// The order of construction matters: the mode controller needs the diff view already in the stack,
// buildHeader places the controller's layout control, and the first reloadDiffUI touches the
// header, controller and footer, so it comes last.
DiffPane::DiffPane(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer))
{
    setObjectName(QStringLiteral("workingCopyDiffPane"));
    setMinimumWidth(minimumPaneWidth);
    // The default prompt is a real dialog; setTextPrompt can replace it. The window is looked up
    // at each call, since the pane may not yet sit in its final window while it is being
    // constructed.
    m_textPrompt = [this](const Alert &alert, const QString &placeholder,
                          std::function<void(int, const QString &)> answered) {
        presentAlertWithTextField(alert, placeholder, window(), std::move(answered));
    };
    auto *layout = columnLayout(this, 0);

    auto *header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    fillWithChrome(*header);
    layout->addWidget(header);
    layout->addWidget(new Divider(Qt::Horizontal, 0.35, 0, this));

    m_content = new QStackedLayout;
    m_diffView = new CoreTextDiffView(this);
    m_diffView->setAccessibleName(QStringLiteral("Diff"));
    m_content->addWidget(m_diffView);
    layout->addLayout(m_content, 1);
    // Created after the unified view has joined the stack, which the controller expects to find
    // there.
    m_modeController = new DiffModeController(state, m_diffView, m_content, header);
    fillWithChrome(*m_modeController->rawImageBar());
    // Inserting at the stack's own index pushes the stack one place down, so the bar lands between
    // the header's divider and the diff.
    layout->insertWidget(layout->indexOf(m_content), m_modeController->rawImageBar());
    // An image comparison can finish loading after reloadDiffUI has run, so the footer is filled
    // again when its sizes are known.
    connect(m_modeController, &DiffModeController::imageLoaded, this, &DiffPane::showImageFooter);
    buildHeader(header);

    auto *footer = new QWidget(this);
    footer->setFixedHeight(footerHeight);
    auto *footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 0, 12, 0);
    m_footer = new ElidedLabel(Qt::ElideRight, footer);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setAccessibleName(QStringLiteral("Diff size"));
    QFont footerFont = m_footer->font();
    footerFont.setPointSizeF(footerFont.pointSizeF() - 1.5);
    m_footer->setFont(footerFont);
    footerLayout->addWidget(m_footer);
    layout->addWidget(new Divider(Qt::Horizontal, 0.35, 0, this));
    layout->addWidget(footer);

    connectDiffRequests();
    // The connection below reports only later changes, so the current preferences are applied once
    // by hand.
    m_diffView->applyPreferences(state.preferences);
    // Preferences reach the diff view as they change; the rest renders once per turn.
    connect(&state, &AppState::preferencesDidChange, this, [this] { m_diffView->applyPreferences(m_state.preferences); });
    auto *observer = new StateObserver(&state, {StateKey::activeSection, StateKey::preferences},
                                   [this] { reloadDiffUI(); }, this);
    observer->watch(&state.workingCopy(),
                      {WorkingCopyKey::currentDiff, WorkingCopyKey::selectedEntry, WorkingCopyKey::selectedEntryIsStaged,
                       WorkingCopyKey::currentDiffAllowsPatching, WorkingCopyKey::reviewedContentHashes,
                       WorkingCopyKey::diffLayoutMode, WorkingCopyKey::diffWhitespaceMode});
    // The file icon is looked up under the session's worktree root, so a change of service needs a
    // new render too.
    observer->watch(&state.session(), {SessionKey::activeService});
    // Renders the state as it already is, without waiting for a first change.
    reloadDiffUI();
}

DiffPane::~DiffPane() = default;

// Lays the header out from left to right. The title alone has a stretch factor, so it takes the
// spare width and is elided in the middle when the controls leave too little room. Needs
// m_modeController to exist.
void DiffPane::buildHeader(QWidget *header)
{
    auto *row = rowLayout(header, 0, {12, 0, 12, 0});

    m_fileIcon = new QLabel(header);
    m_fileIcon->setFixedSize(16, 16);
    m_fileIcon->setVisible(false);
    row->addWidget(m_fileIcon);
    row->addSpacing(8);
    m_title = new ElidedLabel(Qt::ElideMiddle, header);
    m_title->setFont(viewFont(12.5, QFont::Medium));
    m_title->setAccessibleName(QStringLiteral("File"));
    row->addWidget(m_title, 1);
    row->addSpacing(10);

    m_discardLines = lineButton(QStringLiteral("Discard Selected Lines"), header);
    m_discardLines->setAccessibleName(QStringLiteral("Discard selected lines"));
    QPalette discardPalette = m_discardLines->palette();
    discardPalette.setColor(QPalette::ButtonText, ViewColors::from(palette()).red);
    m_discardLines->setPalette(discardPalette);
    connect(m_discardLines, &QPushButton::clicked, this, &DiffPane::discardSelectedLines);
    row->addWidget(m_discardLines);
    row->addSpacing(6);
    m_stageLines = lineButton(QStringLiteral("Stage Selected Lines"), header);
    m_stageLines->setAccessibleName(QStringLiteral("Stage selected lines"));
    connect(m_stageLines, &QPushButton::clicked, this, &DiffPane::stageSelectedLines);
    row->addWidget(m_stageLines);
    row->addSpacing(10);

    row->addWidget(m_modeController->layoutSegment());
    row->addSpacing(8);

    m_options = new SymbolButton(Symbol::sliders, QStringLiteral("Diff Options (Context Lines, Whitespace)"), header);
    m_options->setAccessibleName(QStringLiteral("Diff Options"));
    // The menu is built anew for each click, so its check marks match the state at that moment.
    // exec returns only once the menu has closed, so the unique_ptr keeps it alive while it is
    // open and deletes it afterwards. It opens 4 pixels below the button.
    connect(m_options, &QToolButton::clicked, this, [this] {
        const std::unique_ptr<QMenu> menu = makeDiffOptionsMenu();
        menu->exec(m_options->mapToGlobal(QPoint(0, m_options->height() + 4)));
    });
    row->addWidget(m_options);
    row->addSpacing(10);

    m_stagedSegment = new QWidget(header);
    m_stagedSegment->setAccessibleName(QStringLiteral("Shown side"));
    auto *segmentRow = rowLayout(m_stagedSegment, 0);
    m_stagedButtons = new QButtonGroup(this);
    // The position in this list becomes the button's id: 0 is the staged side and 1 the unstaged
    // side. stagedSegmentChanged and reloadDiffUI rely on these numbers, so reordering the titles
    // would swap the sides.
    const QStringList titles{QStringLiteral("Staged"), QStringLiteral("Unstaged")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new SegmentButton(titles[i], m_stagedSegment);
        button->setAccessibleName(titles[i]);
        m_stagedButtons->addButton(button, i);
        segmentRow->addWidget(button);
    }
    m_stagedButtons->button(1)->setChecked(true);
    m_stagedSegment->setVisible(false);
    // idClicked answers clicks but not setChecked, so reloadDiffUI can move the check mark without
    // starting another load.
    connect(m_stagedButtons, &QButtonGroup::idClicked, this, &DiffPane::stagedSegmentChanged);
    row->addWidget(m_stagedSegment);
}

QWidget *DiffPane::shownContent() const
{
    return m_content->currentWidget();
}

// Segment 0 is the staged side, 1 the unstaged side; for another number the button group returns
// null.
QAbstractButton *DiffPane::stagedButton(int segment) const
{
    return m_stagedButtons->button(segment);
}

// Routes what the user asks for inside the diff view to the same methods the header buttons use,
// so that line staging and discarding obey one set of checks wherever they start.
void DiffPane::connectDiffRequests()
{
    DiffStagingReview &review = m_diffView->stagingReview();
    using Request = DiffStagingReview::Request;
    // Each request named here has its connection below; adding or dropping one means changing both
    // places.
    review.setHandledRequests(Request::stageOrUnstageHunk | Request::stageOrUnstageLines | Request::toggleHunkReviewed |
                              Request::discardHunk | Request::discardLines | Request::stashHunk);
    connect(m_diffView, &CoreTextDiffView::lineSelectionChanged, this,
            [this](std::optional<qint64> hunk, const DiffLineSet &lines) { lineSelectionChanged(hunk, lines); });
    connect(&review, &DiffStagingReview::toggleHunkReviewedRequested, this,
            [this](const QString &contentHash) { m_state.workingCopy().toggleHunkReviewed(contentHash); });
    connect(&review, &DiffStagingReview::stageOrUnstageLinesRequested, this,
            [this](qint64 hunk, const DiffLineSet &lines) { stageLines(hunk, lines); });
    // A whole chunk does not go through stageLines, so it needs its own check that staging is
    // offered at this moment.
    connect(&review, &DiffStagingReview::stageOrUnstageHunkRequested, this, [this](qint64 hunk) {
        if (offersLineStaging())
            m_state.workingCopy().stageOrUnstageHunk(hunk);
    });
    // A chunk discard is turned into a discard of lines, so it shares confirmAndDiscard with
    // selected lines; the last argument only changes the wording of the question. With no diff, or
    // no line set for the chunk, nothing happens.
    connect(&review, &DiffStagingReview::discardHunkRequested, this, [this](qint64 hunk) {
        if (!m_state.workingCopy().currentDiff->has_value())
            return;
        // Only the chunk's added and removed lines: its context lines are not changes.
        const std::optional<DiffLineSet> changed =
            WorkingCopyState::changedLinesOfHunk(*m_state.workingCopy().currentDiff.get(), hunk);
        if (changed)
            confirmAndDiscard(hunk, *changed, true);
    });
    connect(&review, &DiffStagingReview::discardLinesRequested, this,
            [this](qint64 hunk, const DiffLineSet &lines) { confirmAndDiscard(hunk, lines, false); });
    connect(&review, &DiffStagingReview::stashHunkRequested, this, [this](qint64 hunk) { promptAndStashHunk(hunk); });
}

// Counts lines by kind, so context lines add to neither total. The note needs both conditions:
// patching is off and whitespace is being ignored. A diff that can't be patched for some other
// reason, with all whitespace shown, gets the plain counts.
QString DiffPane::footerText(const DiffDocument &document, bool allowsPatching, DiffWhitespaceMode whitespace)
{
    qint64 insertions = 0;
    qint64 deletions = 0;
    for (const DiffLineIndex &line : document.lines) {
        if (line.kind == DiffLineKind::addition)
            ++insertions;
        else if (line.kind == DiffLineKind::deletion)
            ++deletions;
    }
    const qsizetype chunks = document.hunks.size();
    QString text = countedNoun(chunks, "chunk", "chunks") + QStringLiteral(", ") +
                   countedNoun(insertions, "insertion", "insertions") + QStringLiteral(", ") +
                   countedNoun(deletions, "deletion", "deletions");
    if (!allowsPatching && whitespace != DiffWhitespaceMode::showAll)
        text += QStringLiteral(" · Whitespace ignored — staging disabled");
    return text;
}

// Both parts are needed: the working copy must be the active section and its state must allow line
// staging. It is evaluated afresh on each call, so handlers don't depend on what the last render
// found.
bool DiffPane::offersLineStaging() const
{
    return m_state.activeSection->kind() == WorkspaceSection::Kind::workingCopy &&
           m_state.workingCopy().allowsLineStaging();
}

// Brings the whole pane in step with the state and can be called at any time. Permissions go to
// the review object before a document is handed over, so a selection change that follows is judged
// by the new values.
void DiffPane::reloadDiffUI()
{
    DiffStagingReview &review = m_diffView->stagingReview();
    review.setReviewedContentHashes(m_state.workingCopy().reviewedContentHashes);
    review.setStagedMode(m_state.workingCopy().selectedEntryIsStaged);
    const bool canStage = offersLineStaging();
    review.setCanStageHunks(canStage);
    // Discarding returns lines to their content in the index, so it is offered only for the
    // unstaged side. lineSelectionChanged and confirmAndDiscard read this permission back instead
    // of working it out again.
    review.setCanDiscardHunks(canStage && !m_state.workingCopy().selectedEntryIsStaged);

    const std::optional<DiffDocument> &diff = m_state.workingCopy().currentDiff.get();
    const DiffDocument *shown = m_diffView->document();
    // Two missing diffs count as the same, as do two with equal raw text. Then the view keeps its
    // document and is only repainted, because the reviewed marks or permissions set above may have
    // changed while the text did not.
    const bool same = (!diff && !shown) || (diff && shown && diff->rawBuffer == shown->rawBuffer);
    if (same)
        m_diffView->viewport()->update();
    else
        m_diffView->setDocument(diff);

    const std::optional<WorkingTreeEntry> &entry = m_state.workingCopy().selectedEntry.get();
    if (entry) {
        // Without a worktree root the lookup gets an empty one; a null icon is replaced by the
        // style's generic file icon.
        QIcon icon = workingCopyFileIcon(m_state.session().currentWorktreeRoot().value_or(QString()), entry->path);
        if (icon.isNull())
            icon = style()->standardIcon(QStyle::SP_FileIcon);
        m_fileIcon->setPixmap(icon.pixmap(16, 16));
        m_fileIcon->setVisible(true);
        m_title->setText(QFileInfo(entry->path).fileName());
        m_stagedSegment->setVisible(true);
        // A side without changes can't be chosen. A partly staged file has both sides enabled, a
        // fully staged one only the first.
        m_stagedButtons->button(0)->setEnabled(entry->hasStagedChanges());
        m_stagedButtons->button(1)->setEnabled(WorkingCopyEntryRules::hasUnstagedSide(*entry));
        m_stagedButtons->button(m_state.workingCopy().selectedEntryIsStaged ? 0 : 1)->setChecked(true);
        m_footer->setText(diff ? footerText(*diff, m_state.workingCopy().currentDiffAllowsPatching, m_state.workingCopy().diffWhitespaceMode)
                               : QString());
        // Only hides the line buttons. Showing them is left to lineSelectionChanged, which knows
        // whether any lines are selected.
        if (!canStage) {
            m_stageLines->setVisible(false);
            m_discardLines->setVisible(false);
        }
    } else {
        m_fileIcon->setVisible(false);
        m_title->setText(QString());
        m_stagedSegment->setVisible(false);
        m_footer->setText(QString());
        m_stageLines->setVisible(false);
        m_discardLines->setVisible(false);
    }
    // The controller must settle on a view first, because showImageFooter asks it whether the
    // image comparison is shown and, if so, replaces the text counts set above.
    m_modeController->updateDiffModeUI();
    showImageFooter();
}

// Leaves the footer alone unless the image comparison is showing, so a late imageLoaded can't
// overwrite the counts of a text diff.
void DiffPane::showImageFooter()
{
    // An image has no text chunks to count: its footer gives the sizes of its versions.
    if (m_modeController->showsImage())
        m_footer->setText(m_modeController->imageFooterText());
}

// Asks the state to load the other side's diff; the pane itself changes when that diff arrives and
// reloadDiffUI runs. A click on a side the file doesn't have loads nothing.
void DiffPane::stagedSegmentChanged(int segment)
{
    // Held by value, so the entry stays intact here even if the selection changes during the load
    // call.
    const std::optional<WorkingTreeEntry> entry = m_state.workingCopy().selectedEntry.get();
    if (!entry)
        return;
    if (segment == 0) {
        if (entry->hasStagedChanges())
            m_state.workingCopy().loadDiff(*entry, true);
    } else if (WorkingCopyEntryRules::hasUnstagedSide(*entry)) {
        m_state.workingCopy().loadDiff(*entry, false);
    }
    // Until the load arrives the segment shows the side the diff is of.
    m_stagedButtons->button(m_state.workingCopy().selectedEntryIsStaged ? 0 : 1)->setChecked(true);
}

// Shows or hides the header's line buttons to match the view's selection. Discard has the stricter
// condition: it also needs the permission reloadDiffUI set, so on the staged side only the unstage
// button appears.
void DiffPane::lineSelectionChanged(std::optional<qint64> hunk, const DiffLineSet &lines)
{
    const bool show = offersLineStaging() && hunk && !lines.empty();
    m_stageLines->setVisible(show);
    m_discardLines->setVisible(show && m_diffView->stagingReview().canDiscardHunks());
    if (!show)
        return;
    // With three lines selected on the unstaged side the buttons read "Stage 3 Lines" and "Discard
    // 3 Lines…"; on the staged side the first reads "Unstage 3 Lines".
    const QString count = countedNoun(lines.size(), "Line", "Lines");
    m_stageLines->setText((m_state.workingCopy().selectedEntryIsStaged ? QStringLiteral("Unstage ") : QStringLiteral("Stage ")) +
                          count);
    m_discardLines->setText(QStringLiteral("Discard ") + count + QStringLiteral("…"));
}

void DiffPane::stageLines(std::optional<qint64> hunk, const DiffLineSet &lines)
{
    // The one check before *hunk is read below, so it has to stay ahead of that call.
    if (!m_state.workingCopy().canStageLines(hunk, lines))
        return;
    // The action may finish after the view has been destroyed, hence the guarded pointer. The
    // selection is cleared whatever the outcome.
    QPointer<CoreTextDiffView> view(m_diffView);
    m_state.workingCopy().stageOrUnstageLines(*hunk, lines, [view](const ActionOutcome &) {
        if (view)
            view->clearSelection();
    });
}

void DiffPane::stageSelectedLines()
{
    stageLines(m_diffView->selectedHunkIndex(), m_diffView->selectedLines());
}

// Tests the chunk itself because confirmAndDiscard takes a plain index; the permission to discard
// is checked there.
void DiffPane::discardSelectedLines()
{
    const std::optional<qint64> hunk = m_diffView->selectedHunkIndex();
    if (hunk && !m_diffView->selectedLines().empty())
        confirmAndDiscard(*hunk, m_diffView->selectedLines(), false);
}

// Captures the chunk and lines first, then either runs the discard at once or hands the same
// closure to the confirmer, so both ways discard exactly the lines that were passed in. An empty
// set, or a side that can't be discarded from, ends here without a question.
void DiffPane::confirmAndDiscard(qint64 hunkIndex, const DiffLineSet &lines, bool wholeChunk)
{
    if (lines.empty() || !m_diffView->stagingReview().canDiscardHunks())
        return;
    const std::optional<WorkingTreeEntry> &entry = m_state.workingCopy().selectedEntry.get();
    const QString file = entry ? QFileInfo(entry->path).fileName() : QStringLiteral("file");
    // The answer can come after the pane has been closed; the discard is then dropped.
    QPointer<DiffPane> self(this);
    // Taken now, like the diff the state discards from.
    const auto discard = [self, hunkIndex, lines] {
        if (!self)
            return;
        // The state's completion may in turn outlive the view, so it gets a guard of its own.
        QPointer<CoreTextDiffView> view(self->m_diffView);
        self->m_state.workingCopy().discardLinesInCurrentDiff(hunkIndex, lines, [view] {
            if (view)
                view->clearSelection();
        });
    };
    // Without a confirmer there is nobody to ask, so the discard runs directly, as it does when
    // the warning is switched off.
    if (!m_state.preferences->warnWhenDiscardingChanges || !m_confirmer) {
        discard();
        return;
    }
    // Button 0 is the proceeding one; any other answer leaves the file untouched.
    m_confirmer->present(discardAlert(file, qsizetype(lines.size()), wholeChunk), [discard](int button) {
        if (button == 0)
            discard();
    });
}

// The line count is used only for selected lines: three lines in main.cpp give "Discard 3 selected
// lines in 'main.cpp'?", while a whole chunk is named without a count.
Alert DiffPane::discardAlert(const QString &file, qsizetype lineCount, bool wholeChunk)
{
    Alert alert = proceedOrCancel(wholeChunk ? QStringLiteral("Discard Chunk") : QStringLiteral("Discard Lines"),
                                  ReturnKey::proceeds);
    alert.message = wholeChunk ? QStringLiteral("Discard this chunk in '") + file + QStringLiteral("'?")
                               : QStringLiteral("Discard ") + countedNoun(qint64(lineCount), "selected line", "selected lines") +
                                     QStringLiteral(" in '") + file + QStringLiteral("'?");
    alert.informativeText = QStringLiteral("The working copy file is reverted to the index for these lines. You can "
                                           "undo this discard via Ctrl+Alt+Z (Undo Git Operation).");
    return alert;
}

Alert DiffPane::stashChunkAlert(const QString &path)
{
    Alert alert;
    alert.message = QStringLiteral("Stash this chunk of “") + QFileInfo(path).fileName() +
                    QStringLiteral("”?");
    alert.informativeText = QStringLiteral("Only this chunk moves into a new stash; all other staged and unstaged "
                                           "changes stay. Undo with Ctrl+Alt+Z.\n\nOptional stash message:");
    // The order fixes the answers: promptAndStashHunk stashes on button 0, and cancelButton must
    // keep pointing at Cancel's place, 1.
    alert.buttons = {QStringLiteral("Stash Chunk"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    return alert;
}

// Checks the request, finds a file name for the question and stashes when the prompt is confirmed.
// The path serves only the alert's text; the stash itself is asked for by chunk index.
void DiffPane::promptAndStashHunk(qint64 hunkIndex)
{
    const std::optional<DiffDocument> &diff = m_state.workingCopy().currentDiff.get();
    // Beeps instead of prompting when the diff can't be patched, is absent or has no such chunk.
    // With three chunks, indexes 0 to 2 pass and 3 is refused.
    if (!m_state.workingCopy().currentDiffAllowsPatching || !diff || hunkIndex < 0 || hunkIndex >= diff->hunks.size()) {
        QApplication::beep();
        return;
    }
    QString path;
    if (const std::optional<WorkingTreeEntry> &entry = m_state.workingCopy().selectedEntry.get()) {
        path = entry->path;
    } else {
        // With no selected entry the name comes from the diff's own file record. An index outside
        // the file list leaves the path empty, which affects only the wording.
        const qint64 fileIndex = diff->hunks[hunkIndex].fileIndex;
        if (fileIndex >= 0 && fileIndex < diff->files.size()) {
            const DiffFileDescriptor &file = diff->files[fileIndex];
            // Git gives a deleted file the new path /dev/null, so its old path is the one worth
            // showing.
            path = file.newPath == QLatin1String("/dev/null") ? file.oldPath : file.newPath;
        }
    }
    QPointer<DiffPane> self(this);
    m_textPrompt(stashChunkAlert(path), QStringLiteral("e.g. WIP: experiment"), [self, hunkIndex](int button, const QString &text) {
        if (!self || button != 0)
            return;
        // A message of blanks alone counts as none: it trims to empty and is passed on as nullopt.
        const QString message = text.trimmed();
        self->m_state.operations().stashHunksOfCurrentDiff({hunkIndex}, message.isEmpty() ? std::nullopt : std::optional(message));
    });
}

// Choosing an item only calls the state's setter; the pane follows when the observer reports the
// resulting change. The check marks are read once, while the menu is built, so a menu should not
// be kept for later use.
std::unique_ptr<QMenu> DiffPane::makeDiffOptionsMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(QStringLiteral("Diff Options"));
    // A disabled action serves as a section title: it is visible but can't be chosen.
    const auto heading = [&menu](const QString &title) {
        QAction *action = menu->addAction(title);
        action->setEnabled(false);
    };
    heading(QStringLiteral("Context Lines"));
    // An action group is exclusive by default, so one size is checked at a time. The menu is its
    // parent and deletes it along with itself.
    auto *contextGroup = new QActionGroup(menu.get());
    for (const DiffContextSize size : allCases<DiffContextSize>()) {
        QAction *action = menu->addAction(title(size));
        action->setCheckable(true);
        action->setChecked(m_state.workingCopy().diffContextSize.get() == size);
        action->setData(qint64(size));
        contextGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, size] { m_state.workingCopy().setDiffContextSize(size); });
    }
    menu->addSeparator();
    heading(QStringLiteral("Whitespace"));
    const QList<std::pair<DiffWhitespaceMode, QString>> whitespace{
        {DiffWhitespaceMode::showAll, QStringLiteral("Show Whitespace Changes")},
        {DiffWhitespaceMode::ignoreAmount, QStringLiteral("Ignore Whitespace Amount (-b)")},
        {DiffWhitespaceMode::ignoreAll, QStringLiteral("Ignore All Whitespace (-w)")}};
    auto *whitespaceGroup = new QActionGroup(menu.get());
    for (const auto &[mode, text] : whitespace) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(m_state.workingCopy().diffWhitespaceMode.get() == mode);
        action->setData(rawValue(mode));
        whitespaceGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode = mode] { m_state.workingCopy().setDiffWhitespaceMode(mode); });
    }
    // Gives the reason the staging controls are missing, in the menu where the mode that causes it
    // can be switched back.
    if (m_state.workingCopy().diffWhitespaceMode.get() != DiffWhitespaceMode::showAll)
        heading(QStringLiteral("Staging lines is disabled while whitespace is ignored"));
    return menu;
}

} // namespace brindlemoor
