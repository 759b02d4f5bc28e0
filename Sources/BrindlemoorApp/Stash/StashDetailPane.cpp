/*
 * Shows one stash: its identity and actions, a collapsible list of its changed files, and a body
 * that switches between a loading page, the diff and a placeholder. showStash() stores the stash
 * and its optional detail, and render() fills the header before it calls renderFiles() and
 * renderDiff(); a missing detail counts as still loading. Both of these read m_selectedFilePath,
 * the file filter, so whatever changes the filter calls them both to keep list and diff in step.
 * The buttons and menus run no command themselves but emit signals with the stash.
 */
#include "Stash/StashDetailPane.h"

#include "Stash/StashActionButton.h"
#include "Stash/StashFiles.h"
#include "Stash/StashPieces.h"
#include "Theme/FormLayout.h"
#include "Theme/MenuText.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brindlemoor {

namespace {

// Limit for the list's height in renderFiles(); a longer list scrolls, so it cannot push the diff
// out of the pane.
constexpr int maximumFileListHeight = 152;

// Plain text keeps file and reference names literal: QLabel's automatic format could take a name
// with tags in it for rich text.
QLabel *paneLabel(const QString &name, const QFont &font, QWidget *parent)
{
    auto *text = new QLabel(parent);
    text->setObjectName(name);
    text->setFont(font);
    text->setTextFormat(Qt::PlainText);
    return text;
}

} // namespace

// The parts are moved into the member before the body runs, and the build methods read them from
// there. The page added to the stack first becomes its current one, so the pane starts on the
// loading page.
StashDetailPane::StashDetailPane(StashDiffParts parts, QWidget *parent) : QWidget(parent), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("stashDetailPane"));
    auto *column = columnLayout(this, 0);
    column->addWidget(buildHeader());
    column->addWidget(new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this));
    m_filesSection = buildFilesSection();
    column->addWidget(m_filesSection);
    m_filesDivider = new Divider(Qt::Horizontal, Divider::usualOpacity, 0, this);
    column->addWidget(m_filesDivider);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    fillWithCanvas(*m_loading);
    auto *loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    auto *spinner = new BusyIndicator(22, m_loading);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    loading->addSpacing(10);
    m_loadingText = paneLabel(QStringLiteral("stashLoadingText"), viewFont(12), m_loading);
    loading->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_body->addWidget(m_loading);

    // The diff pane is optional. An empty widget stands in for it, so renderDiff() and bodyPage()
    // have a real page to work with and need no null check.
    if (!m_parts.diffPane) {
        m_parts.diffPane = new QWidget(m_body);
        fillWithCanvas(*m_parts.diffPane);
    }
    // The stack becomes the pane's parent and so its owner, also when the pane was handed in from
    // outside.
    m_body->addWidget(m_parts.diffPane);

    m_placeholder = new QWidget(m_body);
    m_placeholder->setObjectName(QStringLiteral("stashNoDiff"));
    fillWithCanvas(*m_placeholder);
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->addStretch(1);
    QLabel *noDiff = paneLabel(QStringLiteral("stashNoDiffText"), viewFont(12.5), m_placeholder);
    noDiff->setText(QStringLiteral("No textual diff available for this stash"));
    placeholder->addWidget(noDiff, 0, Qt::AlignHCenter);
    placeholder->addStretch(1);
    m_body->addWidget(m_placeholder);
    column->addWidget(m_body, 1);
    // Has to come last, since it dereferences labels that the header, the file section and the
    // loading page create.
    colorLabels();
}

QWidget *StashDetailPane::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("stashDetailHeader"));
    fillWithChrome(*header);
    auto *frame = new QHBoxLayout(header);
    frame->setContentsMargins(14, 11, 14, 11);
    auto *identityBox = new QWidget(header);
    auto *actionsBox = new QWidget(header);
    buildIdentity(identityBox, header);
    buildActions(actionsBox, header);
    auto *wrap = new StashWrappingRow(identityBox, actionsBox, 640, header);
    wrap->row()->setSpacing(14);
    frame->addWidget(wrap);
    return header;
}

