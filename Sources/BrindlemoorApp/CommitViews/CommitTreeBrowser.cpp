/*
 * Shows one folder of a commit at a time, with a path bar above the list and a file preview below
 * it. Clicks in the path bar and on rows only ask HistoryState to navigate or to load a blob; the
 * result reaches the widgets when render reads the state's path, entries and preview text. render
 * also keeps the commit's detail, from which the context menu takes its ids, so it has to run
 * before that menu is filled. The model hands out whole entries under entryRole, and painting,
 * activation and the menu all work from those.
 */
#include "CommitViews/CommitTreeBrowser.h"

#include "Models/CommitTreeEntryModel.h"
#include "Theme/FormLayout.h"
#include "Theme/RowMetrics.h"
#include "Theme/Symbols.h"
#include "Theme/ViewTheme.h"
#include "Theme/SharedWidgets.h"
#include "State/History/HistoryState.h"
#include "Theme/MenuText.h"

#include "Git/GitOutputParsers.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <utility>

namespace brindlemoor {

// Works inwards from both ends of the row: the icon takes the left, the size, if there is one, the
// right, and the name gets what remains. In a row 400 wide starting at 0, the content runs from 12
// to 388; a size 40 wide moves the right limit to 340, and the name fills 34 to 340.
void CommitTreeEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const GitTreeEntry entry = index.data(CommitTreeEntryModel::entryRole).value<GitTreeEntry>();
    const ViewColors colors = ViewColors::from(option.palette);
    // The view paints its other rows with the same painter, so the font, pen and render hint set
    // here have to be undone by the restore at the end.
    painter->save();
    const QRectF row = QRectF(option.rect).adjusted(12, 0, -12, 0);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(withAlpha(colors.accent, 0.6), 1));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(4.5, 1.5, -4.5, -1.5), 5, 5);
    }
    const double centerY = row.center().y();
    paintSymbol(*painter, entry.isDirectory() ? Symbol::folderFilled : Symbol::document,
                QRectF(row.left(), centerY - 7, 14, 14), entry.isDirectory() ? colors.accent : colors.secondaryText);
    double right = row.right();
    // An entry without a size draws nothing here and leaves its name the full width up to the
    // right margin.
    if (entry.size) {
        const QFont sizeFont = viewFont(11);
        const QString size = GitOutputParsers::formatByteCount(*entry.size);
        const double width = QFontMetricsF(sizeFont).horizontalAdvance(size);
        painter->setFont(sizeFont);
        painter->setPen(colors.tertiaryText);
        painter->drawText(QRectF(right - width, row.top(), width, row.height()), Qt::AlignRight | Qt::AlignVCenter, size);
        right -= width + 8;
    }
    const QFont nameFont = viewFont(12.5);
    // The 22 taken off is the 14 wide icon and the gap of 8 after it. In a very narrow row the
    // rest would be negative, so it is held at zero.
    const QRectF name(row.left() + 14 + 8, row.top(), std::max(0.0, right - row.left() - 22), row.height());
    painter->setFont(nameFont);
    painter->setPen(colors.primaryText);
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(nameFont).elidedText(entry.name, Qt::ElideMiddle, name.width()));
    painter->restore();
}

// The height is the same for every row, which the list's setUniformItemSizes depends on; a height
// that varied by entry would break its layout.
QSize CommitTreeEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), RowMetrics::commitTree.rowHeight};
}

// The path bar: "Root", then a button for each folder down to the one shown.
class CommitTreePathBar final : public QWidget {
public:
    // `open` receives the full path of the clicked folder, or an empty string for the root.
    CommitTreePathBar(std::function<void(const QString &)> open, QWidget *parent)
        : QWidget(parent), m_open(std::move(open)), m_row(rowLayout(this, 6, {12, 6, 12, 6}))
    {
        fillWithChrome(*this);
    }

