// The home's sidebar: the header with its button that shows all repositories again, the folder tree
// with each folder's repositories under it and those without a folder at the end, the folders'
// menu, the new-folder sheet, and the footer under the status area.

#include "Home/RepositoriesHomeView.h"

#include "Home/HomeRowDelegates.h"
#include "Home/HomeStatusArea.h"
#include "Models/HomeSidebarModel.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "Theme/AppVersionFooterBadge.h"
#include "Theme/FormLayout.h"
#include "Theme/SharedWidgets.h"
#include "Theme/ViewTheme.h"
#include "Theme/WindowIcons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brindlemoor {

// Builds the left pane from top to bottom and fills in m_showAll, m_sidebar and m_statusArea. The
// sidebar model must exist already, since the list takes it here. Texts, visibility and icons that
// depend on state are left to renderSidebar, which must wait until the content pane is built as
// well.
QWidget *RepositoriesHomeView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("homeSidebar"));
    sidebar->setMinimumWidth(215);
    sidebar->setMaximumWidth(340);
    fillWithChrome(*sidebar);
    auto *column = columnLayout(sidebar, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 6);
    auto *title = new QLabel(QStringLiteral("Repositories"), sidebar);
    title->setFont(viewFont(11, QFont::DemiBold));
    setWidgetTextTone(*title, &ViewColors::secondaryText);
    header->addWidget(title);
    header->addStretch(1);
    m_showAll = new QPushButton(sidebar);
    m_showAll->setFlat(true);
    m_showAll->setFont(viewFont(10.5, QFont::Medium));
    m_showAll->setAccessibleName(QStringLiteral("Show All Repositories"));
    m_showAll->setCursor(Qt::PointingHandCursor);
    // Clearing the filter reaches the lists through the observed home state; the drop zone flag
    // belongs to this view and is put back separately, so the list is what shows afterwards.
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        m_state.home().selectedFolderFilterId = std::nullopt;
        setShowAddDropZone(false);
    });
    header->addWidget(m_showAll);
    column->addLayout(header);

    m_sidebar = new QListView(sidebar);
    m_sidebar->setObjectName(QStringLiteral("homeFolderList"));
    m_sidebar->setAccessibleName(QStringLiteral("Folders and Repositories"));
    m_sidebar->setModel(m_sidebarModel);
    // A view does not take ownership of its delegate, so the list is made its parent.
    m_sidebar->setItemDelegate(new HomeSidebarDelegate(m_sidebar));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    // The highlight comes from the model's ActiveRole. The view's current index still moves with
    // the keyboard and is drawn as the focus ring.
    m_sidebar->setSelectionMode(QAbstractItemView::NoSelection);
    // Hover reaches the delegate as State_MouseOver, which needs mouse moves without a pressed
    // button.
    m_sidebar->setMouseTracking(true);
    m_sidebar->viewport()->setAttribute(Qt::WA_Hover);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the list nor its viewport paints a background, so the sidebar's chrome shows behind
    // the rows.
    m_sidebar->setAutoFillBackground(false);
    m_sidebar->viewport()->setAutoFillBackground(false);
    // Both need the filter: key presses arrive at the list, mouse events at its viewport.
    m_sidebar->installEventFilter(this);
    m_sidebar->viewport()->installEventFilter(this);
    column->addWidget(m_sidebar, 1);

    m_statusArea = new HomeStatusArea(m_state, sidebar);
    column->addWidget(m_statusArea);
    column->addWidget(new Divider(Qt::Horizontal, 0.45, 0, sidebar));
    column->addWidget(buildFooter(sidebar));
    return sidebar;
}

