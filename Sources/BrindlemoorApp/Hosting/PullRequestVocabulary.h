#pragma once
// The small fixed vocabularies the pull-request views share: the detail pane's tabs, the letter and
// colour of a changed file's status, and the title proposed for a new pull request from its branch.

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brindlemoor {

enum class StatusHue;

// In the order of the tab picker.
enum class PullRequestDetailTab { conversation, files, checks };

// "Conversation", "Files" or "Checks": also the tab's identifier.
[[nodiscard]] QString rawValue(PullRequestDetailTab tab);
// Exactly one of the three raw values, case-sensitively; nothing for any other text.
[[nodiscard]] std::optional<PullRequestDetailTab> pullRequestDetailTabFromRawValue(QStringView raw);
[[nodiscard]] const std::array<PullRequestDetailTab, 3> &allPullRequestDetailTabs();
[[nodiscard]] size_t qHash(PullRequestDetailTab tab, size_t seed = 0);

namespace PullRequestFileStatus {

// The provider's lower-case change kind as one letter: A, D (removed or deleted), R, C, else M. Only
// the exact lower-case words count; "Added" is a modification.
[[nodiscard]] QString statusLetter(const QString &status);
// Green for added, red for removed or deleted, blue for renamed or copied, orange for the rest.
[[nodiscard]] StatusHue statusHue(const QString &status);

} // namespace PullRequestFileStatus

namespace PullRequestTitleSuggestion {

// The branch's last "/" piece with "-" and "_" as spaces and its first character upper-cased:
// feature/add-login_page gives "Add login page". A name of only slashes stays as it is.
[[nodiscard]] QString suggestedTitle(const QString &branch);

} // namespace PullRequestTitleSuggestion

} // namespace brindlemoor
