// The submodules block over a repository without submodules and one with an initialized submodule, an
// uninitialized one and one named apart from its path: the header, the rows' texts and buttons, and
// the all-submodule and one-submodule actions they start.

#include "Workspaces/SubmodulesSection.h"
#include "State/Submodules/SubmodulesState.h"
#include "Theme/SharedWidgets.h"

#include "State/StateTestSupport.h"

#include "AccessibilityWalk.h"
#include "TestRepository.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using test::eventually;

class Submodules : public ::testing::Test {
protected:
    void open(const test::TestRepository &repository)
    {
        state = harness.make();
        test::showRepository(*state, repository.path());
        ASSERT_TRUE(test::finishes(
            [&](std::function<void()> done) { state->submodules().refreshSubmoduleEntries(std::move(done)); }));
        section = std::make_unique<SubmodulesSection>(*state);
        section->resize(640, 300);
        section->show();
        settle();
    }
    void settle() const { QCoreApplication::processEvents(); }
    [[nodiscard]] QWidget *row(const QString &path) const
    {
        for (QWidget *candidate : section->findChildren<QWidget *>(QStringLiteral("submoduleRow")))
            if (candidate->accessibleName() == path)
                return candidate;
        return nullptr;
    }
    [[nodiscard]] QPushButton *headerButton(const QString &title) const
    {
        for (QPushButton *button : section->findChildren<QPushButton *>())
            if (button->text() == title)
                return button;
        return nullptr;
    }
    [[nodiscard]] bool hasLabel(const QString &text) const
    {
        for (const QLabel *label : section->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(section.get()))
                return true;
        return false;
    }

    test::StateHarness harness;
    std::unique_ptr<AppState> state;
    std::unique_ptr<SubmodulesSection> section;
};

TEST_F(Submodules, WithoutSubmodulesTheHeaderCountsNoneAndOffersNothing)
{
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
    open(repository);
    EXPECT_TRUE(hasLabel(QStringLiteral("Submodules (0)")));
    EXPECT_TRUE(hasLabel(QStringLiteral("This repository has no submodules (.gitmodules).")));
    EXPECT_FALSE(headerButton(QStringLiteral("Initialize All"))->isVisibleTo(section.get()));
}

TEST_F(Submodules, RowsShowStateAndButtonsAndStartTheirActions)
{
    test::TestRepository library = test::TestRepository::init();
    library.commitFile(QStringLiteral("lib"), "lib\n", QStringLiteral("library"));
    test::TestRepository repository = test::TestRepository::init();
    repository.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("base"));
    repository.addSubmodule(library, QStringLiteral("libs/core"));
    repository.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                    QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("--name"), QStringLiteral("ui-kit"),
                    library.path(), QStringLiteral("libs/ui")});
    repository.commitAll(QStringLiteral("add ui"));
    repository.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("-q"), QStringLiteral("-f"),
                    QStringLiteral("libs/ui")});
    open(repository);

    EXPECT_TRUE(hasLabel(QStringLiteral("Submodules (2)")));
    EXPECT_TRUE(headerButton(QStringLiteral("Update All"))->isVisibleTo(section.get()));
    QWidget *core = row(QStringLiteral("libs/core"));
    QWidget *ui = row(QStringLiteral("libs/ui"));
    ASSERT_TRUE(core && ui);
    // A name equal to the path is shown once; another name beside it.
    EXPECT_FALSE(core->findChild<QLabel *>(QStringLiteral("submoduleName")));
    EXPECT_EQ(ui->findChild<QLabel *>(QStringLiteral("submoduleName"))->text(), QStringLiteral("ui-kit"));
    EXPECT_EQ(core->findChild<QLabel *>(QStringLiteral("shortOID"))->text(), library.headOid().left(8));
    EXPECT_EQ(core->findChild<QLabel *>(QStringLiteral("stateText"))->text().section(QStringLiteral(" \u00B7 "), 0, 0),
              QStringLiteral("Up to date"));
    EXPECT_TRUE(core->findChild<QPushButton *>(QStringLiteral("updateButton")));
    EXPECT_TRUE(core->findChild<QPushButton *>(QStringLiteral("openButton")));
    EXPECT_FALSE(core->findChild<QPushButton *>(QStringLiteral("initializeButton")));
    EXPECT_EQ(ui->findChild<QLabel *>(QStringLiteral("stateText"))->text(), QStringLiteral("Not initialized"));
    ASSERT_TRUE(ui->findChild<QPushButton *>(QStringLiteral("initializeButton")));
    EXPECT_TRUE(ui->findChild<QPushButton *>(QStringLiteral("initializeButton"))->toolTip().isEmpty());
    EXPECT_FALSE(ui->findChild<QPushButton *>(QStringLiteral("openButton")));
    EXPECT_TRUE(test::unnamedControls(*section).isEmpty()) << test::unnamedControls(*section).join(QLatin1Char('\n')).toStdString();

    core->findChild<QPushButton *>(QStringLiteral("updateButton"))->click();
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Update Submodule libs/core succeeded"); }));
    ui->findChild<QPushButton *>(QStringLiteral("initializeButton"))->click();
    ASSERT_TRUE(eventually([&] {
        settle();
        QWidget *shown = row(QStringLiteral("libs/ui"));
        return state->statusMessage.get() == QStringLiteral("Initialize Submodule libs/ui succeeded") && shown &&
               shown->findChild<QPushButton *>(QStringLiteral("openButton"));
    }));
    headerButton(QStringLiteral("Sync URLs"))->click();
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Sync Submodule (all) succeeded"); }));
}

} // namespace
} // namespace brindlemoor
