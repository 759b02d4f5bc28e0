#include "MainWindow/DiffPane.h"

#include "CommitViews/CommitSymbols.h"
#include "CommitViews/CommitViewTheme.h"
#include "CommitViews/ViewParts.h"
#include "DiffViews/CoreTextDiffView.h"
#include "MainWindow/DiffModeController.h"
#include "Models/WorkingCopyModel.h"
#include "State/AppState.h"
#include "Support/Confirmer.h"
#include "Support/StateObserver.h"

#include <QActionGroup>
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

QString countText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" Line") + (count == 1 ? QString() : QStringLiteral("s"));
}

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

DiffPane::DiffPane(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent)
    : QWidget(parent), m_state(state), m_confirmer(std::move(confirmer))
{
    setObjectName(QStringLiteral("workingCopyDiffPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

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
    m_modeController = new DiffModeController(state, m_diffView, m_content, header);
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

    installCallbacks();
    m_diffView->applyPreferences(state.preferences);
    m_observer = new StateObserver(&state,
                                   {StateKey::currentDiff, StateKey::selectedEntry, StateKey::selectedEntryIsStaged,
                                    StateKey::currentDiffAllowsPatching, StateKey::reviewedContentHashes,
                                    StateKey::diffLayoutMode, StateKey::diffWhitespaceMode, StateKey::activeSection,
                                    StateKey::preferences, StateKey::activeService},
                                   [this] {
                                       m_diffView->applyPreferences(m_state.preferences);
                                       reloadDiffUI();
                                   },
                                   this);
    reloadDiffUI();
}

DiffPane::~DiffPane() = default;

void DiffPane::buildHeader(QWidget *header)
{
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(0);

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
    discardPalette.setColor(QPalette::ButtonText, CommitViewColors::from(palette()).red);
    m_discardLines->setPalette(discardPalette);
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
    connect(m_options, &QToolButton::clicked, this, [this] {
        const std::unique_ptr<QMenu> menu = makeDiffOptionsMenu();
        menu->exec(m_options->mapToGlobal(QPoint(0, m_options->height() + 4)));
    });
    row->addWidget(m_options);
    row->addSpacing(10);

    m_stagedSegment = new QWidget(header);
    m_stagedSegment->setAccessibleName(QStringLiteral("Shown side"));
    auto *segmentRow = new QHBoxLayout(m_stagedSegment);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_stagedButtons = new QButtonGroup(this);
    const QStringList titles{QStringLiteral("Staged"), QStringLiteral("Unstaged")};
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QToolButton(m_stagedSegment);
        button->setText(titles[i]);
        button->setAccessibleName(titles[i]);
        button->setCheckable(true);
        m_stagedButtons->addButton(button, i);
        segmentRow->addWidget(button);
    }
    m_stagedButtons->button(1)->setChecked(true);
    m_stagedSegment->setVisible(false);
    connect(m_stagedButtons, &QButtonGroup::idClicked, this, &DiffPane::stagedSegmentChanged);
    row->addWidget(m_stagedSegment);
}

QWidget *DiffPane::shownContent() const
{
    return m_content->currentWidget();
}

QAbstractButton *DiffPane::stagedButton(int segment) const
{
    return m_stagedButtons->button(segment);
}

void DiffPane::installCallbacks()
{
    CoreTextDiffInteractionCallbacks callbacks;
    QPointer<DiffPane> self(this);
    callbacks.onSelectionChanged = [self](std::optional<qint64> hunk, const DiffLineSet &lines) {
        if (self)
            self->lineSelectionChanged(hunk, lines);
    };
    callbacks.onToggleHunkReviewed = [self](const QString &contentHash) {
        if (self)
            self->m_state.toggleHunkReviewed(contentHash);
    };
    callbacks.onStageOrUnstageLines = [self](qint64, const DiffLineSet &) {
        if (self)
            self->stageSelectedLines();
    };
    callbacks.onStageOrUnstageHunk = [self](qint64 hunk) {
        if (!self)
            return;
        const std::optional<DiffDocument> &diff = self->m_state.currentDiff.get();
        if (!diff || hunk < 0 || hunk >= diff->hunks.size() || !self->offersLineStaging())
            return;
        const DiffHunkDescriptor &descriptor = diff->hunks[hunk];
        QSet<qint64> lines;
        for (qint64 line = descriptor.firstContentLineIndex;
             line < descriptor.headerLineIndex + descriptor.lineCount; ++line) {
            const DiffLineKind kind = diff->lines[line].kind;
            if (kind == DiffLineKind::addition || kind == DiffLineKind::deletion)
                lines.insert(line);
        }
        const std::optional<WorkingTreeEntry> &entry = self->m_state.selectedEntry.get();
        self->m_state.stageLinesOfDiff(self->m_state.selectedEntryIsStaged, *diff, hunk, lines,
                                       self->m_state.currentDiffExpectedIndexOID,
                                       entry ? std::optional(entry->path) : std::nullopt);
    };
    m_diffView->setCallbacks(std::move(callbacks));
}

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
    QString text = QString::number(chunks) + (chunks == 1 ? QStringLiteral(" chunk, ") : QStringLiteral(" chunks, ")) +
                   QString::number(insertions) + QStringLiteral(" insertions, ") + QString::number(deletions) +
                   QStringLiteral(" deletions");
    if (!allowsPatching && whitespace != DiffWhitespaceMode::showAll)
        text += QStringLiteral(" · Whitespace ignored — staging disabled");
    return text;
}