    // The buttons are made again only for another folder or after a change of theme.
    void showPath(const QString &path)
    {
        // An unset m_shownPath differs from every path, the empty one included, so the root's
        // button is made on the first call too.
        if (m_shownPath != path)
            build(path);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        // The glyph and separators take the new theme at the next render.
        if (event->type() == QEvent::PaletteChange)
            m_shownPath.reset();
    }

private:
    void build(const QString &path)
    {
        m_shownPath = path;
        // takeAt gives up the layout item but leaves its widget alive, so both are deleted. The
        // stretch at the end has no widget, and deleting null does nothing.
        while (QLayoutItem *item = m_row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const ViewColors colors = ViewColors::from(palette());
        const auto button = [&](const QString &title, const QString &target, bool root) {
            auto *component = new QToolButton(this);
            component->setAutoRaise(true);
            component->setText(menuTitle(title));
            component->setFont(viewFont(11.5, root ? QFont::Medium : QFont::Normal));
            component->setAccessibleName(root ? QStringLiteral("Root folder") : QStringLiteral("Folder ") + title);
            if (root) {
                component->setIcon(symbolIcon(Symbol::folder, &ViewColors::primaryText, 13));
                component->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            }
            // The target is captured by value because the click comes long after the loop that
            // supplied it has ended.
            connect(component, &QToolButton::clicked, this, [this, target] { m_open(target); });
            m_row->addWidget(component);
        };
        button(QStringLiteral("Root"), QString(), true);
        for (const CommitTreeBrowser::PathComponent &component : CommitTreeBrowser::pathComponents(path)) {
            auto *slash = new QLabel(QStringLiteral("/"), this);
            setWidgetTextColor(*slash, colors.tertiaryText);
            m_row->addWidget(slash);
            button(component.title, component.target, false);
        }
        m_row->addStretch(1);
        // Widgets made under a parent that is already on screen start hidden, so they are shown
        // explicitly. The stretch has no widget, hence the check.
        for (int index = 0; index < m_row->count(); ++index)
            if (QWidget *widget = m_row->itemAt(index)->widget())
                widget->show();
    }

    std::function<void(const QString &)> m_open;
    QHBoxLayout *m_row;
    // None until the buttons are made, and again after a change of theme.
    std::optional<QString> m_shownPath;
};

CommitTreeBrowser::CommitTreeBrowser(HistoryState &history, QWidget *parent) : QWidget(parent), m_history(history)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, this);
    // Together with the minimum height of 180 on each pane, this keeps the splitter from being
    // dragged until one of them disappears.
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    auto *treePane = new QWidget(split);
    treePane->setMinimumHeight(180);
    auto *tree = columnLayout(treePane, 0);
    m_pathBar = new CommitTreePathBar([this](const QString &target) { m_history.navigateCommitTree(target); },
                                      treePane);
    tree->addWidget(m_pathBar);
    tree->addWidget(new Divider(Qt::Horizontal, 0.35, 0, treePane));
    m_model = new CommitTreeEntryModel(this);
    m_list = new QListView(treePane);
    m_list->setObjectName(QStringLiteral("treeEntries"));
    m_list->setAccessibleName(QStringLiteral("Files of the commit"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CommitTreeEntryDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Nothing stays highlighted: a row is a button.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    fillWithCanvas(*m_list->viewport());
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        activate(index.data(CommitTreeEntryModel::entryRole).value<GitTreeEntry>());
    });
    // Brings the keyboard's Enter to the same handler as a click, so rows can be opened without a
    // mouse.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        activate(index.data(CommitTreeEntryModel::entryRole).value<GitTreeEntry>());
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &CommitTreeBrowser::showEntryMenu);
    tree->addWidget(m_list, 1);

    auto *previewPane = new QWidget(split);
    previewPane->setMinimumHeight(180);
    auto *preview = columnLayout(previewPane, 0);
    auto *header = new QWidget(previewPane);
    fillWithChrome(*header);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 6, 12, 6);
    m_previewHeader = new ElidedLabel(Qt::ElideMiddle, header);
    m_previewHeader->setObjectName(QStringLiteral("previewHeader"));
    m_previewHeader->setFont(monospacedFont(11.5));
    // Ignoring the width hint lets the label shrink below its text, so a long path is elided
    // instead of widening the inspector.
    m_previewHeader->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    headerRow->addWidget(m_previewHeader, 1);
    preview->addWidget(header);
    preview->addWidget(new Divider(Qt::Horizontal, 0.35, 0, previewPane));
    m_preview = new QPlainTextEdit(previewPane);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAccessibleName(QStringLiteral("File preview"));
    m_preview->setReadOnly(true);
    m_preview->setFrameShape(QFrame::NoFrame);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(monospacedFont(12));
    m_preview->document()->setDocumentMargin(12);
    preview->addWidget(m_preview, 1);
    // Both panes are already children of the splitter; adding them in this order puts the tree
    // above the preview.
    split->addWidget(treePane);
    split->addWidget(previewPane);
}