// Builds the strip with the add menu, the feedback and version buttons and the toggle between list
// and drop zone. The add button and the toggle get their icons from refreshIcons.
QWidget *RepositoriesHomeView::buildFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    auto *row = rowLayout(footer, 8, {10, 6, 10, 6});

    m_addMenuButton = new QToolButton(footer);
    m_addMenuButton->setAutoRaise(true);
    m_addMenuButton->setFixedSize(22, 20);
    m_addMenuButton->setPopupMode(QToolButton::InstantPopup);
    m_addMenuButton->setToolTip(QStringLiteral("Add Repository or Folder"));
    m_addMenuButton->setAccessibleName(QStringLiteral("Add Repository or Folder"));
    // No arrow beside the plus.
    hideMenuIndicator(m_addMenuButton);
    // setMenu does not take ownership, so the button is given as the menu's parent.
    auto *menu = new QMenu(m_addMenuButton);
    menu->addAction(QStringLiteral("New Folder…"), this, [this] { presentNewFolderSheet(); });
    menu->addSeparator();
    // The folder filter is read when the action fires, not when the menu is built, so a repository
    // goes to the folder chosen at that moment, or to none without a filter.
    menu->addAction(QStringLiteral("Add Local Repository…"), this,
                    [this] { emit openLocalRequested(m_state.home().selectedFolderFilterId.get()); });
    menu->addAction(QStringLiteral("Create New Repository…"), this,
                    [this] { emit createRequested(m_state.home().selectedFolderFilterId.get()); });
    // Sent with an empty address; handleDrop sends the same signal with the dropped one.
    menu->addAction(QStringLiteral("Clone Git Repository…"), this,
                    [this] { emit cloneRequested(QString(), m_state.home().selectedFolderFilterId.get()); });
    m_addMenuButton->setMenu(menu);
    row->addWidget(m_addMenuButton);
    row->addStretch(1);

    QToolButton *feedback = feedbackFooterButton(footer);
    connect(feedback, &QToolButton::clicked, this, &RepositoriesHomeView::feedbackRequested);
    row->addWidget(feedback);
    auto *version = new AppVersionFooterBadge(m_state, AppVersionFooterBadge::Style::capsule, footer);
    connect(version, &AppVersionFooterBadge::updateSettingsRequested, this, &RepositoriesHomeView::updateSettingsRequested);
    row->addWidget(version);

    m_dropZoneToggle = new QToolButton(footer);
    m_dropZoneToggle->setAutoRaise(true);
    // Only flips the flag. The render that follows sets the button's icon, tooltip and accessible
    // name to what the next click will do.
    connect(m_dropZoneToggle, &QToolButton::clicked, this, [this] { setShowAddDropZone(!m_showAddDropZone); });
    row->addWidget(m_dropZoneToggle);
    return footer;
}

// Resolves the colours of the current palette into icons and text, so it has to run again when the
// palette changes or the drop zone is toggled.
void RepositoriesHomeView::refreshIcons()
{
    const ViewColors colors = ViewColors::from(palette());
    m_addMenuButton->setIcon(windowSymbolIcon(QStringLiteral("plus"), &ViewColors::secondaryText, 14));
    m_dropZoneToggle->setIcon(windowSymbolIcon(
        m_showAddDropZone ? QStringLiteral("list.bullet") : QStringLiteral("plus.rectangle.on.folder"),
        colors.secondaryText, 14));
    // Works on a copy of the button's palette and replaces one role, leaving the others as they
    // were.
    QPalette accent = m_showAll->palette();
    accent.setColor(QPalette::ButtonText, colors.accent);
    m_showAll->setPalette(accent);
    // This label belongs to the content pane, so nothing may call refreshIcons, or renderSidebar
    // above it, before buildContentPane has run.
    setWidgetTextColor(*m_listCount, colors.tertiaryText);
}

// Brings the sidebar in line with the home state and this view's own fields. render calls it for
// observed changes; the setters of the expanded folders and of the selected path call it directly,
// as no observer watches those.
void RepositoriesHomeView::renderSidebar()
{
    const HomeState &home = m_state.home();
    const std::optional<QString> &filter = home.selectedFolderFilterId.get();
    m_showAll->setVisible(filter.has_value());
    // Counts all bookmarks, whatever the filter or the search leaves in the list.
    m_showAll->setText(QStringLiteral("All (") + QString::number(home.bookmarks->size()) + QLatin1Char(')'));
    const QString toggle = m_showAddDropZone ? QStringLiteral("Show Repository List") : QStringLiteral("Show Drop Zone");
    m_dropZoneToggle->setToolTip(toggle);
    m_dropZoneToggle->setAccessibleName(toggle);
    refreshIcons();
    // Read before setContent, which can replace the rows and drop the current index. The row is
    // checked against the model's size first, and an empty key means there is nothing to restore.
    const QString currentKey = m_sidebar->currentIndex().isValid() && m_sidebar->currentIndex().row() < m_sidebarModel->rows().size()
                                   ? m_sidebarModel->rows().at(m_sidebar->currentIndex().row()).key
                                   : QString();
    m_sidebarModel->setContent({home.folders.get(), home.bookmarks.get(), m_expandedFolders, filter, m_selectedRepoPath,
                                home.repoSummaries.get()});
    // A rebuilt list keeps the keyboard on the row it was on.
    if (!currentKey.isEmpty() && !m_sidebar->currentIndex().isValid()) {
        // Looks the row up by key because its number may have changed, for example after a folder
        // above it was collapsed. If the key is gone, the list is left without a current row.
        for (int row = 0; row < int(m_sidebarModel->rows().size()); ++row) {
            if (m_sidebarModel->rows().at(row).key == currentKey) {
                m_sidebar->selectionModel()->setCurrentIndex(m_sidebarModel->index(row), QItemSelectionModel::NoUpdate);
                break;
            }
        }
    }
}

