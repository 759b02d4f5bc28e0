// What the window says when a push, fetch, pull, publish or clone has ended, against a local bare
// remote: the status line and the sidebar's strip after a success and after git refused (the remote
// moved away), and the texts a clone from a path and from a file:// address passes through on its
// way to the opened repository, or to the error on the home screen.

#include "Commands/BranchCommands.h"
#include "Commands/CommandRegistry.h"
#include "Commands/SheetPresenter.h"
#include "Home/HomeStatusArea.h"
#include "Home/RepositoriesHomeView.h"
#include "MainWindow/ActivityBar.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/TranscriptPane.h"
#include "Sheets/CloneRepositorySheet.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "State/WindowActions.h"

#include "MainWindow/WindowFixture.h"
#include "State/StateTestSupport.h"

#include "TestRepository.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

namespace brindlemoor {
namespace {

using test::eventually;

class RemoteStatusTexts : public test::PushedWindowFixture {
protected:
    void SetUp() override
    {
        PushedWindowFixture::SetUp();
        repository.git({QStringLiteral("branch"), QStringLiteral("topic")});
        openWindow();
        window->resize(1000, 700);
        window->show();
    }
    [[nodiscard]] QString statusLine() const { return window->transcriptPane()->statusLabel()->text(); }
    // The window renders its status line once per turn, after the state has changed.
    [[nodiscard]] bool statusLineShows(const std::function<bool(const QString &)> &shows) const
    {
        return eventually([&] { return shows(statusLine()); });
    }
};

TEST_F(RemoteStatusTexts, EndedRemoteActionsNameThemselvesOrShowGitsReason)
{
    struct Case {
        const char *title;
        std::function<void(MainWindowController &)> start;
    };
    const QList<Case> cases{
        {"Push", [](MainWindowController &w) { w.run(CommandId::push); }},
        {"Fetch", [](MainWindowController &w) { w.run(CommandId::fetchAll); }},
        {"Pull", [](MainWindowController &w) { w.run(CommandId::pull); }},
        {"Pull (Rebase)", [](MainWindowController &w) { w.run(CommandId::pullRebase); }},
        {"Fetch origin", [this](MainWindowController &) { WindowActions::fetchRemote(*state, QStringLiteral("origin")); }},
        {"Publish topic to origin",
         [](MainWindowController &w) {
             BranchCommands::publishBranch(w.commands(),
                                           QVariant(QStringList{QStringLiteral("topic"), QStringLiteral("origin")}));
         }},
    };
    const QString moved = remote->path() + QStringLiteral(".moved");
    for (const bool reachable : {true, false}) {
        if (!reachable) {
            ASSERT_TRUE(QDir().rename(remote->path(), moved));
        }
        for (const Case &c : cases) {
            const QString title = QString::fromUtf8(c.title);
            SCOPED_TRACE(title.toStdString() + (reachable ? " (reachable)" : " (remote gone)"));
            repository.commitFile(QStringLiteral("b.txt"), title.toUtf8(), title);
            c.start(*window);
            const QString ended = outcome(title);
            ActivityBar &strip = *window->sidebarActivityBar();
            if (reachable) {
                EXPECT_EQ(ended, title + QStringLiteral(" succeeded")) << state->lastError->value_or(QString()).toStdString();
                EXPECT_TRUE(statusLineShows([&](const QString &line) { return line == title + QStringLiteral(" succeeded"); }))
                    << statusLine().toStdString();
                // The refresh that follows has already taken the short-lived copy off the strip.
                EXPECT_TRUE(eventually([&] { return !strip.isVisible(); }));
                continue;
            }
            EXPECT_EQ(ended, title + QStringLiteral(" failed"));
            ASSERT_TRUE(state->lastError->has_value());
            // What git said is shown, in the status line and in the strip.
            EXPECT_TRUE(statusLineShows([](const QString &line) {
                return line.startsWith(QStringLiteral("Error: git ")) &&
                       line.contains(QStringLiteral("does not appear to be a git repository"));
            })) << statusLine().toStdString();
            EXPECT_TRUE(eventually([&] {
                return strip.isVisible() && strip.content().kind == ActivityBarContent::Kind::error &&
                       strip.label()->text().simplified().contains(QStringLiteral("does not appear to be a git"));
            })) << strip.label()->text().toStdString();
        }
    }
}

TEST_F(RemoteStatusTexts, ACloneSaysWhereItIsAndEndsOpenedOrWithGitsReasonOnTheHome)
{
    QStringList statuses;
    QStringList completions;
    QObject::connect(state.get(), &TrackedObject::changed, state.get(), [&](int key) {
        if (key == int(StateKey::statusMessage))
            statuses.append(state->statusMessage);
        if (key == int(StateKey::transientStatusMessage) && state->transientStatusMessage->has_value())
            completions.append(*state->transientStatusMessage.get());
    });
    const auto cloneFromSheet = [&](const QString &address, const QString &parent) {
        statuses.clear();
        completions.clear();
        window->run(CommandId::cloneRepository);
        auto *sheet = qobject_cast<CloneRepositorySheet *>(window->sheets()->activeSheet());
        ASSERT_TRUE(sheet);
        sheet->addressField()->setText(address);
        sheet->parentField()->setText(parent);
        ASSERT_TRUE(sheet->confirmButton()->isEnabled()) << sheet->problemText().toStdString();
        sheet->confirmButton()->click();
    };
    const QString name = QFileInfo(remote->path()).completeBaseName();
    const QList<QString> addresses{remote->path(), QUrl::fromLocalFile(remote->path()).toString()};
    for (int index = 0; index < addresses.size(); ++index) {
        const QString &address = addresses[index];
        SCOPED_TRACE(address.toStdString());
        window->run(CommandId::repositoriesHome);
        cloneFromSheet(address, repository.path() + QStringLiteral("-clones-") + QString::number(index));
        ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Opened ") + name; }))
            << statuses.join(QStringLiteral(" / ")).toStdString() << " "
            << state->lastError->value_or(QString()).toStdString();
        EXPECT_EQ(statuses, (QStringList{QStringLiteral("Cloning ") + address + QStringLiteral("…"),
                                         QStringLiteral("Added ") + name, QStringLiteral("Opened ") + name}));
        EXPECT_EQ(completions, QStringList{QStringLiteral("Cloned ") + name});
        EXPECT_TRUE(statusLineShows([&](const QString &line) { return line == QStringLiteral("Opened ") + name; }))
            << statusLine().toStdString();
    }

    window->run(CommandId::repositoriesHome);
    cloneFromSheet(remote->path() + QStringLiteral("-missing"), repository.path() + QStringLiteral("-clones-0"));
    ASSERT_TRUE(eventually([&] { return state->statusMessage.get() == QStringLiteral("Clone failed"); }))
        << statuses.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(completions.isEmpty());
    EXPECT_TRUE(statusLineShows([](const QString &line) { return line.startsWith(QStringLiteral("Error: git ")); }))
        << statusLine().toStdString();
    HomeStatusArea *area = window->findChild<RepositoriesHomeView *>()->statusArea();
    EXPECT_TRUE(eventually([&] {
        return area->isVisible() && area->shownText().contains(QStringLiteral("does not exist"));
    })) << area->shownText().toStdString();
}

} // namespace
} // namespace brindlemoor
