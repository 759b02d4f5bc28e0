#pragma once
// The hooks section of a repository window: a header bar with the inventory's counts, folder and
// hook managers; the filterable list of hooks in sections on the left; the selected hook's detail on
// the right with its actions, its script and the editor. The editor's draft is never dropped
// silently: choosing another hook, a reload that selects another, or leaving the section asks first.

#include "Workspaces/NewHookSheet.h"
#include "State/AppStateTypes.h"

#include "Safety/GitHookModel.h"
#include "Support/Confirmer.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QHBoxLayout;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace brindlemoor {

class AppState;
class ElidedLabel;
class SelectableLabel;
class HookListModel;
class Pill;
class HookScriptTextView;
class WorkspaceHeaderBar;

class HooksWorkspaceView final : public QWidget {
    Q_OBJECT
public:
    HooksWorkspaceView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~HooksWorkspaceView() override;

    [[nodiscard]] static Alert discardAlert(const QString &hookName);
    [[nodiscard]] static Alert deleteAlert(const GitHookEntry &hook, const std::optional<GitHooksSnapshot> &snapshot);
    [[nodiscard]] static Alert changedOnDiskAlert(const QString &hookName);
    // The first common client hook the inventory lacks, for a new hook.
    [[nodiscard]] static QString preselectedNewHookName(const std::optional<GitHooksSnapshot> &snapshot);

    [[nodiscard]] bool isEditing() const { return m_isEditing; }
    [[nodiscard]] const QString &draftContent() const { return m_draftContent; }
    [[nodiscard]] const QString &editBaseContent() const { return m_editBaseContent; }
    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] HookListModel *listModel() const { return m_model; }
    [[nodiscard]] QLineEdit *filterField() const { return m_filter; }
    [[nodiscard]] HookScriptTextView *preview() const { return m_preview; }
    [[nodiscard]] HookScriptTextView *editor() const { return m_editor; }
    // The sheet while it is open.
    [[nodiscard]] NewHookSheet *newHookSheet() const { return m_sheet; }
    // The header and list as shown: the texts of the visible pills, and the detail body's page.
    [[nodiscard]] QStringList headerPills() const;
    [[nodiscard]] QString detailPage() const;

    void openNewHookSheet();

signals:
    // Shown in the file manager: a file selected in its folder, or a folder with nothing selected.
    void revealFileRequested(const QString &path);
    void revealFolderRequested(const QString &path);
    // A hook or config file to change outside the program, in an editor, never run.
    void openInEditorRequested(const QString &path);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildHeader();
    QWidget *buildListPane();
    QWidget *buildDetailPane();
    QWidget *buildDetailHeader(QWidget *parent);
    QHBoxLayout *buildDetailActionRow(QWidget *header);
    QWidget *buildDetailBody(QWidget *parent);
    QWidget *buildPreviewPage(QWidget *parent);
    void connectDetailActions();
    void render();
    void renderHeader();
    void renderList();
    void renderDetail();
    void renderActions(const GitHookEntry &entry);

    void followSelection();
    void followShownSection();
    void rowActivated(int row);
    void requestSelect(const GitHookEntry &entry);
    void startEdit();
    void cancelEdit();
    void save();
    void saveFinished(const GitHookEntry &entry, const QString &draft, const HookSaveOutcome &outcome, bool overwrite);
    void confirmDelete(const GitHookEntry &entry);
    void copyPath();
    void reveal();
    void endEdit();
    [[nodiscard]] bool hasUnsavedDraft() const { return m_isEditing && m_draftContent != m_editBaseContent; }
    // Asks whether to drop the draft; `discard` or `keep` runs with the answer.
    void askDiscard(std::function<void()> discard, std::function<void()> keep);
    [[nodiscard]] std::optional<QString> selectedPath() const;
    [[nodiscard]] std::optional<QString> worktreeRoot() const;

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;

    // The view's own state.
    bool m_showSamples = false;
    bool m_isEditing = false;
    QString m_draftContent;
    QString m_editBaseContent;
    std::optional<QString> m_editingHookID;
    std::optional<GitHookEntry> m_editingHook;
    // What the last render saw, to react to changes only.
    std::optional<QString> m_seenSelectedPath;
    bool m_wasShown = false;
    const void *m_seenService = nullptr;
    bool m_asking = false;
    bool m_rendering = false;

    WorkspaceHeaderBar *m_header = nullptr;
    Pill *m_activePill = nullptr;
    Pill *m_inactivePill = nullptr;
    ElidedLabel *m_folderLabel = nullptr;
    Pill *m_originPill = nullptr;
    QHBoxLayout *m_frameworkPills = nullptr;
    QPushButton *m_revealButton = nullptr;

    QLineEdit *m_filter = nullptr;
    QToolButton *m_clearFilter = nullptr;
    QListView *m_list = nullptr;
    HookListModel *m_model = nullptr;

    QStackedWidget *m_detailStack = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_detail = nullptr;
    ElidedLabel *m_detailName = nullptr;
    Pill *m_statusPill = nullptr;
    Pill *m_lifecyclePill = nullptr;
    Pill *m_trackedPill = nullptr;
    QLabel *m_summary = nullptr;
    ElidedLabel *m_modified = nullptr;
    SelectableLabel *m_pathLabel = nullptr;
    QToolButton *m_copyPath = nullptr;
    ElidedLabel *m_symlinkTarget = nullptr;
    QPushButton *m_activateButton = nullptr;
    QPushButton *m_openEditorButton = nullptr;
    QPushButton *m_revealTextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_externalCaption = nullptr;
    QPushButton *m_toggleButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QToolButton *m_revealIcon = nullptr;
    QToolButton *m_deleteIcon = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_binaryText = nullptr;
    QWidget *m_truncationBar = nullptr;
    QWidget *m_truncationNotice = nullptr;
    HookScriptTextView *m_preview = nullptr;
    HookScriptTextView *m_editor = nullptr;

    QPointer<NewHookSheet> m_sheet;
};

} // namespace brindlemoor
