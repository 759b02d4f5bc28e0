// The command palette on its own: what a query shows and in which order, the empty state, Up, Down,
// Return, Escape and the pointer, that the palette is ended before a command runs, and how it looks
// in light and dark with short and with long names.

#include "Palette/CommandPaletteModel.h"
#include "Palette/CommandPaletteView.h"

#include "AccessibilityWalk.h"
#include "ScreenCapture.h"
#include "State/StateTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

PaletteCommand entry(const QString &title, const QString &subtitle = {}, const QStringList &keywords = {},
                     std::function<void()> action = {})
{
    PaletteCommand command;
    command.title = title;
    command.subtitle = subtitle;
    command.keywords = keywords;
    command.systemImage = QStringLiteral("arrow.up");
    command.action = std::move(action);
    return command;
}

QList<PaletteCommand> gitCommands()
{
    return {entry(QStringLiteral("Fetch All Remotes"), QStringLiteral("git fetch --all --prune"), {QStringLiteral("sync")}),
            entry(QStringLiteral("Pull"), QStringLiteral("git pull"), {QStringLiteral("sync"), QStringLiteral("download")}),
            entry(QStringLiteral("Push"), QStringLiteral("git push"), {QStringLiteral("sync"), QStringLiteral("upload")}),
            entry(QStringLiteral("Save Stash"), QStringLiteral("Stash current working copy modifications")),
            entry(QStringLiteral("Reflog"), QStringLiteral("recover lost commits"))};
}

class Palette : public ::testing::Test {
protected:
    void show(CommandPaletteView &palette)
    {
        palette.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
        palette.activateWindow();
        ASSERT_TRUE(test::eventually([&] { return palette.searchField()->hasFocus(); }));
    }
    static void type(CommandPaletteView &palette, const QString &text)
    {
        palette.searchField()->clear();
        QTest::keyClicks(palette.searchField(), text);
    }
};

TEST_F(Palette, AQueryNarrowsTheListBestFirstAndTiesKeepTheirOrder)
{
    QList<PaletteCommand> commands = gitCommands();
    commands.append(entry(QStringLiteral("Quux"), QStringLiteral("first")));
    commands.append(entry(QStringLiteral("Quux"), QStringLiteral("second")));
    CommandPaletteView palette(commands);
    CommandPaletteModel &model = *palette.model();
    const QStringList all{QStringLiteral("Fetch All Remotes"), QStringLiteral("Pull"), QStringLiteral("Push"),
                          QStringLiteral("Save Stash"), QStringLiteral("Reflog"), QStringLiteral("Quux"),
                          QStringLiteral("Quux")};
    struct Case {
        QString query;
        QStringList shown;
        bool clearShown;
    };
    const QList<Case> cases{
        {QString(), all, false},
        // Blank text matches everything, yet it is text that can be cleared.
        {QStringLiteral("   "), all, true},
        {QStringLiteral("push"), {QStringLiteral("Push")}, true},
        // A title hit outranks keywords; keyword hits keep the list's order among themselves.
        {QStringLiteral("sync"), {QStringLiteral("Fetch All Remotes"), QStringLiteral("Pull"), QStringLiteral("Push")}, true},
        {QStringLiteral("upload"), {QStringLiteral("Push")}, true},
        {QStringLiteral("lost commits"), {QStringLiteral("Reflog")}, true},
        {QStringLiteral(" pull "), {QStringLiteral("Pull")}, true},
        {QStringLiteral("quux"), {QStringLiteral("Quux"), QStringLiteral("Quux")}, true},
    };
    for (const Case &c : cases) {
        palette.searchField()->setText(c.query);
        EXPECT_EQ(model.shownTitles(), c.shown) << c.query.toStdString();
        EXPECT_FALSE(palette.showsEmptyState()) << c.query.toStdString();
        EXPECT_EQ(palette.clearButton()->isVisibleTo(&palette), c.clearShown) << c.query.toStdString();
    }
    palette.searchField()->setText(QStringLiteral("quux"));
    EXPECT_EQ(model.commandAt(0).subtitle, QStringLiteral("first"));
    EXPECT_EQ(model.commandAt(1).subtitle, QStringLiteral("second"));

    palette.clearButton()->click();
    EXPECT_EQ(palette.searchField()->text(), QString());
    EXPECT_EQ(model.shownTitles(), all);
    EXPECT_FALSE(palette.clearButton()->isVisibleTo(&palette));
}

