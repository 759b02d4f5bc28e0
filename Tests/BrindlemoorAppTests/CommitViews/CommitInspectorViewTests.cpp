// The commit inspector on a real repository: the empty state, the metadata rows with refs and
// parents, the changed-file rows with their spoken labels, badges and menus, copy feedback timed by a
// manual clock, the parent jump, the tree browser over folders, a symlink and a submodule, and the
// inspector rendered on both tabs in light and dark.

#include "CommitViews/CommitInspectorRows.h"
#include "State/History/HistoryState.h"
#include "State/Session/SessionState.h"
#include "CommitViews/CommitInspectorView.h"
#include "CommitViews/CommitTreeBrowser.h"
#include "MainWindow/AdaptiveCommitDiffPane.h"
#include "Models/CommitFileListModel.h"
#include "Models/CommitTreeEntryModel.h"
#include "Theme/SelectableLabel.h"
#include "Theme/SharedWidgets.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "ScreenCapture.h"
#include "TestRepository.h"

#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <QScrollArea>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;
using test::finishes;

// Both helpers are static, so the cases run on plain values with no repository or view.
TEST(CommitFileRows, SpokenLabelsAndBadges)
{
    // The stat's fields are the path, the old path of a rename or copy, the status letter,
    // additions, deletions and the binary flag, in that order.
    struct Case {
        CommitFileStat file;
        QString label;
        StatusHue badge;
    };
    const StatusHue blue = StatusHue::blue;
    // The binary case carries counts of 9 and 9 to show that the flag wins: its label says
    // "binary" and drops both numbers. The labels keep the plural for one, as in "1 additions",
    // unlike the summary line of the changed files.
    const Case cases[] = {
        {{QStringLiteral("img.png"), {}, QStringLiteral("A"), 9, 9, true}, QStringLiteral("img.png, added, binary"),
         StatusHue::green},
        {{QStringLiteral("gone.c"), {}, QStringLiteral("D"), 0, 5, false},
         QStringLiteral("gone.c, deleted, 0 additions, 5 deletions"), StatusHue::red},
        {{QStringLiteral("new.c"), QStringLiteral("old.c"), QStringLiteral("R"), 1, 1, false},
         QStringLiteral("new.c, renamed, 1 additions, 1 deletions"), StatusHue::purple},
        {{QStringLiteral("copy.c"), QStringLiteral("a.c"), QStringLiteral("C"), 0, 0, false},
         QStringLiteral("copy.c, copied, 0 additions, 0 deletions"), blue},
        {{QStringLiteral("m.c"), {}, QStringLiteral("M"), 2, 0, false}, QStringLiteral("m.c, modified, 2 additions, 0 deletions"),
         blue},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CommitFileListModel::accessibilityLabel(c.file), c.label);
        // The hue depends on the status letter alone; counts and the binary flag play no part.
        EXPECT_EQ(CommitFileRows::statusHue(c.file.status), c.badge) << c.label.toStdString();
    }
    // Each component pairs a folder's own name with the path from the root down to it, so a button
    // for "app" can open "src/app" without joining anything.
    EXPECT_EQ(CommitTreeBrowser::pathComponents(QStringLiteral("src/app")),
              (QList<CommitTreeBrowser::PathComponent>{{QStringLiteral("src"), QStringLiteral("src")},
                                                        {QStringLiteral("app"), QStringLiteral("src/app")}}));
    // The root folder is the empty path and yields no component.
    EXPECT_TRUE(CommitTreeBrowser::pathComponents(QString()).isEmpty());
    // Empty segments are dropped: "/a//b/" splits into "", "a", "", "b" and "", of which a and b
    // remain.
    EXPECT_EQ(CommitTreeBrowser::pathComponents(QStringLiteral("/a//b/")).size(), 2);
}

