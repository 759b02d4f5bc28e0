#pragma once
// The CI result of a pull request's head commit: the aggregate with the number of checks in each
// state, then one row per check with its state, name, one line of detail and a link to its page.
// Read-only; the pane hands it the summary of each load.

#include "Hosting/CIStatus.h"

#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace brindlemoor {

class PullRequestPlaceholder;

class PullRequestChecksView final : public QWidget {
    Q_OBJECT
public:
    explicit PullRequestChecksView(QWidget *parent = nullptr);

    void setSummary(const std::optional<CIStatusSummary> &summary);
    [[nodiscard]] const std::optional<CIStatusSummary> &summary() const { return m_summary; }

    // "Checks passed", "Checks failed", "Checks running", "Checks neutral or skipped", or nothing.
    [[nodiscard]] static QString aggregateLabel(std::optional<CICheckState> aggregate);
    // "3 success · 1 pending": the states that have checks, in the order of the states.
    [[nodiscard]] static QString countsLine(const CIStatusSummary &summary);

    [[nodiscard]] PullRequestPlaceholder *placeholder() const { return m_placeholder; }
    [[nodiscard]] QWidget *checksContent() const { return m_content; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();

    std::optional<CIStatusSummary> m_summary;
    PullRequestPlaceholder *m_placeholder;
    QWidget *m_page;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_pageLayout;
    QStackedLayout *m_stack;
};

} // namespace brindlemoor
