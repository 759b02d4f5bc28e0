#pragma once
// Merges one pull request on its hosting provider: names it and its branches, warns about what the
// provider reports (a draft, conflicts, failing or running checks) without ever refusing, and offers
// the provider's merge methods and the commit title. Closing the sheet cancels a merge request still
// under way; the window ends the sheet on `cancelRequested` and on `merged`.

#include "Sheets/SheetDialog.h"

#include "Hosting/CIStatus.h"
#include "Hosting/PullRequestRecords.h"

#include <QList>

#include <optional>
#include <utility>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace brindlemoor {

class AppState;
class BusyIndicator;
class IconTextLine;

class MergePullRequestSheet final : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 440;

    MergePullRequestSheet(AppState &state, const PullRequestItem &pr, const std::optional<PullRequestDetail> &detail,
                          const std::optional<CIStatusSummary> &checks, QWidget *parent = nullptr);

    // The one warning shown, or none: the draft, then the provider's verdict, then the checks.
    [[nodiscard]] std::optional<QString> warning() const;
    // The provider the texts name and whose methods are offered: the detected remote's, else the item's.
    [[nodiscard]] HostingProviderKind effectiveProvider() const;
    // Starts the merge with the method chosen now; nothing while one runs.
    void merge();

    [[nodiscard]] PullRequestMergeMethod method() const { return m_method; }
    [[nodiscard]] bool isMerging() const { return m_isMerging; }
    [[nodiscard]] const std::optional<QString> &errorText() const { return m_errorText; }
    [[nodiscard]] QLabel *explanationLine() const { return m_explanation; }
    // The radio button of a method, null when the provider does not offer it.
    [[nodiscard]] QRadioButton *methodButton(PullRequestMergeMethod method) const;
    [[nodiscard]] QLineEdit *commitTitleField() const { return m_commitTitle; }
    [[nodiscard]] QWidget *warningRow() const;
    [[nodiscard]] QLabel *warningLine() const;
    [[nodiscard]] QLabel *errorLine() const { return m_error; }
    [[nodiscard]] BusyIndicator *busyIndicator() const { return m_busy; }

signals:
    void merged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void offerMethods();
    void setMethod(PullRequestMergeMethod method);
    void landed(bool succeeded, const std::optional<QString> &error);
    void render();

    AppState &m_state;
    PullRequestItem m_pr;
    std::optional<PullRequestDetail> m_detail;
    std::optional<CIStatusSummary> m_checks;

    PullRequestMergeMethod m_method = PullRequestMergeMethod::merge;
    bool m_isMerging = false;
    std::optional<QString> m_errorText;

    QLabel *m_explanation = nullptr;
    QWidget *m_methodColumn = nullptr;
    QButtonGroup *m_methods = nullptr;
    QList<std::pair<PullRequestMergeMethod, QRadioButton *>> m_methodButtons;
    QLabel *m_commitTitleLabel = nullptr;
    QLineEdit *m_commitTitle = nullptr;
    IconTextLine *m_warningRow = nullptr;
    QLabel *m_error = nullptr;
    BusyIndicator *m_busy = nullptr;
};

} // namespace brindlemoor
