#pragma once
// The banner over the history and over the working copy while a merge, rebase, cherry-pick, revert
// or patch application is stopped: what is in progress, how many files are in conflict, and the ways
// out (the conflict resolver of a conflicted file, abort, skip where the operation has a commit to
// skip, continue once no conflict is left). It reads the state's status alone and hands every
// request back to the window.

#include "Git/RepositoryOperationState.h"
#include "Git/GitStatusParser.h"
#include "Support/Confirmer.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QPushButton;

namespace brindlemoor {

class AppState;

class OperationBanner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownHeight = 66;

    explicit OperationBanner(AppState &state, QWidget *parent = nullptr);
    ~OperationBanner() override;

    // A banner of a screen's column: shown only while an operation is stopped, its buttons running the
    // state's commands (abort and skip after their questions).
    [[nodiscard]] static OperationBanner *makeHosted(AppState &state, std::shared_ptr<Confirmer> confirmer,
                                                     QWidget *parent);

    // "2 conflicted files — resolve, then Continue." and, with a commit being applied, "Applying <8>.".
    [[nodiscard]] static QString detailText(const RepositoryOperationState &operation, qsizetype conflicts);

    [[nodiscard]] const std::optional<RepositoryOperationState> &shownOperation() const { return m_shown; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString shownDetailText() const;
    [[nodiscard]] QPushButton *continueButton() const;
    // "Resolve…": the one conflicted file, or a menu of all of them in status order.
    [[nodiscard]] QPushButton *resolveButton() const;
    [[nodiscard]] QPushButton *skipButton() const;
    [[nodiscard]] QPushButton *abortButton() const;

signals:
    // Whether it has something to show, after every change of the operation (not a toggle).
    void visibilityChanged(bool visible);
    void resolveConflictRequested(const QString &path);
    void continueRequested();
    void skipRequested();
    void abortRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The icon and title above, the detail below.
    struct Texts;
    // "Resolve…" with its menu of conflicted files, Abort, Skip and Continue.
    struct WaysOut;

    [[nodiscard]] QHBoxLayout *buildTitleRow();
    [[nodiscard]] QHBoxLayout *buildDetailRow();
    void render();
    void renderResolveControl(const QList<WorkingTreeEntry> &conflicted);
    [[nodiscard]] QColor tint() const;

    AppState &m_state;
    std::optional<RepositoryOperationState> m_shown;
    bool m_hasConflicts = false;
    std::unique_ptr<Texts> m_texts;
    std::unique_ptr<WaysOut> m_waysOut;
};

} // namespace brindlemoor
