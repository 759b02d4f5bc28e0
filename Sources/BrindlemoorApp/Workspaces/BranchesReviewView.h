#pragma once
// The branches review workspace: the local branches under one of five filters, each with its
// badges, last commit date and upstream, and the archive, unarchive and delete buttons for every
// branch but the current one. The filter lives as long as the view, one per window.

#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QStackedWidget;

namespace brindlemoor {

class AppState;
class Confirmer;
class StateObserver;
class WorkspaceRowList;
struct BranchInfo;

class BranchesReviewView final : public QWidget {
    Q_OBJECT
public:
    enum class BranchFilter { cleanup, merged, stale, archived, all };
    static constexpr std::array<BranchFilter, 5> allFilters{BranchFilter::cleanup, BranchFilter::merged,
                                                            BranchFilter::stale, BranchFilter::archived,
                                                            BranchFilter::all};
    // Also the filter's title.
    [[nodiscard]] static QString rawValue(BranchFilter filter);
    [[nodiscard]] static std::optional<BranchFilter> filterFromRawValue(const QString &raw);
    // The local branches the filter keeps, in the given order.
    [[nodiscard]] static QList<BranchInfo> visibleBranches(const QList<BranchInfo> &branches, BranchFilter filter);

    BranchesReviewView(AppState &state, std::shared_ptr<Confirmer> confirmer, QWidget *parent = nullptr);
    ~BranchesReviewView() override;

    [[nodiscard]] BranchFilter filter() const { return m_filter; }
    void setFilter(BranchFilter filter);
    // The buttons of a row; the delete one asks first for an unmerged branch.
    void deleteBranch(const BranchInfo &branch);
    void toggleArchived(const BranchInfo &branch);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    [[nodiscard]] QWidget *makeRow(const BranchInfo &branch, QWidget *parent);

    AppState &m_state;
    std::shared_ptr<Confirmer> m_confirmer;
    BranchFilter m_filter = BranchFilter::cleanup;
    QButtonGroup *m_segments;
    QStackedWidget *m_content;
    WorkspaceRowList *m_list;
    QLabel *m_emptyText;
    StateObserver *m_observer;
};

} // namespace brindlemoor