bool DiffPane::offersLineStaging() const
{
    // A conflicted file has no index blob to stage lines against: staging it is resolving it.
    const std::optional<WorkingTreeEntry> &entry = m_state.selectedEntry.get();
    return m_state.activeSection->kind() == WorkspaceSection::Kind::workingCopy && m_state.currentDiffAllowsPatching &&
           entry && !entry->isUntracked && !entry->isConflicted;
}

void DiffPane::reloadDiffUI()
{
    m_diffView->setReviewedContentHashes(m_state.reviewedContentHashes);
    m_diffView->setStagedMode(m_state.selectedEntryIsStaged);
    const bool canStage = offersLineStaging();
    m_diffView->setCanStageHunks(canStage);
    // Discarding lines needs the state's discard action, which the window does not have yet; until
    // then neither the chunk pill nor the line button offers it.
    m_diffView->setCanDiscardHunks(false);

    const std::optional<DiffDocument> &diff = m_state.currentDiff.get();
    const DiffDocument *shown = m_diffView->document();
    const bool same = (!diff && !shown) || (diff && shown && diff->rawBuffer == shown->rawBuffer);
    if (same)
        m_diffView->viewport()->update();
    else
        m_diffView->setDocument(diff);

    const std::optional<WorkingTreeEntry> &entry = m_state.selectedEntry.get();
    if (entry) {
        QIcon icon = workingCopyFileIcon(m_state.currentWorktreeRoot().value_or(QString()), entry->path);
        if (icon.isNull())
            icon = style()->standardIcon(QStyle::SP_FileIcon);
        m_fileIcon->setPixmap(icon.pixmap(16, 16));
        m_fileIcon->setVisible(true);
        m_title->setText(QFileInfo(entry->path).fileName());
        m_stagedSegment->setVisible(true);
        m_stagedButtons->button(0)->setEnabled(entry->hasStagedChanges());
        m_stagedButtons->button(1)->setEnabled(WorkingCopyEntryRules::hasUnstagedSide(*entry));
        m_stagedButtons->button(m_state.selectedEntryIsStaged ? 0 : 1)->setChecked(true);
        m_footer->setText(diff ? footerText(*diff, m_state.currentDiffAllowsPatching, m_state.diffWhitespaceMode)
                               : QString());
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
    m_modeController->updateDiffModeUI();
}

void DiffPane::stagedSegmentChanged(int segment)
{
    const std::optional<WorkingTreeEntry> entry = m_state.selectedEntry.get();
    if (!entry)
        return;
    if (segment == 0) {
        if (entry->hasStagedChanges())
            m_state.loadDiff(*entry, true);
    } else if (WorkingCopyEntryRules::hasUnstagedSide(*entry)) {
        m_state.loadDiff(*entry, false);
    }
    // Until the load arrives the segment shows the side the diff is of.
    m_stagedButtons->button(m_state.selectedEntryIsStaged ? 0 : 1)->setChecked(true);
}

void DiffPane::lineSelectionChanged(std::optional<qint64> hunk, const std::set<qint64> &lines)
{
    const bool show = offersLineStaging() && hunk && !lines.empty();
    m_stageLines->setVisible(show);
    m_discardLines->setVisible(show && m_diffView->canDiscardHunks());
    if (!show)
        return;
    const QString count = countText(qsizetype(lines.size()));
    m_stageLines->setText((m_state.selectedEntryIsStaged ? QStringLiteral("Unstage ") : QStringLiteral("Stage ")) +
                          count);
    m_discardLines->setText(QStringLiteral("Discard ") + count + QStringLiteral("…"));
}

void DiffPane::stageSelectedLines()
{
    const std::optional<DiffDocument> &diff = m_state.currentDiff.get();
    const std::optional<qint64> hunk = m_diffView->selectedHunkIndex();
    const DiffLineSet &selected = m_diffView->selectedLines();
    if (!offersLineStaging() || !diff || !hunk || selected.empty())
        return;
    // Taken now: a diff that changes while the action runs cannot change what is staged.
    const QSet<qint64> lines(selected.cbegin(), selected.cend());
    const std::optional<WorkingTreeEntry> &entry = m_state.selectedEntry.get();
    QPointer<CoreTextDiffView> view(m_diffView);
    m_state.stageLinesOfDiff(m_state.selectedEntryIsStaged, *diff, *hunk, lines, m_state.currentDiffExpectedIndexOID,
                             entry ? std::optional(entry->path) : std::nullopt, [view](const ActionOutcome &) {
                                 if (view)
                                     view->clearSelection();
                             });
}

std::unique_ptr<QMenu> DiffPane::makeDiffOptionsMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setAccessibleName(QStringLiteral("Diff Options"));
    const auto heading = [&menu](const QString &title) {
        QAction *action = menu->addAction(title);
        action->setEnabled(false);
    };
    heading(QStringLiteral("Context Lines"));
    auto *contextGroup = new QActionGroup(menu.get());
    for (const DiffContextSize size : allCases<DiffContextSize>()) {
        QAction *action = menu->addAction(title(size));
        action->setCheckable(true);
        action->setChecked(m_state.diffContextSize.get() == size);
        action->setData(qint64(size));
        contextGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, size] { m_state.setDiffContextSize(size); });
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
        action->setChecked(m_state.diffWhitespaceMode.get() == mode);
        action->setData(rawValue(mode));
        whitespaceGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode = mode] { m_state.setDiffWhitespaceMode(mode); });
    }
    if (m_state.diffWhitespaceMode.get() != DiffWhitespaceMode::showAll)
        heading(QStringLiteral("Staging lines is disabled while whitespace is ignored"));
    return menu;
}

} // namespace brindlemoor
