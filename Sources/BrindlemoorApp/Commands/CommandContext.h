#pragma once
// What a command may use of its window: the state, the window's questions and sheets, the file and
// folder choosers, the web-page and repository openers, the settings window and its announcements,
// and, for what only the window itself can do (its layout and panes), the window behind one small
// interface.

#include "Commands/CommandId.h"
#include "Commands/SheetPresenter.h"
#include "Settings/SettingsTab.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QUrl;

namespace brindlemoor {

class AppState;
class CommitDiffPane;
class Confirmer;
struct Alert;
struct DiagnosticsEnvironment;
struct FeedbackRoads;
class SettingsWindow;
class SheetDialog;
class SheetPresenter;

// The part of a command that the window carries out with its own layout and panes.
class CommandWindow {
public:
    virtual void perform(CommandId id, const CommandPayload &payload) = 0;
    [[nodiscard]] virtual bool isWorkspaceSidebarCollapsed() const = 0;
    // The widget the window's sheets and dialogs lie over.
    [[nodiscard]] virtual QWidget &widget() = 0;
    // Shows a section now; outside a repository the status line says why it cannot.
    virtual void selectSection(const WorkspaceSection &section) = 0;
    // Draws the status line now, for an outcome the person waits to read.
    virtual void showStatusNow() = 0;
    // A diff pane as the window's screens show commits.
    [[nodiscard]] virtual CommitDiffPane *makeCommitDiffPane() = 0;
    // The facts feedback and diagnostics carry, gathered now.
    [[nodiscard]] virtual DiagnosticsEnvironment diagnosticsEnvironment() const = 0;

protected:
    ~CommandWindow() = default;
};

// What the window asks for when it saves a file.
struct SaveRequest {
    QString title;
    QString message;
    QString proposedName;
    QString nameFilter;
    // The dialog lies over this window's open sheet rather than the window itself.
    bool overSheet = false;
};

// A warning that asks before a command acts: the acting button first and the default, Cancel beside it.
[[nodiscard]] Alert warningQuestion(QString message, QString informativeText, QString acting);

class CommandContext {
public:
    CommandContext(AppState &state, CommandWindow &window);
    ~CommandContext();
    CommandContext(const CommandContext &) = delete;
    CommandContext &operator=(const CommandContext &) = delete;

    AppState &state;
    CommandWindow &window;

    // How the window asks for a file to save to, a folder or an existing file, and opens web pages
    // and repositories: dialogs, the browser and this window's state unless replaced. `chosen`
    // receives the path, and is not called when the person cancels.
    using SaveChooser = std::function<void(const SaveRequest &request, std::function<void(const QString &path)> chosen)>;
    using FolderChooser = std::function<void(const QString &prompt, std::function<void(const QString &folder)> chosen)>;
    using FileChooser = std::function<void(const QString &title, const QString &startFolder,
                                           std::function<void(const QString &path)> chosen)>;
    void setSaveChooser(SaveChooser chooser) { m_saveChooser = std::move(chooser); }
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setURLOpener(std::function<void(const QUrl &url)> opener) { m_urlOpener = std::move(opener); }
    void setRepositoryOpener(std::function<void(const QString &folder)> opener) { m_repositoryOpener = std::move(opener); }
    // Where feedback goes; the standard roads unless replaced.
    void setFeedbackRoads(std::shared_ptr<FeedbackRoads> roads) { m_feedbackRoads = std::move(roads); }
    [[nodiscard]] const std::shared_ptr<FeedbackRoads> &feedbackRoads() const { return m_feedbackRoads; }

    // The window's alerts: window-modal message boxes unless replaced.
    void setConfirmer(std::shared_ptr<Confirmer> confirmer) { m_confirmer = std::move(confirmer); }
    [[nodiscard]] Confirmer &confirmer();
    [[nodiscard]] const std::shared_ptr<Confirmer> &sharedConfirmer();
    [[nodiscard]] SheetPresenter &sheets() const;
    // The window's settings window, made on first use and kept while the window lives.
    [[nodiscard]] SettingsWindow &settingsWindow();
    void showSettings(std::optional<SettingsTab> tab = std::nullopt);

    void chooseSaveFile(const SaveRequest &request, std::function<void(const QString &path)> chosen);
    void chooseFolder(const QString &prompt, std::function<void(const QString &folder)> chosen);
    // `detail` says in the dialog what file to choose.
    void chooseFile(const QString &title, const QString &startFolder, const QString &detail,
                    std::function<void(const QString &path)> chosen);
    void openURL(const QUrl &url);
    void openRepository(const QString &folder);
    // Speaks the outcome of a command; a repeated command is spoken again.
    void announce(const QString &text);

    // Whether the window shows a repository that is open.
    [[nodiscard]] bool showsOpenRepository() const;
    // The sheet's `signal` (its Escape and Cancel, or its close) ends the window's sheet: a sheet
    // never closes itself.
    template <typename Sheet, typename Signal>
    void endSheetOn(Sheet *sheet, Signal signal)
    {
        QObject::connect(sheet, signal, &window.widget(), [this] { sheets().endActiveSheet(); });
    }
    void endSheetOnCancel(SheetDialog *sheet);
    // Asks the question; `confirmed` runs on the acting (first) answer only, while the window is there.
    void askFirst(const Alert &alert, std::function<void(CommandContext &context)> confirmed);

    // A hold on the context from a callback that may run after its window has gone: null then.
    class Handle {
    public:
        explicit Handle(CommandContext &context) : m_window(&context.window.widget()), m_context(&context) {}
        [[nodiscard]] CommandContext *get() const { return m_window ? m_context : nullptr; }

    private:
        QPointer<QWidget> m_window;
        CommandContext *m_context;
    };
    [[nodiscard]] Handle handle() { return Handle(*this); }

private:
    SaveChooser m_saveChooser;
    FolderChooser m_folderChooser;
    FileChooser m_fileChooser;
    std::function<void(const QUrl &url)> m_urlOpener;
    std::function<void(const QString &folder)> m_repositoryOpener;
    std::shared_ptr<FeedbackRoads> m_feedbackRoads;
    std::shared_ptr<Confirmer> m_confirmer;
    mutable QPointer<SheetPresenter> m_sheets;
    QPointer<SettingsWindow> m_settingsWindow;
};

} // namespace brindlemoor
