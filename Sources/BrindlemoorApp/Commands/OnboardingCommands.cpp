/*
 * Shows the git set-up sheet, either at launch when something needs attention or on request. The
 * launch check refreshes a model first and shows the sheet only if the result calls for it, while
 * Check Git Setup shows the sheet at once and refreshes behind it. The window owns the model until
 * presentOnboarding hands it to the sheet. Callbacks that may come later hold the model, and where
 * needed the window's context, weakly, since either can go in the meantime.
 */
#include "Commands/OnboardingCommands.h"

#include "Commands/CommandContext.h"
#include "Commands/RepositoryCommands.h"
#include "Sheets/OnboardingSheet.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Onboarding/OnboardingModel.h"

namespace brindlemoor::OnboardingCommands {

namespace {

// What the sheet says first for a screen reader, from what the model knows now.
std::optional<QString> onboardingAnnouncement(const OnboardingModel &model)
{
    // A git problem is announced before a missing identity. Values the model has not read yet say
    // nothing, so a model without results gives no announcement.
    const std::optional<GitInstallationStatus> &status = model.gitStatus.get();
    if (status && status->issue)
        return QStringLiteral("Set up Brindlemoor. ") + status->issue->title();
    const std::optional<GitIdentityStatus> &identity = model.identity.get();
    if (identity && (!identity->hasName() || !GitIdentityStatus::isPlausibleEmail(identity->email)))
        return QStringLiteral("Set up Brindlemoor. Your Git name and email are missing.");
    return std::nullopt;
}

void presentWhenFree(CommandContext &context, OnboardingModel *model)
{
    QDialog *showing = context.sheets().activeSheet();
    if (!showing) {
        presentOnboarding(context, model);
        return;
    }
    // Another sheet came first (an open request's, say): ask again once it has gone.
    const QPointer<OnboardingModel> guard(model);
    // The queued connection runs this from the event loop, after the old sheet's destruction has
    // finished. It goes through presentWhenFree again because yet another sheet may have opened by
    // then; the wait then starts over on that one.
    QObject::connect(
        showing, &QObject::destroyed, &context.window.widget(),
        [open = context.handle(), guard] {
            if (CommandContext *live = open.get(); live && guard)
                presentWhenFree(*live, guard);
        },
        Qt::QueuedConnection);
}

} // namespace

void runLaunchCheck(CommandContext &context)
{
    auto *model = new OnboardingModel(context.state, &context.window.widget());
    const QPointer<OnboardingModel> guard(model);
    model->refresh([open = context.handle(), guard] {
        if (!guard)
            return;
        CommandContext *live = open.get();
        if (!live || !guard->needsAttention()) {
            // No sheet will take this model over, so it is deleted here instead of staying with
            // the window. Deletion is deferred because this code runs inside the model's own
            // refresh callback.
            guard->deleteLater();
            return;
        }
        presentWhenFree(*live, guard);
    });
}

void presentOnboarding(CommandContext &context, OnboardingModel *model)
{
    auto *sheet = new OnboardingSheet(model, context.window.widget().window());
    // The model lives as long as the sheet that shows it.
    model->setParent(sheet);
    QObject *window = &context.window.widget();
    const QPointer<OnboardingModel> guard(model);
    QObject::connect(model, &OnboardingModel::announcementRequested, window,
                     [&context](const QString &text) { context.announce(text); });
    QObject::connect(sheet, &OnboardingSheet::chooseGitRequested, window, [&context, guard] {
        if (guard)
            chooseGitBinary(context, guard);
    });
    QObject::connect(sheet, &OnboardingSheet::addRepositoryRequested, window, [&context] {
        // The set-up sheet is ended before the dialog opens; the clone button below keeps the same
        // order.
        context.sheets().endActiveSheet();
        RepositoryCommands::presentOpenRepositoryDialog(context, context.state.home().selectedFolderFilterId.get());
    });
    QObject::connect(sheet, &OnboardingSheet::cloneRepositoryRequested, window, [&context] {
        context.sheets().endActiveSheet();
        RepositoryCommands::presentCloneSheet(context, QString(), std::nullopt);
    });
    context.endSheetOn(sheet, &OnboardingSheet::closeRequested);
    context.sheets().present(sheet);
    if (const std::optional<QString> text = onboardingAnnouncement(*model))
        context.announce(*text);
}

void checkGitSetup(CommandContext &context)
{
    // The window is only the first parent; presentOnboarding moves the model to the sheet before
    // the refresh starts.
    auto *model = new OnboardingModel(context.state, &context.window.widget());
    presentOnboarding(context, model);
    model->refresh();
}

void chooseGitBinary(CommandContext &context, OnboardingModel *model)
{
    const QPointer<OnboardingModel> guard(model);
    context.chooseFile(QStringLiteral("Choose Git"), QStringLiteral("/usr/bin"),
                       QStringLiteral("Select a Git executable (for example /usr/local/bin/git)."),
                       [guard](const QString &path) {
                           // The model goes with its sheet, which may close while the file dialog
                           // is open. An empty path leaves the current git as it is.
                           if (guard && !path.isEmpty())
                               guard->useGit(path);
                       });
}

} // namespace brindlemoor::OnboardingCommands
