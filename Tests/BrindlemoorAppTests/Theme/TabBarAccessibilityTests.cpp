// What a screen reader finds in Qt's tab bars: each tab with its name, tip and state, the current one
// selected and focused only while the bar has the focus, then the bar's scroll buttons.

#include "State/StateTestSupport.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Builds a window holding a line edit and an eight-tab widget, then reads the tab bar through Qt's
// accessibility interfaces rather than through the widget. The tabs are prepared first, so that
// one is disabled, one hidden and one given its own accessible name. After that the same interface
// pointers are queried again as keyboard focus moves from the field to the bar, a tab is pressed
// and the window is hidden, which shows that their state is computed live.
TEST(TabBarAccessibility, TabsReadTheirNamesAndOnlyTheFocusedBarHasAFocusedTab)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *tabs = new QTabWidget(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(tabs);
    // A single ampersand marks a mnemonic and a doubled one stands for a literal ampersand, so
    // "&Files" must be read as "Files" and "Tom && Jerry" as "Tom & Jerry".
    for (const char *title : {"&Files", "Tom && Jerry", "Off", "Named", "Gone", "Six", "Seven", "Eight"})
        tabs->addTab(new QWidget, QString::fromLatin1(title));
    tabs->setTabToolTip(0, QStringLiteral("The files"));
    tabs->setTabWhatsThis(0, QStringLiteral("What the files are"));
    tabs->setTabEnabled(2, false);
    tabs->tabBar()->setAccessibleTabName(3, QStringLiteral("Spoken name"));
    tabs->setTabVisible(4, false);
    tabs->setCurrentIndex(1);
    window.resize(300, 200);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Focus arrives through the event loop, so the state checks below mean nothing until the field
    // really holds it.
    ASSERT_TRUE(test::eventually([&] { return field->hasFocus(); }));

    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->role(), QAccessible::PageTabList);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Tom & Jerry"));
    // The tabs, then the two scroll buttons of a bar too narrow for its tabs.
    ASSERT_EQ(bar->childCount(), 10);
    QStringList names;
    // The hidden tab keeps its place, so eight tabs and two buttons give ten children, and
    // indexOfChild must be the inverse of child for each of them.
    for (int at = 0; at < bar->childCount(); ++at) {
        names.append(bar->child(at)->text(QAccessible::Name));
        EXPECT_EQ(bar->indexOfChild(bar->child(at)), at);
    }
    EXPECT_EQ(names, (QStringList{"Files", "Tom & Jerry", "Off", "Spoken name", "Gone", "Six", "Seven", "Eight",
                                  "Scroll Left", "Scroll Right"}));
    QAccessibleInterface *files = bar->child(0);
    QAccessibleInterface *current = bar->child(1);
    EXPECT_EQ(files->role(), QAccessible::PageTab);
    EXPECT_EQ(files->text(QAccessible::Description), QStringLiteral("The files"));
    EXPECT_EQ(files->text(QAccessible::Help), QStringLiteral("What the files are"));
    EXPECT_TRUE(bar->child(2)->state().disabled);
    EXPECT_TRUE(bar->child(4)->state().invisible) << "a hidden tab";
    EXPECT_TRUE(current->state().selected);
    EXPECT_FALSE(files->state().selected);
    EXPECT_FALSE(current->state().focused) << "the field has the focus";
    EXPECT_FALSE(current->state().invisible);

    tabs->tabBar()->setFocus();
    ASSERT_TRUE(test::eventually([&] { return tabs->tabBar()->hasFocus(); }));
    EXPECT_TRUE(current->state().focused);
    EXPECT_EQ(bar->focusChild(), current);
    // Pressing through the accessibility action must switch the real tab bar from index 1 to 0,
    // and focus follows the selection because the bar still has it.
    files->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(files->state().focused && files->state().selected);
    EXPECT_FALSE(current->state().focused);

    // The tab itself was not hidden here; it turns invisible because its window did.
    window.hide();
    EXPECT_TRUE(files->state().invisible);
}

} // namespace
} // namespace brindlemoor
