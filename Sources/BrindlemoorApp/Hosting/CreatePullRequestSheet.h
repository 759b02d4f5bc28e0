#pragma once
// Opens a new pull request on the repository's hosting remote: a local branch as source, one of the
// remote's branches as target, a title (proposed from the branch), a Markdown description and the
// draft flag, with the source published first when the remote lacks it. It says why the input is not
// valid yet, keeps a failure on screen, and reports the created pull request; closing the sheet
// cancels a creation under way. The window ends the sheet on `cancelRequested` and on `created`.

#include "Sheets/SheetDialog.h"

#include "Hosting/PullRequestRecords.h"

#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;

namespace brindlemoor {

class AppState;
class BusyIndicator;
class ElidedLabel;

class CreatePullRequestSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;

    explicit CreatePullRequestSheet(AppState &state, QWidget *parent = nullptr);

    // The title proposed for a branch: its last "/" piece, words apart, the first letter upper-case.
    [[nodiscard]] static QString suggestedTitle(const QString &branch);

    // The branch HEAD is on (else the first local branch) into the first other target, titled after it.
    void applyDefaults();
    // Starts the creation; nothing while one runs or while the input is not valid.
    void create();

    // The local branches that are not archived, in the order a file browser sorts names.
    [[nodiscard]] QStringList localBranches() const;
    [[nodiscard]] CreatePullRequestDraft draft() const;
    // The source is set and the remote has no branch of its name.
    [[nodiscard]] bool needsPublish() const;
    [[nodiscard]] const QString &source() const { return m_source; }
    [[nodiscard]] const QString &target() const { return m_target; }
    [[nodiscard]] bool isCreating() const { return m_isCreating; }
    [[nodiscard]] const std::optional<QString> &errorText() const { return m_errorText; }

    [[nodiscard]] ElidedLabel *remoteCaption() const { return m_caption; }
    [[nodiscard]] QComboBox *sourcePicker() const { return m_branches.sourcePicker; }
    [[nodiscard]] QComboBox *targetPicker() const { return m_branches.targetPicker; }
    [[nodiscard]] QLineEdit *titleField() const { return m_branches.title; }
    [[nodiscard]] QPlainTextEdit *descriptionEditor() const { return m_body; }
    [[nodiscard]] QCheckBox *draftBox() const { return m_draft; }
    [[nodiscard]] QCheckBox *publishBox() const { return m_publish; }
    [[nodiscard]] QLabel *publishWarningLine() const { return m_publishWarning; }
    [[nodiscard]] QLabel *validationLine() const { return m_validation; }
    [[nodiscard]] QLabel *errorLine() const { return m_error; }
    [[nodiscard]] BusyIndicator *busyIndicator() const { return m_busy; }

signals:
    void created(const PullRequestItem &pullRequest);

protected:
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] QLayout *buildBranchesAndTitle();
    [[nodiscard]] QLayout *buildDescription();
    void addOptionsAndNotes();
    [[nodiscard]] QString remoteName() const;
    void landed(const std::optional<PullRequestItem> &pullRequest, const std::optional<QString> &error);
    void render();

    AppState &m_state;
    QString m_source;
    QString m_target;
    bool m_isCreating = false;
    std::optional<QString> m_errorText;

    ElidedLabel *m_caption = nullptr;
    // The form's first rows: the branches it merges and the pull request's title.
    struct BranchesAndTitle {
        QComboBox *sourcePicker = nullptr;
        QComboBox *targetPicker = nullptr;
        QLineEdit *title = nullptr;
    };
    BranchesAndTitle m_branches;
    QPlainTextEdit *m_body = nullptr;
    QCheckBox *m_draft = nullptr;
    QCheckBox *m_publish = nullptr;
    QLabel *m_publishWarning = nullptr;
    QLabel *m_validation = nullptr;
    QLabel *m_error = nullptr;
    BusyIndicator *m_busy = nullptr;
};

} // namespace brindlemoor