// Covers two texts built by static functions: the date, which follows the default locale, and the
// summary, whose nouns change with their counts.
TEST(CommitInspectorTexts, DatesKeepTheirSecondsAndCountsTakeTheirNumber)
{
    // A default-constructed QLocale copies the current default. The guard puts it back however the
    // test ends; otherwise later tests would format in the last locale set here, Japanese.
    const QLocale previous;
    const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); // the test run's zone is UTC
    // One instant, 22:13:20 UTC, in three conventions: en_US turns it into 10:13:20 PM, the other
    // two keep the 24-hour clock. All three must keep the seconds.
    const QList<std::pair<const char *, QString>> dates{
        {"en_US", QStringLiteral("Tuesday, November 14, 2023, 10:13:20 PM")},
        {"de_DE", QStringLiteral("Dienstag, 14. November 2023, 22:13:20")},
        {"ja_JP", QStringLiteral("2023年11月14日火曜日, 22時13分20秒")},
    };
    for (const auto &[name, text] : dates) {
        // Nothing but the process default changes between the rows, so fullDateText has to read
        // the locale at each call; one cached from the first row would fail the second.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(CommitInspectorView::fullDateText(date), text) << name;
    }

    // Path and status stay fixed because the summary should react to the counts and the number of
    // files alone.
    const auto file = [](qint64 additions, qint64 deletions) {
        return CommitFileStat{QStringLiteral("f.c"), {}, QStringLiteral("M"), additions, deletions, false};
    };
    // Counts are summed over the files before the noun is chosen: 0 + 2 gives "2 additions", 1 + 0
    // gives "1 deletion". Zero takes the plural.
    const QList<std::pair<QList<CommitFileStat>, QString>> summaries{
        {{file(1, 1)}, QStringLiteral("Showing 1 changed file with 1 addition and 1 deletion")},
        {{file(0, 1), file(2, 0)}, QStringLiteral("Showing 2 changed files with 2 additions and 1 deletion")},
        {{}, QStringLiteral("Showing 0 changed files with 0 additions and 0 deletions")},
    };
    for (const auto &[files, text] : summaries) {
        CommitDetail detail;
        detail.files = files;
        EXPECT_EQ(CommitInspectorView::changedFilesSummary(detail), text);
    }
}

// Gives each test a history of two commits, root and head, and an inspector on it. The view reacts
// to changes in the state, so a test changes the state, lets the event loop turn, then reads the
// widgets by object name.
class Inspector : public test::ShownRepositoryFixture {
protected:
    // The order matters: the repository is finished first, then shown, and the state is first used
    // after that. The recorders are connected before the view exists, so no request from it is
    // missed.
    void SetUp() override
    {
        root = repository.commitFile(QStringLiteral("README.md"), "# Project\n", QStringLiteral("Start the project"));
        test::TestRepository library = test::TestRepository::init();
        library.commitFile(QStringLiteral("lib.c"), "int x;\n", QStringLiteral("library"));
        repository.writeFile(QStringLiteral("src/app/main.c"), "int main(void)\n{\n    return 0;\n}\n");
        repository.writeFile(QStringLiteral("src/util.c"), "void util(void) {}\n");
        repository.writeFile(QStringLiteral("logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0binary", 19));
        // The link's target is stored as the relative text "src/util.c", and git keeps that text
        // as the blob. The preview test expects exactly these characters.
        QFile::link(QStringLiteral("src/util.c"), repository.filePath(QStringLiteral("util-link")));
        // Removing the file that root added gives head a deleted entry, which the blame and menu
        // checks rely on.
        repository.removeFile(QStringLiteral("README.md"));
        repository.git({QStringLiteral("add"), QStringLiteral("-A")});
        repository.addSubmodule(library, QStringLiteral("vendor/lib"));
        // Amending keeps head a single commit directly on root, as the parent checks expect. The
        // blank line in the message parts the subject from the body, which the inspector shows in
        // separate labels.
        repository.git({QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--amend"), QStringLiteral("-m"),
                        QStringLiteral("Lay out the sources & vendor the library\n\nThe app gets its own folder; the library "
                                       "comes in as a submodule so it keeps its history.")});
        repository.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        // Read after the amend, because amending gives the commit a new id.
        head = repository.headOid();
        ShownRepositoryFixture::show();
        // A request is recorded as kind, path and revision; a missing revision becomes an empty
        // string.
        QObject::connect(&state->history(), &HistoryState::fileHistoryRequested,
                         [this](const QString &path, const std::optional<QString> &revision) {
                             presented.append({QStringLiteral("history"), path, revision.value_or(QString())});
                         });
        QObject::connect(&state->history(), &HistoryState::blameRequested,
                         [this](const QString &path, const std::optional<QString> &revision) {
                             presented.append({QStringLiteral("blame"), path, revision.value_or(QString())});
                         });
        // The view gets the manual clock, so copy feedback ends when a test advances the time and
        // no test has to sleep.
        view = std::make_unique<CommitInspectorView>(*state, makeCommitDiffPane(*state, nullptr), clock);
        view->resize(640, 760);
    }
    // Loads a commit's detail and waits for the completion callback. It returns void because
    // ASSERT_TRUE leaves the function with a bare return.
    void select(const QString &oid)
    {
        ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommit(test::commitRow(oid), done); }));
        QCoreApplication::processEvents(); // the view renders at the next turn
    }
    // Searches the whole widget tree and gives null when nothing matches, which the tests use to
    // prove a row absent. Hidden widgets are found too, so visibility needs its own check.
    template <class Widget>
    Widget *child(const QString &name) const
    {
        return view->findChild<Widget *>(name);
    }
    // Writes a separator as "-" and marks a disabled action with " (off)", so one list comparison
    // checks titles, order, separators and enabled state.
    [[nodiscard]] QStringList menuTitles(QMenu &menu) const
    {
        QStringList titles;
        for (const QAction *action : menu.actions())
            titles.append(action->isSeparator() ? QStringLiteral("-")
                                                : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        return titles;
    }

    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    QString root;
    QString head;
    std::unique_ptr<CommitInspectorView> view;
    // History and blame requests in the order they were emitted, each as {kind, path, revision}.
    QList<QStringList> presented;
};