// Choosing the folder that is already the filter takes the filter off again: from none, a first
// click on a folder filters by it and a second shows all repositories. Either way the list
// replaces the drop zone.
void RepositoriesHomeView::toggleFolderFilter(const QString &folderId)
{
    HomeState &home = m_state.home();
    if (home.selectedFolderFilterId.get() == folderId)
        home.selectedFolderFilterId = std::nullopt;
    else
        home.selectedFolderFilterId = folderId;
    setShowAddDropZone(false);
}

void RepositoriesHomeView::toggleExpanded(const QString &folderId)
{
    // remove reports whether the id was in the set, so a folder that was not expanded is inserted
    // instead.
    if (!m_expandedFolders.remove(folderId))
        m_expandedFolders.insert(folderId);
    // The expanded folders are kept in this view and not in the home state, so no observer would
    // redraw them.
    renderSidebar();
}

void RepositoriesHomeView::expandAllFolders()
{
    for (const RepoGroupFolder &folder : m_state.home().folders.get())
        m_expandedFolders.insert(folder.id);
    renderSidebar();
}

// The caller owns the menu. The actions capture the id by value because the menu outlives the
// folder reference: it is shown without waiting and its actions fire later.
std::unique_ptr<QMenu> RepositoriesHomeView::folderContextMenu(const RepoGroupFolder &folder, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    const QString id = folder.id;
    menu->addAction(QStringLiteral("Add Local Repository Here…"), this, [this, id] { emit openLocalRequested(id); });
    menu->addAction(QStringLiteral("Clone Repository Here…"), this, [this, id] { emit cloneRequested(QString(), id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete Folder"), this, [this, id] { m_state.home().deleteFolder(id); });
    return menu;
}

void RepositoriesHomeView::presentNewFolderSheet()
{
    // One sheet at a time: an earlier one is closed before the new one is built.
    if (m_newFolderSheet)
        m_newFolderSheet->close();
    auto *sheet = new QDialog(window());
    // The dialog deletes itself once closed, by whichever button or key. Window modality blocks
    // the home's window and no other.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("New Repository Folder"));
    auto *column = columnLayout(sheet, 12, {18, 18, 18, 18});
    auto *title = new QLabel(QStringLiteral("New Repository Folder"), sheet);
    title->setFont(viewFont(13, QFont::DemiBold));
    column->addWidget(title);
    auto *name = new QLineEdit(sheet);
    // commitNewFolder finds the field by this name, so the two must stay the same.
    name->setObjectName(QStringLiteral("newFolderName"));
    name->setPlaceholderText(QStringLiteral("e.g. Work, OSS, Clients"));
    name->setAccessibleName(QStringLiteral("Folder Name"));
    name->setFixedWidth(260);
    column->addWidget(name);
    // Cancel first and the default last, as every sheet orders them.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    auto *create = new QPushButton(QStringLiteral("Create"), sheet);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    create->setAccessibleName(QStringLiteral("Create"));
    // An auto-default button takes over Return while it has the focus, so that is switched off for
    // Cancel and Return stays with Create.
    cancel->setAutoDefault(false);
    create->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the button must be disabled by
    // hand. Later a name of nothing but spaces keeps it disabled.
    create->setEnabled(false);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    column->addLayout(buttons);
    connect(name, &QLineEdit::textChanged, create,
            [create](const QString &text) { create->setEnabled(!text.trimmed().isEmpty()); });
    // Escape and Cancel reject the dialog; Return presses the default button, which does nothing
    // while it is disabled.
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    connect(create, &QPushButton::clicked, this, [this] { commitNewFolder(); });
    m_newFolderSheet = sheet;
    // open returns at once, so the outcome arrives through the button connections and not as a
    // return value.
    sheet->open();
    name->setFocus(Qt::OtherFocusReason);
}

// Takes the name from the open sheet, trims it as the button's check does, and creates the folder.
// Without a sheet or a name it does nothing and leaves the sheet as it is.
void RepositoriesHomeView::commitNewFolder()
{
    if (!m_newFolderSheet)
        return;
    const auto *field = m_newFolderSheet->findChild<QLineEdit *>(QStringLiteral("newFolderName"));
    const QString name = field ? field->text().trimmed() : QString();
    if (name.isEmpty())
        return;
    m_state.home().createFolder(name);
    // Closed whether or not the store took the folder: a refusal shows in the status area.
    m_newFolderSheet->accept();
}

} // namespace brindlemoor