// The reference, SHA, branch and date on one line, the message under them.
void StashDetailPane::buildIdentity(QWidget *identityBox, QWidget *header)
{
    auto *identity = columnLayout(identityBox, 5);
    // The widgets are created under the header; attaching this line to the identity layout moves
    // them to the widget that layout manages.
    auto *line = new QHBoxLayout;
    line->setSpacing(7);
    m_refBadge = stashPill(StashPillTone::accent, monospacedFont(12, QFont::Bold), 7, 2.5, 5, false, header);
    m_refBadge->setObjectName(QStringLiteral("stashRefBadge"));
    line->addWidget(m_refBadge);
    m_oidChip = new QToolButton(header);
    m_oidChip->setObjectName(QStringLiteral("stashOidChip"));
    m_oidChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The reversed direction puts the icon to the right of the text.
    m_oidChip->setLayoutDirection(Qt::RightToLeft);
    m_oidChip->setAutoRaise(true);
    m_oidChip->setFont(monospacedFont(11, QFont::Medium));
    m_oidChip->setCursor(Qt::PointingHandCursor);
    // The second argument is the key of this copy. When it comes back through setCopiedKey(),
    // render() compares it with the same "sha:" string and shows a checkmark, so the two spellings
    // must stay equal. Before the first showStash() a click does nothing.
    connect(m_oidChip, &QToolButton::clicked, this, [this] {
        if (m_stash)
            emit copyRequested(m_stash->oid, QStringLiteral("sha:") + m_stash->oid,
                               QStringLiteral("Copied stash SHA ") + m_stash->shortOID());
    });
    line->addWidget(m_oidChip);
    m_branch = stashPill(StashPillTone::neutral, viewFont(11, QFont::Medium), 7, 2.5, std::nullopt, true, header);
    m_branch->setObjectName(QStringLiteral("stashBranchCapsule"));
    line->addWidget(m_branch, 0);
    m_date = new ElidedLabel(Qt::ElideRight, header);
    m_date->setObjectName(QStringLiteral("stashFullDate"));
    m_date->setFont(viewFont(11));
    // The stretch gives the date the width left over on the line; where that is too little, the
    // date is cut at its right end.
    line->addWidget(m_date, 1);
    identity->addLayout(line);
    m_message = new SelectableLabel(header);
    m_message->setObjectName(QStringLiteral("stashMessage"));
    m_message->setAccessibleName(QStringLiteral("Stash Message"));
    m_message->setFont(viewFont(12.5, QFont::Medium));
    identity->addWidget(m_message);
}

// Apply, Pop, Drop and the menu of further actions.
void StashDetailPane::buildActions(QWidget *actionsBox, QWidget *header)
{
    auto *actions = rowLayout(actionsBox, 7);
    auto *apply = new StashActionButton(QStringLiteral("Apply"), StashButtonRole::primary, StashButtonSize::regular, header);
    apply->setToolTip(QStringLiteral("Apply stash changes to working copy (keeps stash in stack)"));
    // The stash is read at the moment of the click, not captured here, so the button acts on the
    // one shown then. The false stands for applying without restoring the index; the menu's first
    // entry passes true.
    connect(apply, &QPushButton::clicked, this, [this] {
        if (m_stash)
            emit applyRequested(*m_stash, false);
    });
    auto *pop = new StashActionButton(QStringLiteral("Pop"), StashButtonRole::secondary, StashButtonSize::regular, header);
    pop->setToolTip(QStringLiteral("Apply stash changes and remove from stash stack"));
    connect(pop, &QPushButton::clicked, this, [this] {
        if (m_stash)
            emit popRequested(*m_stash);
    });
    auto *drop = new StashActionButton(QStringLiteral("Drop"), StashButtonRole::destructive, StashButtonSize::regular, header);
    drop->setToolTip(QStringLiteral("Remove this stash (Ctrl+Alt+Z restores it)"));
    connect(drop, &QPushButton::clicked, this, [this] {
        if (m_stash)
            emit dropRequested(*m_stash);
    });
    m_more = new StashActionMenuButton(QStringLiteral("⋯"), QStringLiteral("More Stash Actions"), header);
    m_more->setObjectName(QStringLiteral("stashMoreActions"));
    // The menu takes m_more as its parent, so the button has to exist before this call.
    m_more->setMenu(moreActionsMenu());
    // The list type is spelled out because the pointers are of two different classes and would not
    // deduce to a common one.
    for (QWidget *button : std::initializer_list<QWidget *>{apply, pop, drop, m_more})
        actions->addWidget(button);
}