TEST_F(Inspector, EmptyUntilACommitIsLoaded)
{
    auto *empty = child<QLabel>(QStringLiteral("emptyState"));
    ASSERT_TRUE(empty);
    // isVisibleTo asks whether the label would show along with the view. SetUp never shows the
    // view, so isVisible would not do here.
    EXPECT_TRUE(empty->isVisibleTo(view.get()));
    EXPECT_EQ(empty->text(), QStringLiteral("Select a commit to inspect its metadata, changeset, and file tree"));
    // Two images are written, one in light and one in dark.
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("inspector-empty"), QSize(480, 360)).size(), 2);
}

TEST_F(Inspector, MetadataRowsRefsAndParents)
{
    select(head);
    EXPECT_EQ(child<SelectableLabel>(QStringLiteral("shortOID"))->text(), state->history().selectedCommitDetail->value().shortOID);
    EXPECT_EQ(child<WrappingSelectableLabel>(QStringLiteral("meta:Author"))->text(), QStringLiteral("Test Author <author@example.com>"));
    EXPECT_EQ(child<SelectableLabel>(QStringLiteral("meta:Commit Hash"))->text(), head);
    // The expected hash comes from git itself rather than from the state, so a wrong value in the
    // loaded detail can't confirm itself.
    EXPECT_EQ(child<SelectableLabel>(QStringLiteral("meta:Tree Hash"))->text(),
              repository.gitText({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}));
    // The parent's full id is part of the button's object name, so finding the button also proves
    // which parent it stands for.
    EXPECT_TRUE(child<LinkButton>(QStringLiteral("parent:") + root)) << "one parent row";
    EXPECT_TRUE(child<QWidget>(QStringLiteral("refs"))) << "HEAD, the branch and the tag";
    EXPECT_EQ(child<QLabel>(QStringLiteral("commitSubject"))->text(), QStringLiteral("Lay out the sources & vendor the library"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("commitBody"))->isVisibleTo(view.get()));
    // The seven are README.md, logo.png, the two sources, util-link, vendor/lib and the
    // .gitmodules file that comes with a submodule. The line counts are left open.
    EXPECT_TRUE(child<QLabel>(QStringLiteral("filesSummary"))->text().startsWith(QStringLiteral("Showing 7 changed files with ")));

    // The root commit: no parent row, no refs, no body, one file.
    select(root);
    // The parent row and the refs must be gone from the widget tree, not just hidden, while the
    // body label stays and is hidden.
    EXPECT_FALSE(child<LinkButton>(QStringLiteral("parent:") + root));
    EXPECT_FALSE(child<QWidget>(QStringLiteral("refs")));
    EXPECT_FALSE(child<QLabel>(QStringLiteral("commitBody"))->isVisibleTo(view.get()));
    EXPECT_EQ(child<QLabel>(QStringLiteral("filesSummary"))->text(),
              QStringLiteral("Showing 1 changed file with 1 addition and 0 deletions"));
}