TEST_F(Palette, NothingMatchingShowsTheQueryAsTyped)
{
    CommandPaletteView palette(gitCommands());
    palette.searchField()->setText(QStringLiteral(" zqxv  "));
    EXPECT_TRUE(palette.showsEmptyState());
    EXPECT_EQ(palette.model()->rowCount(), 0);
    EXPECT_EQ(palette.emptyMessage()->text(), QStringLiteral("No matching commands for \" zqxv  \""));

    CommandPaletteView none({});
    EXPECT_TRUE(none.showsEmptyState());
    EXPECT_EQ(none.emptyMessage()->text(), QStringLiteral("No matching commands for \"\""));
}

TEST_F(Palette, ArrowsMoveTheHighlightWithoutWrappingAndTypingPutsItBackOnTop)
{
    CommandPaletteView palette(gitCommands());
    show(palette);
    CommandPaletteModel &model = *palette.model();
    QLineEdit *field = palette.searchField();
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(model.selectedIndex(), 0);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(model.selectedIndex(), 4);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(model.selectedIndex(), 3);
    // The palette as a whole takes the arrows too.
    QTest::keyClick(&palette, Qt::Key_Up);
    EXPECT_EQ(model.selectedIndex(), 2);
    // A screen reader finds the highlighted row as the list's current one.
    EXPECT_EQ(palette.list()->currentIndex().row(), 2);

    QTest::keyClicks(field, QStringLiteral("s"));
    EXPECT_EQ(model.selectedIndex(), 0);
    QTest::keyClicks(field, QStringLiteral("qqqq"));
    ASSERT_EQ(model.rowCount(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(model.selectedIndex(), 0);
}

TEST_F(Palette, ReturnEndsThePaletteAndThenRunsTheHighlightedCommand)
{
    QStringList events;
    QList<PaletteCommand> commands = gitCommands();
    for (PaletteCommand &command : commands) {
        const QString title = command.title;
        command.action = [&events, title] { events.append(QStringLiteral("ran ") + title); };
    }
    CommandPaletteView palette(commands);
    QObject::connect(&palette, &CommandPaletteView::dismissRequested, [&events] { events.append(QStringLiteral("ended")); });
    show(palette);
    type(palette, QStringLiteral("p"));
    QTest::keyClick(palette.searchField(), Qt::Key_Down);
    const QString highlighted = palette.model()->commandAt(1).title;
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    EXPECT_EQ(events, (QStringList{QStringLiteral("ended"), QStringLiteral("ran ") + highlighted}));

    // With no rows Return does nothing, and the palette stays.
    events.clear();
    type(palette, QStringLiteral("zqxv"));
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Palette, EscapeAndCloseAskToEndThePaletteWhichNeverClosesItself)
{
    CommandPaletteView palette(gitCommands());
    show(palette);
    QSignalSpy dismissed(&palette, &CommandPaletteView::dismissRequested);
    type(palette, QStringLiteral("pu"));
    QTest::keyClick(palette.searchField(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(palette.isVisible());
    palette.closeButton()->click();
    EXPECT_EQ(dismissed.count(), 2);
    EXPECT_TRUE(palette.isVisible());
}

TEST_F(Palette, AClickRunsTheRowClickedAndHoverNeverHidesTheHighlight)
{
    QString ran;
    QList<PaletteCommand> commands = gitCommands();
    for (PaletteCommand &command : commands) {
        const QString title = command.title;
        command.action = [&ran, title] { ran = title; };
    }
    CommandPaletteView palette(commands);
    show(palette);
    QListView *list = palette.list();
    CommandPaletteModel &model = *palette.model();
    const QPoint third = list->visualRect(model.index(2)).center();
    QTest::mouseMove(list->viewport(), third);
    ASSERT_TRUE(test::eventually([&] { return model.hoveredIndex() == 2; }));
    EXPECT_EQ(model.selectedIndex(), 0);

    // The pointer on the highlighted row: the row keeps the highlight's colour, not the hover's.
    auto rowColor = [&](int row) {
        const QImage image = list->viewport()->grab().toImage();
        const QRect rect = list->visualRect(model.index(row));
        return test::dominantColor(image, QRect(rect.left() + 2, rect.top() + 2, 8, rect.height() - 6));
    };
    const QColor highlight = rowColor(0);
    const QColor hover = rowColor(2);
    EXPECT_NE(highlight, hover);
    QTest::mouseMove(list->viewport(), list->visualRect(model.index(0)).center());
    ASSERT_TRUE(test::eventually([&] { return model.hoveredIndex() == 0; }));
    EXPECT_EQ(rowColor(0), highlight);
    // Leaving the list takes the hover away.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_EQ(model.hoveredIndex(), std::nullopt);

    QSignalSpy dismissed(&palette, &CommandPaletteView::dismissRequested);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(ran, QStringLiteral("Push"));
    EXPECT_EQ(model.selectedIndex(), 2);
}

TEST_F(Palette, TheHighlightIsScrolledIntoTheMiddle)
{
    QList<PaletteCommand> commands;
    for (int i = 0; i < 60; ++i)
        commands.append(entry(QStringLiteral("Command %1").arg(i), QStringLiteral("subtitle %1").arg(i)));
    CommandPaletteView palette(commands);
    show(palette);
    QListView *list = palette.list();
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(palette.searchField(), Qt::Key_Down);
    ASSERT_TRUE(test::eventually([&] {
        const QRect row = list->visualRect(palette.model()->index(30));
        return qAbs(row.center().y() - list->viewport()->height() / 2) <= row.height() / 2;
    }));
    type(palette, QStringLiteral("Command"));
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
}

TEST(PaletteScreens, ShortAndLongNamesAndTheEmptyState)
{
    const QString paletteLongName =
        QStringLiteral("feature/a-really-long-branch-name-that-goes-on-and-on-past-the-edge-of-the-palette-sheet");
    QList<PaletteCommand> commands = gitCommands();
    commands[1].shortcut = QStringLiteral("Ctrl+Shift+P");
    commands[2].shortcut = QStringLiteral("Ctrl+P");
    commands[3].shortcut = QStringLiteral("Unbound");
    PaletteCommand branch = entry(QStringLiteral("Switch Branch: ") + paletteLongName, QStringLiteral("git switch ") + paletteLongName);
    branch.systemImage = QStringLiteral("arrow.triangle.branch");
    commands.insert(1, branch);
    PaletteCommand repository = entry(QStringLiteral("Open Repo: brindlemoor"),
                                      QStringLiteral("/home/someone/projects/clients/very/deep/folders/that/never/end/") +
                                          paletteLongName);
    repository.systemImage = QStringLiteral("folder.fill");
    commands.insert(2, repository);

    CommandPaletteView palette(commands);
    palette.adjustSize();
    EXPECT_EQ(palette.width(), CommandPaletteView::paletteWidth);
    EXPECT_EQ(test::saveScreens(palette, QStringLiteral("command-palette"), palette.size()).size(), 2);
    EXPECT_TRUE(test::layoutFaults(palette).isEmpty()) << test::layoutFaults(palette).join('\n').toStdString();
    palette.show();
    palette.searchField()->setText(QStringLiteral("sync"));
    QTest::keyClick(palette.searchField(), Qt::Key_Down);
    EXPECT_EQ(test::saveScreens(palette, QStringLiteral("command-palette-filtered"), palette.size()).size(), 2);
    palette.searchField()->setText(QStringLiteral("no such command"));
    EXPECT_EQ(test::saveScreens(palette, QStringLiteral("command-palette-empty"), palette.size()).size(), 2);
    EXPECT_TRUE(test::unnamedControls(palette).isEmpty()) << test::unnamedControls(palette).join('\n').toStdString();
    palette.hide();
}

} // namespace
} // namespace brindlemoor