// Builds an empty menu that is filled anew each time it is about to open, because its entries
// depend on the stash shown. clear() also deletes the entries of the last opening, as the menu
// owns them. Without a stash it stays empty.
QMenu *StashDetailPane::moreActionsMenu()
{
    auto *menu = new QMenu(m_more);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        if (!m_stash)
            return;
        // A copy, so the entries keep to the stash the menu was opened for even if showStash()
        // replaces m_stash while it is open.
        const StashInfo stash = *m_stash;
        menu->addAction(menuTitle(QStringLiteral("Apply & Restore Index (--index)")), this,
                        [this, stash] { emit applyRequested(stash, true); });
        menu->addAction(QStringLiteral("Create Branch from Stash…"), this,
                        [this, stash] { emit createBranchRequested(stash); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Copy Stash Message"), this, [this, stash] {
            emit copyRequested(stash.message, QStringLiteral("msg"), QStringLiteral("Copied stash message"));
        });
        menu->addAction(menuTitle(QStringLiteral("Copy Stash Reference (") + stash.refName + QLatin1Char(')')), this,
                        [this, stash] {
                            emit copyRequested(stash.refName, QStringLiteral("ref"), QStringLiteral("Copied ") + stash.refName);
                        });
        // The key differs from the chip's "sha:" key, so a copy from this entry does not turn the
        // chip's icon into a checkmark.
        menu->addAction(QStringLiteral("Copy Commit SHA"), this, [this, stash] {
            emit copyRequested(stash.oid, QStringLiteral("oid"), QStringLiteral("Copied commit SHA ") + stash.shortOID());
        });
        menu->addAction(QStringLiteral("Export as Patch…"), this, [this, stash] { emit exportRequested(stash); });
    });
    return menu;
}

QWidget *StashDetailPane::buildFilesSection()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("stashChangedFiles"));
    auto *column = columnLayout(section, 0);
    column->addWidget(buildFilesHeader(section));
    // Creates m_fileList, which is added to the column below, so it has to run first. The divider
    // goes in between them to separate header and list.
    buildFileList(section);
    column->addWidget(new Divider(Qt::Horizontal, 0.5 * Divider::usualOpacity, 0, section));
    column->addWidget(m_fileList);
    return section;
}

// The toggle with the counts, the one-file filter and the layout picker.
QWidget *StashDetailPane::buildFilesHeader(QWidget *section)
{
    auto *header = new QWidget(section);
    fillWithChrome(*header);
    auto *row = rowLayout(header, 8, {14, 7, 14, 7});
    m_expand = new QToolButton(header);
    m_expand->setObjectName(QStringLiteral("stashFilesToggle"));
    m_expand->setAutoRaise(true);
    m_expand->setFont(viewFont(11.5, QFont::DemiBold));
    m_expand->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Folding the list leaves the filter alone, so the diff stays as it is and renderFiles() is
    // enough.
    connect(m_expand, &QToolButton::clicked, this, [this] {
        m_showChangedFiles = !m_showChangedFiles;
        renderFiles();
    });
    row->addWidget(m_expand);
    m_additions = paneLabel(QStringLiteral("stashAdditions"), monospacedFont(11, QFont::DemiBold), header);
    m_deletions = paneLabel(QStringLiteral("stashDeletions"), monospacedFont(11, QFont::DemiBold), header);
    row->addWidget(m_additions);
    row->addWidget(m_deletions);
    row->addStretch(1);
    buildFileFilter(header);
    row->addWidget(m_filterGroup);
    if (m_parts.layoutPicker)
        row->addWidget(m_parts.layoutPicker);
    return header;
}

