#pragma once
// The banner above the history that says the checked-out branch is behind its parent branch, with
// the forecast of a conflict, and offers to merge the parent in or to rebase onto it. It can be
// dismissed for the branch it names.

#include "State/Session/SessionState.h"

#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QMenu;

namespace brindlemoor {

class AppState;
class Confirmer;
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
    ~ParentBranchSyncBanner() override;

    [[nodiscard]] const std::optional<ParentBranchSyncInfo> &shownInfo() const { return m_shown; }
    [[nodiscard]] QMenu *updateMenu() const;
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
    // The card's symbol, Dismiss and the message.
    struct Card;
    // The forecast with its symbol, and the menu of Update Branch….
    struct ForecastRow;

    [[nodiscard]] QHBoxLayout *buildTitleRow();
    [[nodiscard]] QHBoxLayout *buildForecastRow();
    void render();
    [[nodiscard]] QColor tintColor(const ViewColors &colors) const;

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    StateObserver *m_observer = nullptr;
    std::optional<ParentBranchSyncInfo> m_shown;
    std::unique_ptr<Card> m_card;
    std::unique_ptr<ForecastRow> m_forecastRow;
};

} // namespace brindlemoor