// Each target is the path walked so far: "src/app/ui" gives src, src/app and src/app/ui. Empty
// parts are skipped, so a doubled or trailing slash adds no button, and an empty path gives an
// empty list.
QList<CommitTreeBrowser::PathComponent> CommitTreeBrowser::pathComponents(const QString &treePath)
{
    QList<PathComponent> components;
    QStringList walked;
    for (const QString &piece : treePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked.append(piece);
        components.append({piece, walked.join(QLatin1Char('/'))});
    }
    return components;
}

void CommitTreeBrowser::render(const CommitDetail &detail)
{
    m_detail = detail;
    m_pathBar->showPath(m_history.commitTreePath.get());
    m_model->setEntries(m_history.commitTreeEntries);
    const ViewColors colors = ViewColors::from(palette());
    m_previewHeader->setColor(colors.secondaryText);
    // With no blob selected, the header holds a hint naming the commit's short id instead of a
    // path.
    m_previewHeader->setText(m_history.selectedBlobPath->value_or(
        QStringLiteral("Select a file to preview its content at ") + detail.shortOID));
    const QString text = m_history.selectedBlobText->value_or(QString());
    // Setting the text resets the cursor and scroll position, so it is left alone when the same
    // text is already shown.
    if (m_preview->toPlainText() != text)
        m_preview->setPlainText(text);
}

// Everything that is not a tree goes to the preview request, including a submodule, which Git
// lists with the type "commit".
void CommitTreeBrowser::activate(const GitTreeEntry &entry)
{
    // The type is compared exactly: only "tree" is a folder.
    if (entry.type == QLatin1String("tree"))
        m_history.navigateCommitTree(entry.path);
    else
        m_history.previewTreeBlob(entry);
}

void CommitTreeBrowser::showEntryMenu(const QPoint &position)
{
    // From the keyboard's menu key the position names no row; the current one is meant.
    QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        index = m_list->currentIndex();
    // Reached when the list has no current row either, such as in an empty folder; no menu opens
    // then.
    if (!index.isValid())
        return;
    QMenu menu(this);
    fillEntryMenu(menu, index.data(CommitTreeEntryModel::entryRole).value<GitTreeEntry>());
    // Opening at the row's centre suits mouse and keyboard alike. visualRect is in viewport
    // coordinates, so the viewport does the mapping. exec returns only once the menu closes, so
    // the local menu lives long enough.
    menu.exec(m_list->viewport()->mapToGlobal(m_list->visualRect(index).center()));
}

void CommitTreeBrowser::fillEntryMenu(QMenu &menu, const GitTreeEntry &entry)
{
    if (entry.type == QLatin1String("blob")) {
        // The id is copied into the actions along with the entry, so they act on the commit the
        // menu was filled for even if render replaces m_detail meanwhile.
        const QString oid = m_detail.oid;
        connect(menu.addAction(QStringLiteral("Show File History…")), &QAction::triggered, this,
                [this, entry, oid] { m_history.requestFileHistory(entry.path, oid); });
        // The title names the short id; the full one is what is passed.
        connect(menu.addAction(menuTitle(QStringLiteral("Blame at ") + m_detail.shortOID + QChar(0x2026))),
                &QAction::triggered, this, [this, entry, oid] { m_history.requestBlame(entry.path, oid); });
        menu.addSeparator();
    }
    connect(menu.addAction(QStringLiteral("Copy Path")), &QAction::triggered, this,
            [entry] { QGuiApplication::clipboard()->setText(entry.path); });
}

} // namespace brindlemoor