// The filtered file's name, "Apply File" and "Show All Files".
void StashDetailPane::buildFileFilter(QWidget *header)
{
    // renderFiles() shows this group while a file is filtered and hides it otherwise.
    m_filterGroup = new QWidget(header);
    auto *filter = rowLayout(m_filterGroup, 6);
    m_filterName = paneLabel(QStringLiteral("stashFilteredFile"), viewFont(11), m_filterGroup);
    filter->addWidget(m_filterName);
    auto *applyFile = new StashActionButton(QStringLiteral("Apply File"), StashButtonRole::secondary,
                                            StashButtonSize::compact, m_filterGroup);
    applyFile->setToolTip(QStringLiteral("Apply only this file's changes to the working copy (the stash stays; "
                                         "Ctrl+Alt+Z undoes)"));
    // Needs both a stash and a filtered file. The path comes from the filter at the time of the
    // click, not from the label, which holds just the file name.
    connect(applyFile, &QPushButton::clicked, this, [this] {
        if (m_stash && m_selectedFilePath)
            emit applyFileRequested(*m_stash, *m_selectedFilePath);
    });
    auto *showAll = new StashActionButton(QStringLiteral("Show All Files"), StashButtonRole::secondary,
                                          StashButtonSize::compact, m_filterGroup);
    connect(showAll, &QPushButton::clicked, this, [this] {
        m_selectedFilePath.reset();
        renderFiles();
        renderDiff();
    });
    filter->addWidget(applyFile);
    filter->addWidget(showAll);
}

void StashDetailPane::buildFileList(QWidget *section)
{
    m_files = new StashFileListModel(this);
    auto *list = new StashFileListView(section);
    m_fileList = list;
    m_fileList->setObjectName(QStringLiteral("stashFileList"));
    m_fileList->setAccessibleName(QStringLiteral("Changed files"));
    m_fileList->setModel(m_files);
    m_fileList->setItemDelegate(new StashFileRowDelegate(m_parts.fileRowDelegate, m_fileList));
    // Rows of one height also let renderFiles() work out the list's height from row 0 alone.
    m_fileList->setUniformItemSizes(true);
    m_fileList->setFrameShape(QFrame::NoFrame);
    // Qt's own selection is off because the chosen file is kept in m_selectedFilePath and marked
    // through the model's setSelectedPath().
    m_fileList->setSelectionMode(QAbstractItemView::NoSelection);
    m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fileList->setContentsMargins(8, 4, 8, 4);
    m_fileList->setContextMenuPolicy(Qt::CustomContextMenu);
    fillWithCanvas(*m_fileList);
    fillWithCanvas(*m_fileList->viewport());
    connect(list, &StashFileListView::rowClicked, this, &StashDetailPane::selectFileRow);
    // Applies the file of the clicked row and leaves the filter unchanged. A row for which the
    // model has no file is ignored.
    connect(list, &StashFileListView::applyClicked, this, [this](int clicked) {
        if (const std::optional<CommitFileStat> file = m_files->fileAt(clicked); file && m_stash)
            emit applyFileRequested(*m_stash, file->path);
    });
    connect(m_fileList, &QListView::customContextMenuRequested, this, [this](const QPoint &position) {
        // A position that hits no row, as can happen when the menu is called up from the keyboard,
        // falls back to the current row. If there is none either, no menu opens.
        QModelIndex index = m_fileList->indexAt(position);
        if (!index.isValid())
            index = m_fileList->currentIndex();
        const std::optional<CommitFileStat> file = index.isValid() ? m_files->fileAt(index.row()) : std::nullopt;
        if (!file)
            return;
        // The menu can live on the stack because exec() blocks until it closes. It opens at the
        // middle of the row instead of the requested position, which suits the fallback row as
        // well.
        QMenu menu(this);
        fillFileMenu(menu, file->path);
        menu.exec(m_fileList->viewport()->mapToGlobal(m_fileList->visualRect(index).center()));
    });
}

