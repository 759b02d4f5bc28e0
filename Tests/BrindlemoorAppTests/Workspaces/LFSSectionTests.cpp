// The Git LFS block over a repository whose attributes track two patterns and untrack one, with the
// test machine's git-lfs: the version, the pattern rows, the filters warning and its button, the
// track field's validation and its trimmed action, and a missing git-lfs behind an empty PATH.

#include "Workspaces/LFSSection.h"
#include "State/Submodules/SubmodulesState.h"

#include "State/ShownRepositoryFixture.h"
#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "Git/GitRunner.h"
#include "TestRepository.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

// Shows the Git LFS block over a real repository. The steps are separate so that a test can look
// between them: open shows the repository and the block before its status is known, load fetches
// the status, and settle lets the block redraw.
class LFS : public test::ShownRepositoryFixture {
protected:
    // The attributes are committed before any test opens the repository. The first two patterns
    // are tracked, the second also lockable, and "-filter" takes the third out of LFS.
    void SetUp() override
    {
        repository.writeFile(QStringLiteral(".gitattributes"),
                             "*.psd filter=lfs diff=lfs merge=lfs -text\n"
                             "*.bin filter=lfs diff=lfs merge=lfs -text lockable\n"
                             "*.txt -filter\n");
        repository.commitAll(QStringLiteral("attributes"));
    }
    void open()
    {
        ShownRepositoryFixture::show();
        section = std::make_unique<LFSSection>(*state);
        section->resize(640, 400);
        section->show();
        settle();
    }
    // Waits until the refresh calls done, then handles pending events so that the block shows the
    // new status. A failed assertion here ends this helper, not the test that called it.
    void load()
    {
        ASSERT_TRUE(test::finishes([&](std::function<void()> done) { state->submodules().refreshLFSStatus(std::move(done)); }));
        settle();
    }
    void settle() const { QCoreApplication::processEvents(); }
    // Looks for the exact text among labels at any depth and skips hidden ones, so a leftover
    // label that is not shown does not count.
    [[nodiscard]] bool hasLabel(const QString &text) const
    {
        for (const QLabel *label : section->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(section.get()))
                return true;
        return false;
    }
    // Null means that no such child exists, which the tests use to check that a part was left out.
    template <class T>
    [[nodiscard]] T *child(const QString &name) const
    {
        return section->findChild<T *>(name);
    }

    std::unique_ptr<LFSSection> section;
};

// Needs git-lfs on the test machine. It checks the first status, then the track field, and last
// the filters button, since each action changes what the block shows next.
TEST_F(LFS, InstalledShowsPatternsActionsAndTracksATrimmedPattern)
{
    open();
    EXPECT_TRUE(hasLabel(QStringLiteral("Checking Git LFS\u2026")));
    load();
    EXPECT_TRUE(child<QLabel>(QStringLiteral("lfsVersion"))->text().startsWith(QStringLiteral("git-lfs ")));
    EXPECT_TRUE(hasLabel(QStringLiteral("Tracked patterns (2)")));
    const QList<QWidget *> rows = section->findChildren<QWidget *>(QStringLiteral("patternRow"));
    // Three rows under a heading that says two: the untracked pattern has its row but is left out
    // of the count.
    ASSERT_EQ(rows.size(), 3);
    const QLabel *untracked = nullptr;
    for (const QWidget *row : rows)
        if (row->findChild<QLabel *>(QStringLiteral("untrackedIcon")))
            untracked = row->findChild<QLabel *>(QStringLiteral("patternText"));
    ASSERT_TRUE(untracked);
    EXPECT_EQ(untracked->text(), QStringLiteral("*.txt"));
    EXPECT_TRUE(untracked->font().strikeOut());
    EXPECT_TRUE(hasLabel(QStringLiteral("lockable")));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("lfsPullButton"))->isEnabled());
    // A repository made without "git lfs install" has no filters: the warning and its button show.
    const bool configured = state->submodules().lfsStatus.get()->isFilterConfigured;
    EXPECT_EQ(child<QWidget>(QStringLiteral("filtersWarning")) != nullptr, !configured);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("installFiltersButton")) != nullptr, !configured);
    EXPECT_TRUE(test::unnamedControls(*section).isEmpty()) << test::unnamedControls(*section).join(QLatin1Char('\n')).toStdString();

    auto *field = child<QLineEdit>(QStringLiteral("trackPatternField"));
    auto *track = child<QPushButton>(QStringLiteral("trackButton"));
    // Blank, an option-like name starting with a dash once trimmed, and a line break. The field
    // keeps its text after Return, which shows that nothing was submitted; an accepted pattern
    // clears it.
    for (const QString &refused : {QStringLiteral("   "), QStringLiteral(" -x"), QStringLiteral("a\nb")}) {
        field->setText(refused);
        EXPECT_FALSE(track->isEnabled()) << refused.toStdString();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text(), refused);
    }
    field->setText(QStringLiteral("  *.psb  "));
    EXPECT_TRUE(track->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->text().isEmpty());
    // The message names "*.psb" without the spaces typed around it, so the trimmed pattern is what
    // was passed on.
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Git LFS Track *.psb succeeded"); }));
    EXPECT_TRUE(repository.readFile(QStringLiteral(".gitattributes")).contains("*.psb filter=lfs"));
    // The new pattern raises the count from 2 to 3. Events are handled on each try, as the block
    // rebuilds its rows after the state has changed.
    ASSERT_TRUE(eventually([&] {
        settle();
        return hasLabel(QStringLiteral("Tracked patterns (3)"));
    }));

    if (!configured) {
        child<QPushButton>(QStringLiteral("installFiltersButton"))->click();
        ASSERT_TRUE(eventually([&] {
            settle();
            return state->statusMessage.get() == QStringLiteral("Git LFS Install (Repository) succeeded") &&
                   !child<QWidget>(QStringLiteral("filtersWarning"));
        }));
        EXPECT_FALSE(child<QPushButton>(QStringLiteral("installFiltersButton")));
    }
}

// The same repository with git-lfs out of reach: the note and the copy button take the place of
// the controls that need the tool.
TEST_F(LFS, WithoutGitLfsTheNoteWarnsAboutPointerStubsAndCopiesTheInstallCommand)
{
    // A git that finds no git-lfs: the runner's PATH leads nowhere.
    open();
    // The PATH is replaced after open and before load, so the status is fetched by a git that
    // already runs with it.
    state->runner()->updateRuntimeConfiguration(std::nullopt, std::nullopt, {{QStringLiteral("PATH"), QStringLiteral("/nonexistent")}});
    load();
    ASSERT_TRUE(state->submodules().lfsStatus.get());
    // Git also looks in its own program folder, so git-lfs can be found there without PATH. The
    // case cannot be set up on such a machine, and the test is skipped.
    if (state->submodules().lfsStatus.get()->installation.isInstalled)
        GTEST_SKIP() << "git-lfs is found without PATH here";
    EXPECT_TRUE(hasLabel(QStringLiteral("This repository stores files with Git LFS, but git-lfs is not installed. "
                                        "Checked-out files are pointer stubs.")));
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("lfsPullButton")));
    EXPECT_FALSE(child<QLineEdit>(QStringLiteral("trackPatternField")));
    child<QPushButton>(QStringLiteral("copyInstallButton"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), LFSSection::installCommand);
}

} // namespace
} // namespace brindlemoor
