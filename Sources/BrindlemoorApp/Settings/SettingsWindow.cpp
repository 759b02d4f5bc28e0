#include "Settings/SettingsWindow.h"

#include "Settings/SettingsPages.h"
#include "Theme/WindowIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

namespace brindlemoor {

SettingsWindow::SettingsWindow(AppState &state, QWidget *parent) : QMainWindow(parent, Qt::Window), m_state(state)
{
    setWindowTitle(settingsTabInfo(m_selectedTab).title);
    setAccessibleName(QStringLiteral("Settings"));
    setMinimumSize(820, 500);
    resize(900, 620);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("BrindlemoorSettingsToolbarV2"));
    m_toolbar->setAccessibleName(QStringLiteral("Settings tabs"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu); // no customising
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_tabActions = new QActionGroup(this);
    m_tabActions->setExclusive(true);
    // Centred tab items, as settings windows show them.
    auto spacer = [this] {
        auto *space = new QWidget(m_toolbar);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_toolbar->addWidget(space);
    };
    spacer();
    for (const SettingsTabInfo &info : allSettingsTabs()) {
        QAction *action = m_toolbar->addAction(info.toolbarLabel);
        action->setObjectName(toolbarIdentifier(info.tab));
        action->setToolTip(info.title);
        action->setCheckable(true);
        action->setData(static_cast<int>(info.tab));
        m_tabActions->addAction(action);
        if (QWidget *button = m_toolbar->widgetForAction(action)) {
            button->setAccessibleName(info.title);
            // The tabs are controls like any other: Tab reaches them and Space picks one.
            button->setFocusPolicy(Qt::TabFocus);
        }
        connect(action, &QAction::triggered, this, [this, tab = info.tab] { selectTab(tab); });
    }
    spacer();
    paintTabIcons();
    tabAction(m_selectedTab)->setChecked(true);
    setCentralWidget(makeSettingsTabContent(m_selectedTab, m_state, this));

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The keys of a tabbed window: the next and previous tab, and Escape or Ctrl+W to close it.
    const auto bind = [this](const QKeySequence &keys, std::function<void()> run) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(run));
    };
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)})
        bind(keys, [this] { stepTab(1); });
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)})
        bind(keys, [this] { stepTab(-1); });
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        bind(keys, [this] { close(); });
}

void SettingsWindow::stepTab(int step)
{
    const QList<SettingsTabInfo> &tabs = allSettingsTabs();
    qsizetype index = 0;
    for (qsizetype i = 0; i < tabs.size(); ++i)
        if (tabs.at(i).tab == m_selectedTab)
            index = i;
    selectTab(tabs.at((index + step + tabs.size()) % tabs.size()).tab);
}

QAction *SettingsWindow::tabAction(SettingsTab tab) const
{
    for (QAction *action : m_tabActions->actions())
        if (action->data().toInt() == static_cast<int>(tab))
            return action;
    return nullptr;
}

void SettingsWindow::selectTab(SettingsTab tab)
{
    if (QAction *action = tabAction(tab))
        action->setChecked(true);
    setWindowTitle(settingsTabInfo(tab).title);
    if (tab == m_selectedTab && centralWidget())
        return;
    m_selectedTab = tab;
    // setCentralWidget deletes the content of the tab left, with its view state.
    setCentralWidget(makeSettingsTabContent(tab, m_state, this));
}

void SettingsWindow::showAt(std::optional<SettingsTab> tab)
{
    if (tab)
        selectTab(*tab);
    // A minimised window comes back too: showing it alone would leave it in the dock.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void SettingsWindow::paintTabIcons()
{
    const QColor tint = palette().color(QPalette::WindowText);
    for (QAction *action : m_tabActions->actions())
        action->setIcon(windowSymbolIcon(settingsTabInfo(static_cast<SettingsTab>(action->data().toInt())).symbolName,
                                         tint, 20));
}

void SettingsWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_tabActions)
        paintTabIcons();
}

} // namespace brindlemoor