TEST_F(Inspector, ChangedFilesSelectDiffsAndOfferHistoryAndBlame)
{
    select(head);
    QListView *files = view->fileList();
    QStringList labels;
    for (int row = 0; row < files->model()->rowCount(); ++row)
        labels.append(files->model()->index(row, 0).data(Qt::AccessibleTextRole).toString());
    EXPECT_TRUE(labels.contains(QStringLiteral("README.md, deleted, 0 additions, 1 deletions"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("logo.png, added, binary")));

    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommitFile(QStringLiteral("README.md"), std::nullopt, done); }));

    QCoreApplication::processEvents();
    EXPECT_EQ(child<ElidedLabel>(QStringLiteral("selectedFileName"))->text(), QStringLiteral("README.md"));
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("blame"))->isEnabled()) << "a deleted file has nothing to blame";
    EXPECT_TRUE(child<QToolButton>(QStringLiteral("fileHistory"))->isEnabled());
    child<QToolButton>(QStringLiteral("fileHistory"))->click();
    // The request carries head's full id as its revision, so the history starts at the inspected
    // commit.
    EXPECT_EQ(presented, (QList<QStringList>{{QStringLiteral("history"), QStringLiteral("README.md"), head}}));

    // Built by hand, since the menu is filled from the stat it is given. Status "D" is what turns
    // its blame entry off.
    const CommitFileStat deleted{QStringLiteral("README.md"), {}, QStringLiteral("D"), 0, 1, false};
    QMenu menu;
    view->fillFileMenu(menu, deleted);
    EXPECT_EQ(menuTitles(menu), (QStringList{QStringLiteral("Show File History…"),
                                             QStringLiteral("Blame at ") + head.left(7) + QStringLiteral("… (off)"),
                                             QStringLiteral("-"), QStringLiteral("Copy File Path")}));
    menu.actions().last()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("README.md"));
    EXPECT_FALSE(view->copiedKey()) << "copying a path shows no copy feedback";

    // A click on a row selects it at once.
    const QModelIndex png = files->model()->match(files->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("logo.png")).value(0);
    // match yields an empty list when no row fits, and value(0) then gives an invalid index.
    ASSERT_TRUE(png.isValid());
    // Emitting the signal stands in for a mouse click and needs no visible list or row geometry.
    emit files->clicked(png);
    // The state changes within the signal, before any event is processed; the row's selected role
    // is read after a turn of the event loop.
    EXPECT_EQ(state->history().selectedCommitFilePath.get(), QStringLiteral("logo.png"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(png.data(CommitFileListModel::selectedRole).toBool());
}

// Feedback is held as one key, the row last copied, and lasts 1.2 s on the manual clock.
TEST_F(Inspector, CopyFeedbackLastsItsOwnTime)
{
    select(head);
    child<QToolButton>(QStringLiteral("copyCommitId"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), head) << "the full id, not the short one";
    EXPECT_EQ(view->copiedKey(), QStringLiteral("shortOID"));
    EXPECT_EQ(child<QToolButton>(QStringLiteral("copyCommitId"))->accessibleName(), QStringLiteral("Commit SHA copied"));

    // Another row copied within the time moves the feedback; the first copy's end leaves it.
    clock->advance(std::chrono::milliseconds(600));
    // This copy happens at 600 ms, so its own feedback is due to end at 1800 ms.
    child<QToolButton>(QStringLiteral("copy:Tree Hash"))->click();
    EXPECT_EQ(view->copiedKey(), QStringLiteral("Tree Hash"));
    EXPECT_EQ(child<QToolButton>(QStringLiteral("copy:Tree Hash"))->accessibleName(), QStringLiteral("Tree Hash copied"));
    // Now at 1300 ms. The first copy's end at 1200 ms has passed, but it was for another key and
    // must not clear this one.
    clock->advance(std::chrono::milliseconds(700));
    EXPECT_EQ(view->copiedKey(), QStringLiteral("Tree Hash"));
    // This reaches 1800 ms, exactly 1.2 s after the second copy.
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(view->copiedKey());

    // The same row twice: the feedback ends 1.2 s after the first copy.
    view->copyToClipboard(QStringLiteral("x"), QStringLiteral("Author"));
    clock->advance(std::chrono::milliseconds(1000));
    // Copying the same key at 1000 ms does not extend the feedback: the first copy's end, 200 ms
    // later, finds its own key and clears it.
    view->copyToClipboard(QStringLiteral("x"), QStringLiteral("Author"));
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(view->copiedKey());
}

TEST_F(Inspector, ParentJumpSelectsOnlyLoadedRows)
{
    select(head);
    view->jumpToParent(root);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->history().selectedCommit.get()->commit.oid(), head) << "the parent is not among the loaded rows";

    // Filling the rows by hand makes root reachable; the jump looks for its target among these
    // rows.
    state->history().historyRows = QList<CommitGraphRow>{test::commitRow(head), test::commitRow(root)};
    child<LinkButton>(QStringLiteral("parent:") + root)->click();
    // The detail loads asynchronously and can be empty meanwhile, hence the wait and the has_value
    // check before value().
    ASSERT_TRUE(eventually([&] { return state->history().selectedCommitDetail->has_value() && state->history().selectedCommitDetail->value().oid == root; }));
}

