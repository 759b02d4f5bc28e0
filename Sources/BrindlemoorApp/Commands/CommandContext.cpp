/*
 * Supplies commands with the window's questions, sheets, choosers and openers. A chooser or opener
 * that has been replaced takes the whole request; otherwise a Qt dialog, the desktop or the
 * session handles it. The confirmer, the sheet presenter and the settings window are made on first
 * use and then reused. Dialogs and questions return at once and answer through callbacks, which
 * are tied to the window's widget so that they do not run after it has gone.
 */
#include "Commands/CommandContext.h"

#include "Settings/SettingsWindow.h"
#include "Sheets/SheetDialog.h"
#include "State/AppState.h"
#include "State/Session/SessionState.h"
#include "Support/Confirmer.h"
#include "Theme/AccessibilityAnnouncer.h"
#include "Theme/AlertDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace brindlemoor {

namespace {

// Alerts as message boxes window-modal on the window; the answer arrives when the box closes.
class WindowMessageBoxes final : public Confirmer {
public:
    explicit WindowMessageBoxes(QWidget *window) : m_window(window) {}

    void present(const Alert &alert, std::function<void(int button)> answered) override
    {
        // Without a window left, the box is presented with no parent.
        presentAlertBox(alert, m_window ? m_window->window() : nullptr, std::move(answered));
    }

private:
    // A weak pointer, because the confirmer is shared and a holder may keep it longer than the
    // widget lives.
    QPointer<QWidget> m_window;
};

} // namespace

Alert warningQuestion(QString message, QString informativeText, QString acting)
{
    // Puts the acting button at index 0, which is the index askFirst() and the branch rename test
    // for.
    Alert alert = proceedOrCancel(std::move(acting), ReturnKey::proceeds);
    alert.message = std::move(message);
    alert.informativeText = std::move(informativeText);
    return alert;
}

CommandContext::CommandContext(AppState &appState, CommandWindow &commandWindow) : state(appState), window(commandWindow) {}

CommandContext::~CommandContext() = default;

Confirmer &CommandContext::confirmer()
{
    return *sharedConfirmer();
}

const std::shared_ptr<Confirmer> &CommandContext::sharedConfirmer()
{
    // Setting a null confirmer brings the message boxes back on the next call. The result refers
    // to the member itself, so whoever needs the same confirmer across a later setConfirmer() must
    // copy the pointer.
    if (!m_confirmer)
        m_confirmer = std::make_shared<WindowMessageBoxes>(&window.widget());
    return m_confirmer;
}

SheetPresenter &CommandContext::sheets() const
{
    // Can create the presenter although the method is const, hence the mutable member. The weak
    // pointer turns null if the presenter is deleted, and the next call makes a new one.
    if (!m_sheets)
        m_sheets = new SheetPresenter(&window.widget());
    return *m_sheets;
}

SettingsWindow &CommandContext::settingsWindow()
{
    // Parented to the top-level window, and made anew if the earlier one has been deleted.
    if (!m_settingsWindow)
        m_settingsWindow = new SettingsWindow(state, window.widget().window());
    return *m_settingsWindow;
}

void CommandContext::showSettings(std::optional<SettingsTab> tab)
{
    if (tab)
        settingsWindow().showAt(*tab);
    else
        settingsWindow().showAt();
}

void CommandContext::chooseSaveFile(const SaveRequest &request, std::function<void(const QString &path)> chosen)
{
    if (m_saveChooser) {
        m_saveChooser(request, std::move(chosen));
        return;
    }
    // The request for a place over the sheet counts only while a sheet is active; with none, the
    // dialog falls back to the top-level window.
    QWidget *over = request.overSheet && sheets().activeSheet() ? static_cast<QWidget *>(sheets().activeSheet())
                                                                 : window.widget().window();
    auto *dialog = new QFileDialog(over, request.title);
    // Nothing here keeps the dialog, so it has to delete itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(request.nameFilter);
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Save As:"));
    dialog->setToolTip(request.message);
    dialog->selectFile(request.proposedName);
    QObject::connect(dialog, &QFileDialog::fileSelected, &window.widget(),
                     [chosen = std::move(chosen)](const QString &path) {
                         // An empty path is dropped, so the callback is not run without a file to
                         // write to.
                         if (!path.isEmpty())
                             chosen(path);
                     });
    // Returns at once, unlike exec(); the path comes later through fileSelected, which a cancelled
    // dialog does not emit.
    dialog->open();
}

void CommandContext::chooseFolder(const QString &prompt, std::function<void(const QString &folder)> chosen)
{
    if (m_folderChooser) {
        m_folderChooser(prompt, std::move(chosen));
        return;
    }
    // Not tracked as the window's sheet: a sheet that is showing stays.
    auto *dialog = new QFileDialog(window.widget().window(), prompt);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    // Qt honours this option only in Directory mode, so the file mode set above has to stay with
    // it.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The prompt is both the dialog's title and the text of its accept button, so it should read
    // well as an action.
    dialog->setLabelText(QFileDialog::Accept, prompt);
    QObject::connect(dialog, &QFileDialog::fileSelected, &window.widget(), std::move(chosen));
    dialog->open();
}

void CommandContext::chooseFile(const QString &title, const QString &startFolder, const QString &detail,
                                std::function<void(const QString &path)> chosen)
{
    // A replacement is not given the detail text, which serves only as the label of the dialog's
    // file name field.
    if (m_fileChooser) {
        m_fileChooser(title, startFolder, std::move(chosen));
        return;
    }
    // Over the sheet that shows, else over the window.
    QWidget *over = sheets().activeSheet() ? static_cast<QWidget *>(sheets().activeSheet()) : window.widget().window();
    auto *dialog = new QFileDialog(over, title, startFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::FileName, detail);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, &window.widget(), std::move(chosen));
    dialog->open();
}

void CommandContext::openURL(const QUrl &url)
{
    if (m_urlOpener)
        m_urlOpener(url);
    else
        QDesktopServices::openUrl(url);
}

void CommandContext::openRepository(const QString &folder)
{
    if (m_repositoryOpener)
        m_repositoryOpener(folder);
    else
        state.session().openRepository(folder, true);
}

void CommandContext::announce(const QString &text)
{
    // Each call reports a command that just ended, so the same text twice is two outcomes.
    AccessibilityAnnouncer::announce(text, AnnouncementPriority::high, &window.widget());
}

bool CommandContext::showsOpenRepository() const
{
    // The mode and the service are separate values in the state, so neither stands for the other
    // and both are tested.
    return state.appMode.get() == AppViewMode::repositoryWorkspace && state.session().activeService.get();
}

void CommandContext::endSheetOnCancel(SheetDialog *sheet)
{
    // Kept out of the header because naming the signal needs the full SheetDialog type, which is
    // only declared there.
    endSheetOn(sheet, &SheetDialog::cancelRequested);
}

void CommandContext::askFirst(const Alert &alert, std::function<void(CommandContext &context)> confirmed)
{
    // The handle and the callback are stored in the closure, since this call has ended when the
    // answer comes. Button 0 on a living window runs the callback; Cancel, as button 1, or a
    // window that has gone ends it silently.
    confirmer().present(alert, [context = handle(), confirmed = std::move(confirmed)](int button) {
        if (CommandContext *open = context.get(); open && button == 0)
            confirmed(*open);
    });
}

} // namespace brindlemoor