// The path is copied into each entry, as the file list may be replaced while the menu is open. The
// stash is looked up when an entry is chosen.
void StashDetailPane::fillFileMenu(QMenu &menu, const QString &path)
{
    menu.addAction(QStringLiteral("Apply File to Working Copy"), this, [this, path] {
        if (m_stash)
            emit applyFileRequested(*m_stash, path);
    });
    // Sets the filter outright, where a click on the row would switch it off again if the file
    // were already filtered.
    menu.addAction(QStringLiteral("Show Only This File"), this, [this, path] {
        m_selectedFilePath = path;
        renderFiles();
        renderDiff();
    });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Copy Path"), this,
                   [this, path] { emit copyRequested(path, QStringLiteral("file-path"), QStringLiteral("Copied ") + path); });
}

// A click toggles: the first one on a file narrows the diff to it, a second on the same file shows
// the whole diff again, and one on another file moves the filter there. A row without a file
// clears it.
void StashDetailPane::selectFileRow(int row)
{
    const std::optional<CommitFileStat> file = m_files->fileAt(row);
    if (!file)
        m_selectedFilePath.reset();
    else if (m_selectedFilePath == file->path)
        m_selectedFilePath.reset();
    else
        m_selectedFilePath = file->path;
    renderFiles();
    renderDiff();
}

// The menu has no entries until its first opening, since aboutToShow fills it.
QMenu *StashDetailPane::moreMenu() const
{
    return m_more->menu();
}

// Both arguments are copied, so the caller's objects need not outlive the call. Passing no detail
// brings up the loading page; a later call with the detail replaces it. The file filter is left as
// it was, and clearFileFilter() is there to drop it.
void StashDetailPane::showStash(const StashInfo &stash, const std::optional<StashDetail> &detail)
{
    m_stash = stash;
    m_detail = detail;
    render();
}

void StashDetailPane::setCopiedKey(const std::optional<QString> &key)
{
    // An unchanged key stops here, because render() goes through the whole pane and hands the diff
    // over again.
    if (key == m_copiedKey)
        return;
    m_copiedKey = key;
    render();
}

void StashDetailPane::clearFileFilter()
{
    if (!m_selectedFilePath)
        return;
    m_selectedFilePath.reset();
    renderFiles();
    renderDiff();
}

std::optional<DiffDocument> StashDetailPane::shownDocument() const
{
    if (!m_detail)
        return std::nullopt;
    // If the detail's diff has nothing for the filtered path, the whole diff is returned instead
    // of an empty result. std::nullopt therefore means that no detail has been set.
    if (m_selectedFilePath) {
        if (std::optional<DiffDocument> narrowed = m_detail->diff.filtering(*m_selectedFilePath))
            return narrowed;
    }
    return m_detail->diff;
}

QString StashDetailPane::bodyPage() const
{
    // The name is derived from the page on show, not stored, so it cannot drift from the stack.
    // Whatever is neither loading nor placeholder is the diff.
    if (m_body->currentWidget() == m_loading)
        return QStringLiteral("loading");
    return m_body->currentWidget() == m_placeholder ? QStringLiteral("placeholder") : QStringLiteral("diff");
}

void StashDetailPane::render()
{
    // Until the first showStash() there is nothing to fill in, and the code below dereferences the
    // stash.
    if (!m_stash)
        return;
    const StashInfo &stash = *m_stash;
    m_refBadge->setText(stash.refName);
    // The sum is formed before the comparison, so the key is held against the whole "sha:" string.
    // With no key set the comparison is false and the copy icon is shown.
    const bool copied = m_copiedKey == QStringLiteral("sha:") + stash.oid;
    m_oidChip->setText(stash.shortOID());
    m_oidChip->setIcon(copied ? symbolIcon(Symbol::checkmark, &ViewColors::green, 12)
                              : symbolIcon(Symbol::copy, &ViewColors::secondaryText, 12));
    m_oidChip->setToolTip(QStringLiteral("Copy full commit SHA (") + stash.oid + QLatin1Char(')'));
    m_oidChip->setAccessibleName(QStringLiteral("Copy full commit SHA"));
    const std::optional<QString> branch = stash.parsedBranchName();
    // A stash without a parsed branch hides the capsule, and its text is emptied so that the
    // previous stash's branch does not linger in it.
    m_branch->setVisible(branch.has_value());
    m_branch->setText(branch.value_or(QString()));
    m_date->setText(stashFullDate(stash.date));
    m_message->setLabelText(stash.displayMessage());
    m_loadingText->setText(QStringLiteral("Loading diff for ") + stash.refName + QStringLiteral("…"));
    renderFiles();
    renderDiff();
}

