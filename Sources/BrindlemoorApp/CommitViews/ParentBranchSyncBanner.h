#pragma once
// The banner above the history that says the checked-out branch is behind its parent branch, with
// the forecast of a conflict, and offers to merge the parent in or to rebase onto it. It can be
// dismissed for the branch it names.

#include "State/Session/SessionState.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace brindlemoor {

class AppState;
class Confirmer;
class ElidedLabel;
class StateObserver;
struct ViewColors;

namespace ParentBranchSync {

enum class Tint { accent, conflicts, clean };

// What the banner shows: nothing without a check result, or when the user dismissed its branch.
[[nodiscard]] std::optional<ParentBranchSyncInfo> activeInfo(const std::optional<ParentBranchSyncInfo> &sync,
                                                             const std::optional<QString> &dismissedBranch);
[[nodiscard]] Tint tint(const ParentBranchSyncInfo &info);
[[nodiscard]] QString message(const ParentBranchSyncInfo &info);
[[nodiscard]] QString forecast(const ParentBranchSyncInfo &info);
[[nodiscard]] QString mergeTitle(const ParentBranchSyncInfo &info);
[[nodiscard]] QString rebaseTitle(const ParentBranchSyncInfo &info);

} // namespace ParentBranchSync

class ParentBranchSyncBanner final : public QWidget {
    Q_OBJECT
public:
    // `confirmer` asks before a rebase rewrites pushed commits.
    ParentBranchSyncBanner(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<ParentBranchSyncInfo> &shownInfo() const { return m_shown; }
    [[nodiscard]] QMenu *updateMenu() const { return m_menu; }
    void dismiss();
    void mergeParent();
    void rebaseOntoParent();

signals:
    // Whenever the banner starts or stops showing after it was made; the host sizes its place from
    // it, and reads shownInfo() once at the start.
    void visibilityChanged(bool visible);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    [[nodiscard]] QColor tintColor(const ViewColors &colors) const;

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    StateObserver *m_observer = nullptr;
    std::optional<ParentBranchSyncInfo> m_shown;
    QWidget *m_content = nullptr;

    QLabel *m_icon = nullptr;
    QToolButton *m_dismiss = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_forecastIcon = nullptr;
    ElidedLabel *m_forecast = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace brindlemoor
