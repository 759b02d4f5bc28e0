#pragma once
// The conversation of one pull request: its description, the latest verdict of each reviewer with
// the review texts, the comments, and a composer that comments, approves or requests changes
// through the window's pull-request state. It loads nothing itself; it says when something was
// posted, and its pane loads again.

#include "Hosting/PullRequestRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace brindlemoor {

class BusyIndicator;
class PullRequestsState;

class PullRequestConversationView final : public QWidget {
    Q_OBJECT
public:
    PullRequestConversationView(PullRequestsState &state, const PullRequestItem &pr, HostingProviderKind provider,
                                QWidget *parent = nullptr);

    // Shows the detail where the user had scrolled to; after a post, the card it made comes into view.
    // The same detail again changes nothing.
    void setDetail(const std::optional<PullRequestDetail> &detail);

    // The reviews that give each author's standing: the last one of each author that is not a
    // comment or pending, ordered by author (by code points).
    [[nodiscard]] static QList<PullRequestReview> latestVerdicts(const QList<PullRequestReview> &reviews);
    // "3 review comments, no approvals yet."
    [[nodiscard]] static QString reviewCountLine(qsizetype count);

    // --- What the user touches, for the tests. ---
    [[nodiscard]] QPlainTextEdit *editor() const { return m_editor; }
    [[nodiscard]] QPushButton *commentButton() const { return m_comment; }
    [[nodiscard]] QPushButton *approveButton() const { return m_approve; }
    // Absent where the provider has no request for changes.
    [[nodiscard]] QPushButton *requestChangesButton() const { return m_requestChanges; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] bool isPosting() const { return m_isPosting; }
    [[nodiscard]] const std::optional<QString> &postError() const { return m_postError; }

signals:
    // A comment or review was accepted.
    void posted();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildContent();
    // The ids of the cards a detail shows: its comments and the reviews with text.
    [[nodiscard]] static QSet<QString> cardIds(const std::optional<PullRequestDetail> &detail);
    QWidget *descriptionCard(const QString &body);
    QWidget *reviewsSummary(const QList<PullRequestReview> &reviews);
    void post();
    void submit(PullRequestReviewEvent event);
    void run(const std::function<void(std::function<void(const std::optional<QString> &error)>)> &operation);
    void renderComposer();
    [[nodiscard]] QString trimmedDraft() const;

    PullRequestsState &m_state;
    PullRequestItem m_pr;
    HostingProviderKind m_provider;
    std::optional<PullRequestDetail> m_detail;
    bool m_isPosting = false;
    // Set by a post that went through, until the detail that follows it is shown.
    bool m_revealPosted = false;
    std::optional<QString> m_postError;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_error = nullptr;
    BusyIndicator *m_busy = nullptr;
    QPushButton *m_requestChanges = nullptr;
    QPushButton *m_approve = nullptr;
    QPushButton *m_comment = nullptr;
};

} // namespace brindlemoor
