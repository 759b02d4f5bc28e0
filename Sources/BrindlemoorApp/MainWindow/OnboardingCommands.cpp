// The git set-up check: once at the end of launch, showing the sheet only when something needs
// fixing, and on request from the Help menu, always. A check that finds another sheet showing
// waits for it to close, so a broken git is never left unsaid.

#include "MainWindow/MainWindowController.h"

#include "Commands/SheetPresenter.h"
#include "Sheets/OnboardingSheet.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Onboarding/OnboardingModel.h"
#include "Theme/AccessibilityAnnouncer.h"

#include <QFileDialog>
#include <QPointer>

namespace brindlemoor {

namespace {

// What the sheet says first for a screen reader, from what the model knows now.
std::optional<QString> onboardingAnnouncement(const OnboardingModel &model)
{
    const std::optional<GitInstallationStatus> &status = model.gitStatus.get();
    if (status && status->issue)
        return QStringLiteral("Set up Brindlemoor. ") + status->issue->title();
    const std::optional<GitIdentityStatus> &identity = model.identity.get();
    if (identity && (!identity->hasName() || !GitIdentityStatus::isPlausibleEmail(identity->email)))
        return QStringLiteral("Set up Brindlemoor. Your Git name and email are missing.");
    return std::nullopt;
}

} // namespace

void MainWindowController::runLaunchOnboardingCheck()
{
    auto *model = new OnboardingModel(*m_state, this);
    const QPointer<MainWindowController> self(this);
    const QPointer<OnboardingModel> guard(model);
    model->refresh([self, guard] {
        if (!guard)
            return;
        if (!self || !guard->needsAttention()) {
            guard->deleteLater();
            return;
        }
        self->presentOnboardingWhenFree(guard);
    });
}

void MainWindowController::presentOnboardingWhenFree(OnboardingModel *model)
{
    QDialog *showing = m_sheets->activeSheet();
    if (!showing) {
        presentOnboarding(model);
        return;
    }
    // Another sheet came first (an open request's, say): ask again once it has gone.
    const QPointer<MainWindowController> self(this);
    const QPointer<OnboardingModel> guard(model);
    connect(showing, &QObject::destroyed, this, [self, guard] {
        if (self && guard)
            self->presentOnboardingWhenFree(guard);
    }, Qt::QueuedConnection);
}

void MainWindowController::presentOnboarding(OnboardingModel *model)
{
    auto *sheet = new OnboardingSheet(model, window());
    // The model lives as long as the sheet that shows it.
    model->setParent(sheet);
    const QPointer<MainWindowController> self(this);
    const QPointer<OnboardingModel> guard(model);
    connect(model, &OnboardingModel::announcementRequested, this,
            [self](const QString &text) {
                if (self)
                    self->announce(text);
            });
    connect(sheet, &OnboardingSheet::chooseGitRequested, this, [self, guard] {
        if (self && guard)
            self->chooseGitBinary(guard);
    });
    connect(sheet, &OnboardingSheet::addRepositoryRequested, this, [self] {
        if (!self)
            return;
        self->m_sheets->endActiveSheet();
        self->presentOpenRepositoryDialog(self->m_state->home().selectedFolderFilterId.get());
    });
    connect(sheet, &OnboardingSheet::cloneRepositoryRequested, this, [self] {
        if (!self)
            return;
        self->m_sheets->endActiveSheet();
        self->presentCloneSheet(QString(), std::nullopt);
    });
    connect(sheet, &OnboardingSheet::closeRequested, this, [self] {
        if (self)
            self->m_sheets->endActiveSheet();
    });
    m_sheets->present(sheet);
    if (const std::optional<QString> text = onboardingAnnouncement(*model))
        announce(*text);
}

void MainWindowController::showOnboardingAction()
{
    auto *model = new OnboardingModel(*m_state, this);
    presentOnboarding(model);
    model->refresh();
}

void MainWindowController::chooseGitBinary(OnboardingModel *model)
{
    const QPointer<OnboardingModel> guard(model);
    auto chosen = [guard](const QString &path) {
        if (guard && !path.isEmpty())
            guard->useGit(path);
    };
    const QString title = QStringLiteral("Choose Git");
    const QString startFolder = QStringLiteral("/usr/bin");
    if (m_fileChooser) {
        m_fileChooser(title, startFolder, std::move(chosen));
        return;
    }
    // Over the onboarding sheet when it shows, else over the window.
    QWidget *over = m_sheets->activeSheet() ? static_cast<QWidget *>(m_sheets->activeSheet()) : window();
    auto *dialog = new QFileDialog(over, title, startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Select a Git executable (for example /usr/local/bin/git)."));
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    dialog->open();
}

} // namespace brindlemoor
