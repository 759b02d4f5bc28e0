// The window's commands that reach beyond its splits: the search field,
// the sheets that start a repository, feedback, the diagnostics export and the web-page opener.

#include "MainWindow/MainWindowController.h"

#include "Sheets/FeedbackSheet.h"
#include "Commands/SheetPresenter.h"
#include "MainWindow/WindowToolbar.h"
#include "Sheets/AddWorktreeSheet.h"
#include "Sheets/CloneRepositorySheet.h"
#include "Sheets/CreateRepositorySheet.h"
#include "State/WindowActions.h"
#include "MainWindow/WindowModes.h"
#include "State/AppState.h"
#include "State/Home/HomeState.h"
#include "State/Integrations/IntegrationsState.h"
#include "State/Session/SessionState.h"
#include "Support/EngineCall.h"

#include "Diagnostics/DiagnosticsBundle.h"
#include "Platform/BrindlemoorLog.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>
#include <QUrl>

namespace brindlemoor {

void MainWindowController::focusSearchAction()
{
    m_toolbar->searchField()->setFocus(Qt::ShortcutFocusReason);
    m_toolbar->searchField()->selectAll();
}

void MainWindowController::openRepositoryDialog()
{
    presentOpenRepositoryDialog(std::nullopt);
}

void MainWindowController::presentOpenRepositoryDialog(const std::optional<QString> &folderId)
{
    // The chooser may answer after this window is gone, so the answer goes through a guarded
    // pointer. An empty folder counts as no choice, and folderId travels with the answer so the
    // repository lands in the folder the command was asked from; std::nullopt names none.
    const QPointer<MainWindowController> self(this);
    auto chosen = [self, folderId](const QString &folder) {
        if (self && !folder.isEmpty())
            self->m_state->home().addLocalRepository(folder, folderId, true);
    };
    // A chooser set on the window replaces the dialog altogether and gets the same title and the
    // same answer function, so both ways end in addLocalRepository.
    if (m_folderChooser) {
        m_folderChooser(QStringLiteral("Add Git Repository"), std::move(chosen));
        return;
    }
    // Not tracked as the window's sheet: a sheet that is showing stays.
    auto *dialog = new QFileDialog(window(), QStringLiteral("Add Git Repository"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add Git Repository"));
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    // open() returns at once and the answer comes through fileSelected. Cancelling emits no such
    // signal, so nothing is added then.
    dialog->open();
}

// Wires a sheet's cancel to the presenter, which ends whatever sheet is active. Call it before
// presenting, once per sheet.
void MainWindowController::endSheetOnCancel(SheetDialog *sheet)
{
    const QPointer<MainWindowController> self(this);
    connect(sheet, &SheetDialog::cancelRequested, this, [self] {
        if (self)
            self->m_sheets->endActiveSheet();
    });
}

void MainWindowController::showCloneSheet()
{
    presentCloneSheet(QString(), std::nullopt);
}

void MainWindowController::presentCloneSheet(const QString &initialURL, const std::optional<QString> &folderId)
{
    // The preference is read each time the sheet is made, so a change in the settings counts from
    // the next clone on. Left empty, the folder "workspace" under the home directory is proposed;
    // a preference of /data/src is proposed as it stands.
    const QString preferred = m_state->preferences.get().defaultCloneDirectory;
    const QString destination = preferred.isEmpty() ? QDir::home().filePath(QStringLiteral("workspace")) : preferred;
    auto *sheet = new CloneRepositorySheet(initialURL, destination, window());
    endSheetOnCancel(sheet);
    connect(sheet, &CloneRepositorySheet::cloneRequested, this,
            [this, folderId](const QString &remoteURL, const QString &targetFolder) {
                // The sheet is ended before the clone starts, so the clone does not begin under a
                // sheet that is still active. The capture of this holds because the connection has
                // this as its context and goes away with it.
                m_sheets->endActiveSheet();
                m_state->home().cloneRepositoryInto(remoteURL, targetFolder, folderId);
            });
    m_sheets->present(sheet);
}

void MainWindowController::showCreateRepoSheet()
{
    presentCreateRepoSheet(std::nullopt);
}

void MainWindowController::presentCreateRepoSheet(const std::optional<QString> &folderId)
{
    auto *sheet = new CreateRepositorySheet(window());
    endSheetOnCancel(sheet);
    connect(sheet, &CreateRepositorySheet::createRequested, this,
            [this, folderId](const QString &folder, const QString &defaultBranch) {
                m_sheets->endActiveSheet();
                m_state->home().createNewRepository(folder, defaultBranch, folderId);
            });
    m_sheets->present(sheet);
}

void MainWindowController::showAddWorktreeSheet()
{
    // Without an open worktree there is nothing to add one to, so the command ends here and no
    // sheet appears.
    const std::optional<QString> root = openWorktreeRoot(*m_state);
    if (!root)
        return;
    auto *sheet = new AddWorktreeSheet(*root, window());
    endSheetOnCancel(sheet);
    connect(sheet, &AddWorktreeSheet::addRequested, this, [this](const QString &folder, const QString &branch, bool createBranch) {
        m_sheets->endActiveSheet();
        WindowActions::addWorktree(*m_state, folder, branch, createBranch);
    });
    m_sheets->present(sheet);
}

void MainWindowController::showFeedbackSheetAction()
{
    auto *sheet = new FeedbackSheet(makeDiagnosticsEnvironment(*m_state),
                                    m_feedbackRoads ? *m_feedbackRoads : FeedbackRoads::standard(), window());
    // The feedback sheet is not ended for an export: exportDiagnosticsAction finds it active and
    // asks for its save dialog to stand over it.
    connect(sheet, &FeedbackSheet::exportDiagnosticsRequested, this, [this] { exportDiagnosticsAction(); });
    connect(sheet, &FeedbackSheet::announcementRequested, this, [this](const QString &text) { announce(text); });
    m_sheets->present(sheet);
}

// Runs in three steps that each answer later: the save dialog gives a path, the recent log lines
// are read, then the bundle is built and written. The environment and the transcript are captured
// by value and handed from step to step, so they stay as they were when the command was given.
void MainWindowController::exportDiagnosticsAction()
{
    // Both taken now: later git runs do not enter this export.
    const DiagnosticsEnvironment environment = makeDiagnosticsEnvironment(*m_state);
    // A reference into the state, good only until the list changes; the vector made from it is
    // what the later steps keep.
    const QList<GitTranscriptEntry> &entries = m_state->transcriptEntries.get();
    const std::vector<GitTranscriptEntry> transcript(entries.begin(), entries.end());
    SaveRequest request;
    request.title = QStringLiteral("Export Diagnostics");
    request.message = QStringLiteral(
        "The file contains no repository names, paths, code or credentials. You can open it to check before sharing.");
    request.proposedName = DiagnosticsService::suggestedFileName(QDateTime::currentDateTime());
    request.nameFilter = QStringLiteral("JSON files (*.json)");
    // Noted here for a save chooser that replaces the dialog; chooseSaveFile looks for the active
    // sheet again before it uses one as a parent.
    request.overSheet = m_sheets->activeSheet() != nullptr;
    const QPointer<MainWindowController> self(this);
    chooseSaveFile(request, [self, environment, transcript](const QString &path) {
        if (!self)
            return;
        EngineCall::start(
            self, [](const CancellationToken &) { return DiagnosticsService::recentLogEntries(3600, 300); },
            [self, environment, transcript, path](const EngineOutcome<QList<DiagnosticsLogLine>> &logs) {
                // Log lines that could not be read become an empty list, so the export still goes
                // through with the environment and the transcript.
                const DiagnosticsBundle bundle = DiagnosticsService::makeBundle(
                    environment, transcript, logs.value.value_or(QList<DiagnosticsLogLine>()), 300,
                    QDateTime::currentDateTimeUtc());
                // QSaveFile writes to a temporary file and puts it in place on commit, so a
                // failure on the way leaves a file already at that path as it was. The three steps
                // are chained: a failed open skips the write, and a failed write skips the commit.
                QSaveFile file(path);
                const bool written = file.open(QIODevice::WriteOnly) &&
                                     file.write(DiagnosticsService::encode(bundle)) >= 0 && file.commit();
                // The file is written even when the window has gone meanwhile; what follows needs
                // the window and is left out.
                if (!self)
                    return;
                if (!written) {
                    self->m_state->lastError = QStringLiteral("Could not export diagnostics: ") + file.errorString();
                    // Rendered now rather than on the observer's next turn, so the message stands
                    // as soon as the outcome is known.
                    self->reloadStatusBarUI();
                    return;
                }
                BrindlemoorLog::ui().notice(QStringLiteral("Diagnostics exported (%1 commands)"),
                                            {LogValue::publicValue(QString::number(bundle.transcript.size()))});
                self->m_state->statusMessage = QStringLiteral("Diagnostics exported");
                self->reloadStatusBarUI();
                self->announce(QStringLiteral("Diagnostics exported"));
                // The file manager shows the file selected where it offers that; else its folder opens.
                QDBusMessage show = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                    QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
                // ShowItems takes URIs rather than plain paths, hence the conversion.
                show << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
                // The service counts as offered while some process owns its name on the session
                // bus. A file manager that is installed but not running therefore leads to the
                // folder being opened instead. The call itself is not waited for, and its reply is
                // not looked at.
                if (!QDBusConnection::sessionBus().isConnected() ||
                    !QDBusConnection::sessionBus().interface() ||
                    !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                        QStringLiteral("org.freedesktop.FileManager1")))
                    self->openURL(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
                else
                    QDBusConnection::sessionBus().asyncCall(show);
            });
    });
}

// Web pages and local folders both leave the window here, so an opener set on the window catches
// the export's folder as well.
void MainWindowController::openURL(const QUrl &url)
{
    if (m_urlOpener)
        m_urlOpener(url);
    else
        QDesktopServices::openUrl(url);
}

void MainWindowController::chooseSaveFile(const SaveRequest &request, std::function<void(const QString &path)> chosen)
{
    if (m_saveChooser) {
        m_saveChooser(request, std::move(chosen));
        return;
    }
    // Both must hold for the dialog to stand over the sheet: the request asks for it and a sheet
    // is active now. Otherwise the window is the parent.
    QWidget *over = request.overSheet && m_sheets->activeSheet() ? static_cast<QWidget *>(m_sheets->activeSheet())
                                                                  : window();
    auto *dialog = new QFileDialog(over, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(request.nameFilter);
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Save As:"));
    dialog->setToolTip(request.message);
    dialog->selectFile(request.proposedName);
    // Cancelling emits no fileSelected, so chosen is then never called; a caller must not count on
    // an answer.
    connect(dialog, &QFileDialog::fileSelected, this, [chosen = std::move(chosen)](const QString &path) {
        if (!path.isEmpty())
            chosen(path);
    });
    dialog->open();
}

} // namespace brindlemoor