void StashDetailPane::renderFiles()
{
    // Section and divider go together, both while the detail is missing and for a detail without
    // files; a lone divider would double the one under the header.
    const bool hasFiles = m_detail && !m_detail->files.isEmpty();
    m_filesSection->setVisible(hasFiles);
    m_filesDivider->setVisible(hasFiles);
    if (!m_detail)
        return;
    m_files->setFiles(m_detail->files);
    m_files->setSelectedPath(m_selectedFilePath);
    m_expand->setText((m_showChangedFiles ? QStringLiteral("▾  Changed Files  ") : QStringLiteral("▸  Changed Files  ")) +
                      QString::number(m_detail->files.size()));
    m_expand->setAccessibleName(QStringLiteral("Changed Files, ") + QString::number(m_detail->files.size()) +
                                (m_showChangedFiles ? QStringLiteral(", expanded") : QStringLiteral(", collapsed")));
    const qint64 additions = m_detail->totalAdditions();
    const qint64 deletions = m_detail->totalDeletions();
    // A total of 0 is hidden: 12 additions and no deletions show "+12" alone.
    m_additions->setVisible(additions >= 1);
    m_additions->setText(QStringLiteral("+") + QString::number(additions));
    m_deletions->setVisible(deletions >= 1);
    m_deletions->setText(QStringLiteral("−") + QString::number(deletions));
    m_filterGroup->setVisible(m_selectedFilePath.has_value());
    if (m_selectedFilePath)
        m_filterName->setText(QStringLiteral("Filtered: ") + pathFileName(*m_selectedFilePath));
    m_fileList->setVisible(m_showChangedFiles);
    const int rows = m_files->rowCount();
    // The height hint comes from the model's first row, so the files have to be set before this.
    // An empty list has no row to ask.
    const int rowHeight = rows > 0 ? m_fileList->sizeHintForRow(0) : 0;
    // Rows times height plus 10, up to the limit: 4 rows of 24 give 106, while 7 give 178 and are
    // cut to 152, with the rest reached by scrolling. At least 1 is used per row, in case the hint
    // is 0 or negative.
    m_fileList->setFixedHeight(std::min(rows * std::max(rowHeight, 1) + 10, maximumFileListHeight));
    colorLabels();
}

void StashDetailPane::renderDiff()
{
    if (!m_detail) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    const std::optional<DiffDocument> document = shownDocument();
    // A document without lines gets the placeholder too, so the user sees a sentence instead of a
    // blank diff.
    if (!document || document->lineCount() == 0) {
        m_body->setCurrentWidget(m_placeholder);
        return;
    }
    // The callback is optional. It gets the document before the page is switched, so the pane does
    // not appear with the previous diff. The stash can be dereferenced because showStash() is
    // where a detail is set, along with its stash.
    if (m_parts.showDiff)
        m_parts.showDiff(document, m_stash->refName);
    m_body->setCurrentWidget(m_parts.diffPane);
}

// The colours are set on the widgets as fixed values of the present palette and do not follow a
// later theme by themselves, so changeEvent() calls this again.
void StashDetailPane::colorLabels()
{
    const ViewColors colors = ViewColors::from(palette());
    m_date->setColor(colors.tertiaryText);
    setWidgetTextColor(*m_additions, colors.green);
    setWidgetTextColor(*m_deletions, colors.red);
    setWidgetTextColor(*m_filterName, colors.accent);
    setWidgetTextColor(*m_loadingText, colors.secondaryText);
    setWidgetTextColor(*m_expand, colors.secondaryText);
    m_message->setTextColor(colors.primaryText);
}

void StashDetailPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // colorLabels() is called on its own as well, because render() returns early while there is no
    // stash and would leave the labels in the old colours.
    renderAfterThemeChange(*this, *event, [this] {
        colorLabels();
        render();
    });
}

} // namespace brindlemoor
