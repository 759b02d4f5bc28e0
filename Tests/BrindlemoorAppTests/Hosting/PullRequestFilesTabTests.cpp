// The files tab: the placeholder without files, what each row says (status letter, former path,
// counts with the minus sign), and the list on screen with paths too long for it.

#include "Hosting/PullRequestFilesTab.h"

#include "Hosting/PullRequestBadges.h"
#include "AccessibilityWalk.h"
#include "ScreenCapture.h"

#include <QListView>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The former path comes last among the parameters so that rows without one can leave it out, while
// the struct takes it second, right after the path. The status word is passed on as given, so a
// test can also hand in a spelling that has no letter of its own.
PullRequestChangedFile changedFile(const char *path, const char *status, qint64 added, qint64 deleted,
                                   std::optional<QString> previous = std::nullopt)
{
    return PullRequestChangedFile{QString::fromUtf8(path), std::move(previous), QString::fromUtf8(status), added, deleted};
}

TEST(PullRequestFilesTabTest, EachRowSaysItsStatusPathsAndCounts)
{
    struct Case {
        PullRequestChangedFile file;
        const char *description;
    };
    // The status match is exact: "added" gives A, while "Added" with a capital falls back to M,
    // the letter of a modified file. Both counts are written even when they are zero, so an empty
    // file reads "+0 −0", and the minus is U+2212 rather than a hyphen.
    const Case cases[] = {
        {changedFile("docs/tabs.md", "renamed", 2, 1, QStringLiteral("docs/spaces.md")),
         "R docs/tabs.md, from docs/spaces.md, +2 \u22121"},
        {changedFile("src/new.c", "Added", 10, 0), "M src/new.c, +10 \u22120"},
        {changedFile("empty", "added", 0, 0), "A empty, +0 \u22120"},
        {changedFile("old.c", "removed", 0, 7), "D old.c, +0 \u22127"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PullRequestFilesView::rowDescription(c.file), QString::fromUtf8(c.description));
}

TEST(PullRequestFilesTabTest, NoFilesShowThePlaceholderAndFilesTheListOnScreen)
{
    PullRequestFilesView view;
    view.resize(520, 360);
    view.show();
    EXPECT_TRUE(view.placeholder()->isVisible());
    EXPECT_EQ(view.placeholder()->text(), QStringLiteral("No changed files reported."));
    EXPECT_EQ(test::saveScreens(view, QStringLiteral("pull-request-files-empty"), view.size()).size(), 2);

    QList<PullRequestChangedFile> files;
    files.append(changedFile("src/lexer.c", "modified", 10, 2));
    files.append(changedFile("docs/tabs.md", "renamed", 2, 1, QStringLiteral("docs/spaces.md")));
    // This long path has hardly any room beside its counts at a width of 300, and the copied file
    // below does the same with a long former path.
    files.append(changedFile("Sources/SomeModule/With/A/Very/Deep/Folder/Structure/And/AFileNameThatGoesOn.swift",
                             "added", 1200, 0));
    files.append(changedFile("gone.txt", "deleted", 0, 31));
    files.append(changedFile("copy.txt", "copied", 3, 0, QStringLiteral("Sources/original/place/of/the/copied/text.txt")));
    view.setFiles(files);
    EXPECT_FALSE(view.placeholder()->isVisible());
    ASSERT_EQ(view.list()->model()->rowCount(), 5);
    // Index 1 is the renamed file, so the files keep the order they were given in, and the model
    // speaks the same text as rowDescription.
    EXPECT_EQ(view.list()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("R docs/tabs.md, from docs/spaces.md, +2 \u22121"));
    for (const QSize size : {QSize(520, 360), QSize(300, 240)}) {
        view.resize(size);
        EXPECT_EQ(test::saveScreens(view, QStringLiteral("pull-request-files"), size).size(), 2);
    }
    EXPECT_TRUE(test::unnamedControls(view).isEmpty()) << test::unnamedControls(view).join('\n').toStdString();
}

} // namespace
} // namespace brindlemoor