TEST_F(Inspector, TreeBrowserWalksFoldersLinksAndSubmodules)
{
    select(head);
    // The tab is switched through the state, and the view follows at the next turn of the event
    // loop.
    state->history().inspectorTab = CommitInspectorTab::tree;
    QCoreApplication::processEvents();
    CommitTreeBrowser *tree = view->treeBrowser();
    ASSERT_TRUE(tree->isVisibleTo(view.get()));
    QAbstractItemModel *entries = tree->entryList()->model();
    QStringList rows;
    for (int row = 0; row < entries->rowCount(); ++row)
        rows.append(entries->index(row, 0).data(Qt::AccessibleTextRole).toString());
    // Folders are listed ahead of files, so the first two rows are fixed whatever files follow.
    EXPECT_EQ(rows.mid(0, 2), (QStringList{QStringLiteral("Folder src"), QStringLiteral("Folder vendor")})) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("File util-link")));
    // Looks through the rows the model holds at the moment of the call, so it also serves after
    // the browser has moved into a folder. A missing name is recorded as a failure and an empty
    // entry returned, as a lambda with a return value can't use ASSERT.
    const auto entryNamed = [&](const QString &name) {
        for (int row = 0; row < entries->rowCount(); ++row) {
            const GitTreeEntry entry = entries->index(row, 0).data(CommitTreeEntryModel::entryRole).value<GitTreeEntry>();
            if (entry.name == name)
                return entry;
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return GitTreeEntry{};
    };
    EXPECT_EQ(child<ElidedLabel>(QStringLiteral("previewHeader"))->text(),
              QStringLiteral("Select a file to preview its content at ") + state->history().selectedCommitDetail->value().shortOID);

    // Menus: a file offers history and blame by the short id; a folder only its path.
    QMenu fileMenu;
    tree->fillEntryMenu(fileMenu, entryNamed(QStringLiteral("util-link")));
    const QString shortOID = state->history().selectedCommitDetail->value().shortOID;
    EXPECT_EQ(menuTitles(fileMenu), (QStringList{QStringLiteral("Show File History…"),
                                                 QStringLiteral("Blame at ") + shortOID + QStringLiteral("…"),
                                                 QStringLiteral("-"), QStringLiteral("Copy Path")}));
    // The menu title shows the short id, but the request must carry the full one.
    fileMenu.actions()[1]->trigger();
    EXPECT_EQ(presented.last(), (QStringList{QStringLiteral("blame"), QStringLiteral("util-link"), head}));
    QMenu folderMenu;
    tree->fillEntryMenu(folderMenu, entryNamed(QStringLiteral("src")));
    EXPECT_EQ(menuTitles(folderMenu), QStringList{QStringLiteral("Copy Path")});
    folderMenu.actions().first()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("src"));

    // The symlink previews as its target.
    ASSERT_TRUE(finishes([&](auto done) { state->history().previewTreeBlob(entryNamed(QStringLiteral("util-link")), done); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(tree->findChild<QPlainTextEdit *>(QStringLiteral("preview"))->toPlainText(), QStringLiteral("src/util.c"));

    // Into a folder: the path bar grows, and its last button lists the same folder again.
    tree->activate(entryNamed(QStringLiteral("vendor")));
    // The folder is listed asynchronously. A count of one marks the change, because the root has
    // more entries and vendor holds just lib.
    ASSERT_TRUE(eventually([&] { return entries->rowCount() == 1; }));
    QCoreApplication::processEvents();
    const GitTreeEntry submodule = entryNamed(QStringLiteral("lib"));
    EXPECT_EQ(CommitTreeEntryModel::accessibleLabel(submodule), QStringLiteral("File lib"));
    EXPECT_EQ(entries->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Shows the file's contents"));
    QMenu submoduleMenu;
    tree->fillEntryMenu(submoduleMenu, submodule);
    // A submodule is spoken as a file but gets a folder's menu: history and blame are not offered
    // for it.
    EXPECT_EQ(menuTitles(submoduleMenu), QStringList{QStringLiteral("Copy Path")});
    // Activating a submodule opens no folder; the preview names its path and the commit id
    // recorded in the tree.
    tree->activate(submodule);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<ElidedLabel>(QStringLiteral("previewHeader"))->text(), QStringLiteral("vendor/lib"));
    EXPECT_EQ(tree->findChild<QPlainTextEdit *>(QStringLiteral("preview"))->toPlainText(),
              QStringLiteral("Submodule / commit entry (") + submodule.oid + QLatin1Char(')'));
    QStringList pathBar;
    // Collects every tool button in the browser, so adding one outside the path bar would change
    // this list.
    for (const QToolButton *button : tree->findChildren<QToolButton *>())
        pathBar.append(button->text());
    EXPECT_EQ(pathBar, (QStringList{QStringLiteral("Root"), QStringLiteral("vendor")}));
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("inspector-tree"), QSize(640, 760)).size(), 2);
}

