#pragma once
// The selected pull request in full: a header with its title, number, state, CI badge, branches,
// change statistics and the checkout, browser and merge actions, a switcher over the conversation,
// files and checks tabs, and the chosen tab. It loads the detail and the checks when it is made and
// again after a post or a merge; a newer load, or the pane going away, cancels the older one.

#include "Hosting/CIStatus.h"
#include "Hosting/PullRequestRecords.h"
#include "Hosting/PullRequestVocabulary.h"
#include "Support/TaskHandle.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace brindlemoor {

class AppState;
class BusyIndicator;
class CIStateBadge;
class ElidedLabel;
class Pill;
class PullRequestChecksView;
class PullRequestConversationView;
class PullRequestFilesView;
class PullRequestPlaceholder;
class SegmentButton;
class SelectableLabel;
class StateObserver;
struct ViewColors;

class PullRequestDetailPane final : public QWidget {
    Q_OBJECT
public:
    PullRequestDetailPane(AppState &state, const PullRequestItem &pr, QWidget *parent = nullptr);
    ~PullRequestDetailPane() override;

    [[nodiscard]] const PullRequestItem &pullRequest() const { return m_pr; }
    // Loads the detail and the checks together; the detail is applied first, then the checks.
    void reload();
    [[nodiscard]] QString tabTitle(PullRequestDetailTab tab) const;
    void setTab(PullRequestDetailTab tab);
    [[nodiscard]] PullRequestDetailTab tab() const { return m_tab; }

    // The pill's text and colour for a state: "DRAFT" in the secondary colour, else the state in
    // capitals, green while open, red once closed, purple once merged.
    struct StatePill {
        QString text;
        QColor tint;
    };
    [[nodiscard]] static StatePill statePill(const QString &state, bool isDraft, const ViewColors &colors);
    // Merging is offered for "open" and "opened", in any letter case.
    [[nodiscard]] static bool isMergeable(const QString &state);

    // --- What the user sees and touches, for the tests. ---
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<PullRequestDetail> &detail() const { return m_detail; }
    [[nodiscard]] const std::optional<QString> &loadError() const { return m_loadError; }
    [[nodiscard]] std::optional<CIStatusSummary> effectiveChecks() const;
    [[nodiscard]] Pill *pill() const { return m_pill; }
    [[nodiscard]] CIStateBadge *badge() const { return m_badge; }
    [[nodiscard]] ElidedLabel *statistics() const { return m_statistics; }
    [[nodiscard]] QPushButton *checkoutButton() const { return m_checkout; }
    // Absent for a link that is not a web address.
    [[nodiscard]] QPushButton *browserButton() const { return m_browser; }
    [[nodiscard]] QPushButton *mergeButton() const { return m_merge; }
    [[nodiscard]] SegmentButton *tabButton(PullRequestDetailTab tab) const;
    [[nodiscard]] PullRequestPlaceholder *failurePlaceholder() const { return m_failure; }
    [[nodiscard]] PullRequestConversationView *conversation() const { return m_conversation; }
    [[nodiscard]] PullRequestFilesView *files() const { return m_files; }
    [[nodiscard]] PullRequestChecksView *checks() const { return m_checksView; }
    // The page the content area shows: the busy indicator, the failure, or the tabs.
    [[nodiscard]] QWidget *shownContent() const;

signals:
    // "Merge…" was chosen; the window presents the merge sheet and calls mergeFinished() after it.
    void mergeRequested(const PullRequestItem &pr);

public slots:
    // The merge sheet closed; a merge that happened loads the pull request again.
    void mergeFinished(bool merged);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void render();
    [[nodiscard]] HostingProviderKind effectiveProvider() const;

    AppState &m_state;
    PullRequestItem m_pr;
    PullRequestDetailTab m_tab = PullRequestDetailTab::conversation;
    std::optional<PullRequestDetail> m_detail;
    std::optional<CIStatusSummary> m_checks;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    TaskHandle m_load;
    quint64 m_loadNumber = 0;

    SelectableLabel *m_title = nullptr;
    QLabel *m_number = nullptr;
    BusyIndicator *m_busy = nullptr;
    Pill *m_pill = nullptr;
    CIStateBadge *m_badge = nullptr;
    ElidedLabel *m_wants = nullptr;
    ElidedLabel *m_source = nullptr;
    QLabel *m_into = nullptr;
    ElidedLabel *m_target = nullptr;
    ElidedLabel *m_statistics = nullptr;
    QPushButton *m_checkout = nullptr;
    QPushButton *m_browser = nullptr;
    QPushButton *m_merge = nullptr;
    QList<SegmentButton *> m_tabButtons;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loadingPage = nullptr;
    PullRequestPlaceholder *m_failure = nullptr;
    QStackedWidget *m_tabs = nullptr;
    PullRequestConversationView *m_conversation = nullptr;
    PullRequestFilesView *m_files = nullptr;
    PullRequestChecksView *m_checksView = nullptr;
};

} // namespace brindlemoor
