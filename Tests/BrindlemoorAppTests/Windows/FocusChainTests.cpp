// The window by keyboard alone, walked with Tab and Shift+Tab: with one tab (its tab bar hidden) and
// with two, each sheet it presents, and the settings window through every tab and sub-tab with the
// keys that move between them and close it. A walk fails on a trap, on a hidden or unnamed control
// that takes the focus, and on a control it should reach and does not; a list's cells show only on
// the screen.

#include "Commands/CommandId.h"
#include "MainWindow/MainWindowController.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/WindowToolbar.h"
#include "Settings/SettingsForm.h"
#include "Settings/SettingsWindow.h"
#include "State/AppState.h"
#include "Windows/RepositoryWindow.h"
#include "Windows/WindowManager.h"
#include "Windows/WindowsTestSupport.h"

#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "TestRepository.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

QToolButton *toolbarButton(MainWindowController &controller, const QString &namePrefix)
{
    for (QToolButton *button : controller.toolbar()->findChildren<QToolButton *>())
        if (button->accessibleName().startsWith(namePrefix))
            return button;
    return nullptr;
}

QString walkText(const QList<QWidget *> &walk)
{
    QStringList names;
    for (const QWidget *widget : walk)
        names.append(test::describeFocus(widget));
    return names.join(QStringLiteral(", "));
}

TEST(FocusChain, TheWindowWithOneTabAndWithTwoHasNoTrapAndReachesItsToolbar)
{
    test::WindowsHarness harness;
    WindowManager &manager = *harness.manager;
    const auto [first, window] = harness.makeWindow();
    ASSERT_TRUE(window);
    window->resize(1200, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    settle();
    auto *tabs = window->findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);

    for (const int count : {1, 2}) {
        SCOPED_TRACE(count);
        if (count == 2) {
            manager.newTabAction();
            settle();
        }
        MainWindowController *shown = window->currentController();
        ASSERT_TRUE(shown);
        QLineEdit *search = shown->toolbar()->findChild<QLineEdit *>();
        ASSERT_TRUE(search);
        const QStringList faults = test::focusChainFaults(search);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QList<QWidget *> walk = test::tabWalk(search, false);
        EXPECT_TRUE(walk.contains(toolbarButton(*shown, QStringLiteral("Repositories & Folder Manager"))))
            << walkText(walk).toStdString();
        EXPECT_EQ(walk.contains(tabs->tabBar()), count == 2) << walkText(walk).toStdString();
        // The tab names what it shows: on the bar once there is one, else in the window's title.
        if (count == 2) {
            EXPECT_EQ(tabs->tabBar()->tabText(tabs->currentIndex()), shown->tabTitle());
        }
        EXPECT_EQ(window->windowTitle(), shown->windowTitle());
        // With the focus in the search field, nothing else reads as focused, and the tab behind
        // shows nothing.
        search->setFocus();
        ASSERT_TRUE(eventually([&] { return search->hasFocus(); }));
        const QStringList states = test::readerStateFaults(*window);
        EXPECT_TRUE(states.isEmpty()) << states.join(QLatin1Char('\n')).toStdString();
    }
    // Showing a repository renames its tab, which is what a reader says of it.
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    MainWindowController *shown = window->currentController();
    test::showRepository(*shown->state(), repository.path());
    const QString folder = QFileInfo(repository.path()).fileName();
    EXPECT_TRUE(eventually([&] { return tabs->tabBar()->tabText(tabs->currentIndex()) == folder; }))
        << tabs->tabBar()->tabText(tabs->currentIndex()).toStdString();
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->child(tabs->currentIndex())->text(QAccessible::Name), folder);
}

TEST(FocusChain, TheSettingsWindowIsUsedByKeyboardThroughEveryTabAndSection)
{
    test::StateHarness harness;
    std::unique_ptr<AppState> state = harness.started();
    MainWindowController window(state.get());
    window.show();
    window.run(CommandId::showSettings);
    SettingsWindow *settings = window.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settle();
    const auto tabButton = [&](SettingsTab tab) { return settings->tabBar()->widgetForAction(settings->tabAction(tab)); };

    // Every tab is reached by Tab from the first and picked with Space; each page has no trap, and
    // the arrows walk the sections of a tab that has them.
    QWidget *general = tabButton(SettingsTab::general);
    ASSERT_TRUE(general);
    const QList<QWidget *> walk = test::tabWalk(general, false);
    for (const SettingsTabInfo &info : allSettingsTabs()) {
        SCOPED_TRACE(info.title.toStdString());
        QWidget *button = tabButton(info.tab);
        ASSERT_TRUE(button);
        EXPECT_TRUE(walk.contains(button)) << walkText(walk).toStdString();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_EQ(settings->selectedTab(), info.tab);
        settle();
        const QStringList faults = test::focusChainFaults(button);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList states = test::readerStateFaults(*settings);
        EXPECT_TRUE(states.isEmpty()) << states.join(QLatin1Char('\n')).toStdString();
        if (auto *sections = settings->tabContent()->findChild<SettingsSubTabContainer *>()) {
            const int count = int(sections->segments()->buttons().size());
            QAbstractButton *segment = sections->segments()->button(sections->selection());
            ASSERT_TRUE(segment);
            EXPECT_TRUE(test::tabWalk(button, false).contains(segment));
            for (int step = 1; step <= count; ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                settle();
                EXPECT_EQ(sections->selection(), step % count);
                const QStringList sectionFaults = test::focusChainFaults(button);
                EXPECT_TRUE(sectionFaults.isEmpty()) << sectionFaults.join(QLatin1Char('\n')).toStdString();
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            EXPECT_EQ(sections->selection(), count - 1);
        }
    }

    // Ctrl+Tab and Ctrl+PgDn go on a tab, wrapping round; Ctrl+Shift+Tab and Ctrl+PgUp go back.
    settings->selectTab(SettingsTab::updates);
    QTest::keyClick(settings->tabContent(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::general);
    QTest::keyClick(settings->tabContent(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::appearance);
    QTest::keyClick(settings->tabContent(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::general);
    QTest::keyClick(settings->tabContent(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(settings->selectedTab(), SettingsTab::updates);

    // Escape and Ctrl+W close it, and the lists of the closed window show nothing to a reader;
    // Settings… brings it back, also from a minimised state.
    settings->selectTab(SettingsTab::appearance);
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers{}},
                                         std::pair{Qt::Key_W, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(settings->tabContent(), key, modifiers);
        EXPECT_TRUE(eventually([&] { return !settings->isVisible(); })) << int(key);
        const test::ItemViewWalk closed = test::walkItemViews(*settings);
        EXPECT_GT(closed.hiddenViews, 0);
        EXPECT_TRUE(closed.faults.isEmpty()) << closed.faults.join(QLatin1Char('\n')).toStdString();
        window.run(CommandId::showSettings);
        EXPECT_TRUE(eventually([&] { return settings->isVisible(); }));
    }
    settings->showMinimized();
    ASSERT_TRUE(eventually([&] { return settings->isMinimized(); }));
    window.run(CommandId::showSettings);
    EXPECT_TRUE(eventually([&] { return settings->isVisible() && !settings->isMinimized(); }));
    settings->close();
}

} // namespace
} // namespace brindlemoor