TEST_F(Inspector, RendersTheChangeset)
{
    // Writes a remote-tracking ref straight onto head, with no remote to fetch from. It has to
    // exist before the commit is selected, so that it loads with the other refs, and its long name
    // forces the eliding checked at the end.
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/topic-with-a-rather-long-name"), QStringLiteral("HEAD")});
    state->session().remotes = QList<RemoteInfo>{};
    select(head);
    ASSERT_TRUE(finishes([&](auto done) { state->history().selectCommitFile(QStringLiteral("src/app/main.c"), std::nullopt, done); }));
    QCoreApplication::processEvents();
    const QStringList written = test::saveScreens(*view, QStringLiteral("inspector-changeset"), QSize(640, 760));
    ASSERT_EQ(written.size(), 2);

    // The chosen half of each two-part toggle stands out from the other, light and dark.
    const auto segment = [&](const QString &text) -> QAbstractButton * {
        // The text alone is not enough: a button that is hidden in the current layout must not be
        // picked.
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>())
            if (button->text() == text && button->isVisibleTo(view.get()))
                return button;
        return nullptr;
    };
    const QList<std::pair<QString, QString>> toggles{{QStringLiteral("Changeset"), QStringLiteral("Tree")},
                                                     {QStringLiteral("Unified"), QStringLiteral("Split")}};
    for (const QString &path : written) {
        const QImage image(path);
        // Takes the widget's area in the view's coordinates, so it fits images saved at the size
        // the view still has. The dominant colour there is the fill, not the text.
        const auto fill = [&](QWidget *widget) {
            return test::dominantColor(image, QRect(widget->mapTo(view.get(), QPoint(0, 0)), widget->size()));
        };
        for (const auto &[chosen, other] : toggles) {
            ASSERT_TRUE(segment(chosen) && segment(other)) << chosen.toStdString();
            ASSERT_TRUE(segment(chosen)->isChecked()) << chosen.toStdString();
            EXPECT_GE(test::contrastRatio(fill(segment(chosen)), fill(segment(other))), 3.0)
                << chosen.toStdString() << " in " << path.toStdString();
        }
    }
    // Saved after the contrast loop because it lays the view out at 380 by 480, and the widget
    // positions would no longer match the wide images.
    EXPECT_EQ(test::saveScreens(*view, QStringLiteral("inspector-changeset"), QSize(380, 480)).size(), 2);

    // At the narrow size the pills stay inside the row, the long one elided, each label whole as tooltip and name.
    auto *refs = child<QScrollArea>(QStringLiteral("refs"));
    ASSERT_TRUE(refs);
    // The search is recursive, so the count of four holds as long as a pill has no child widgets:
    // HEAD, the branch, the tag and the remote branch.
    const QWidgetList pills = refs->widget()->findChildren<QWidget *>();
    ASSERT_EQ(pills.size(), 4);
    for (const QWidget *pill : pills) {
        // Mapped into the viewport, not the scrolled content, so a pill that could be reached only
        // by scrolling would fail.
        const QRect inViewport(pill->mapTo(refs->viewport(), QPoint(0, 0)), pill->size());
        EXPECT_TRUE(refs->viewport()->rect().contains(inViewport)) << pill->accessibleName().toStdString();
        EXPECT_EQ(pill->toolTip(), pill->accessibleName());
    }
    const QWidget *last = pills.last();
    EXPECT_EQ(last->accessibleName(), QStringLiteral("origin/topic-with-a-rather-long-name"));
    // The size hint stands for the whole label, so a smaller width means the text was cut.
    EXPECT_LT(last->width(), last->sizeHint().width()) << "elided";
}

} // namespace
} // namespace brindlemoor
